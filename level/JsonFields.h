#pragma once
// JSON for level data and configuration assets: nlohmann::ordered_json, fields written in declared
// order, missing members keep their defaults, a member of the wrong type keeps its default and is
// reported (so one bad field does not cost the rest of the asset).
#include <charconv>
#include <optional>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/Math.h"

namespace Tarn {

using Json = nlohmann::ordered_json;

// Problems met while reading one asset ("field: reason"); the loader drains and logs them.
std::vector<std::string>& JsonReadProblems();

// A float as the double with the same shortest decimal form, so 0.1f is written as 0.1 and a file
// read and written again is unchanged.
inline double FloatToJson(float f) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    *r.ptr = 0;
    return std::strtod(buf, nullptr);
}

}  // namespace Tarn

namespace engine {
inline void to_json(Tarn::Json& j, const Vector3& v) {
    j = Tarn::Json{{"x", Tarn::FloatToJson(v.x)}, {"y", Tarn::FloatToJson(v.y)}, {"z", Tarn::FloatToJson(v.z)}};
}
inline void from_json(const Tarn::Json& j, Vector3& v) {
    if (!j.is_object()) throw std::invalid_argument("expects an object {x, y, z}");
    v = Vector3{};
    if (j.contains("x")) v.x = j.at("x").get<float>();
    if (j.contains("y")) v.y = j.at("y").get<float>();
    if (j.contains("z")) v.z = j.at("z").get<float>();
}
}  // namespace engine

namespace Tarn::detail {
// Optional values are JSON null when empty (done here rather than by specialising nlohmann's
// serializer, which the engine's JSON header may also do).
template <class T>
void Put(Json& j, const T& v) { j = v; }
template <class T>
void Put(Json& j, const std::optional<T>& v) {
    if (v) j = *v;
    else j = nullptr;
}
template <class T>
void Get(const Json& j, T& v) { j.get_to(v); }
template <class T>
void Get(const Json& j, std::optional<T>& v) {
    if (j.is_null()) v.reset();
    else v = j.get<T>();
}
}  // namespace Tarn::detail

#define TARN_LVL_TO(f) ::Tarn::detail::Put(tarn_j[tarn_key(#f)], tarn_v.f);
#define TARN_LVL_FROM(f)                                                                        \
    if (auto tarn_it = tarn_j.find(tarn_key(#f)); tarn_it != tarn_j.end()) {                    \
        try {                                                                                    \
            ::Tarn::detail::Get(*tarn_it, tarn_v.f);                                                                                     \
        } catch (const std::exception& tarn_e) {                                                 \
            ::Tarn::JsonReadProblems().push_back(std::string(tarn_key(#f)) + ": " + tarn_e.what()); \
        }                                                                                        \
    }

// to_json/from_json for a record, its fields listed in declared order. A field whose C++ name
// ends in '_' (a keyword such as template_) is written without the underscore.
#define TARN_LEVEL_JSON(Type, ...)                                                              \
    inline void to_json(::Tarn::Json& tarn_j, const Type& tarn_v) {                             \
        auto tarn_key = ::Tarn::detail::JsonKey;                                                 \
        tarn_j = ::Tarn::Json::object();                                                         \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TARN_LVL_TO, __VA_ARGS__))                      \
    }                                                                                            \
    inline void from_json(const ::Tarn::Json& tarn_j, Type& tarn_v) {                           \
        auto tarn_key = ::Tarn::detail::JsonKey;                                                 \
        if (!tarn_j.is_object()) throw std::invalid_argument(#Type " expects a JSON object");   \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TARN_LVL_FROM, __VA_ARGS__))                    \
    }

namespace Tarn::detail {
inline std::string JsonKey(const char* name) {
    std::string k(name);
    if (!k.empty() && k.back() == '_') k.pop_back();
    return k;
}
}  // namespace Tarn::detail
