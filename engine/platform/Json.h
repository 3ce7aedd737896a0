#pragma once
// JSON for the engine and the game: nlohmann/json with members kept in insertion order, so
// records dump their fields in declaration order.
//
// Records declare their fields once:
//     struct PlayerRecord { std::optional<std::string> name; int level = 1; };
//     TARN_JSON_FIELDS(PlayerRecord, name, level)   // same namespace as the type
// Writing emits every field in that order; reading fills a default-constructed record, and
// members missing from the text keep their defaults. std::optional<T> is JSON null when empty.
// Float fields are written in their shortest decimal form.
#include <charconv>
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "engine/core/Checked.h"

namespace nlohmann {
template <typename T>
struct adl_serializer<std::optional<T>> {
    template <typename BasicJson>
    static void to_json(BasicJson& j, const std::optional<T>& v) {
        if (v) j = *v;
        else j = nullptr;
    }
    template <typename BasicJson>
    static void from_json(const BasicJson& j, std::optional<T>& v) {
        if (j.is_null()) v.reset();
        else v = j.template get<T>();
    }
};
}  // namespace nlohmann

namespace engine {

using Json = nlohmann::ordered_json;

// Parses text; nullopt (and no exception) when it is not JSON.
inline std::optional<Json> ParseJson(std::string_view text) {
    Json j = Json::parse(text.begin(), text.end(), nullptr, false);
    if (j.is_discarded()) return std::nullopt;
    return j;
}

// A number read from JSON through the checks of engine/core/Checked.h; a value that is not a
// number (a string, a bool, null, an object) gives the fallback, logged.
template <class N>
N CheckedFromJson(const Json& j, N lo, N hi, N fallback, std::string_view what, OutOfRange mode = OutOfRange::Clamp) {
    if (!j.is_number()) {
        checked_detail::Report(what, j.is_string() ? "'" + j.get<std::string>() + "'" : j.dump(),
                               "not a number, using " + checked_detail::Describe(static_cast<double>(fallback)));
        return fallback;
    }
    return Checked<N>(j.get<double>(), lo, hi, fallback, what, mode);
}

// The member `key` of an object: absent (or j not an object) gives the fallback silently.
template <class N>
N CheckedMember(const Json& j, std::string_view key, N lo, N hi, N fallback, std::string_view what = {},
                OutOfRange mode = OutOfRange::Clamp) {
    if (!j.is_object()) return fallback;
    auto it = j.find(key);
    if (it == j.end()) return fallback;
    return CheckedFromJson<N>(*it, lo, hi, fallback, what.empty() ? key : what, mode);
}

}  // namespace engine

namespace engine {
// Floats are written as the double with the same shortest decimal text (0.1f as 0.1, not
// 0.10000000149011612); they read back to the same float.
inline double JsonFieldValue(float f) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    double d = 0;
    std::from_chars(buf, r.ptr, d);
    return d;
}
template <class T>
const T& JsonFieldValue(const T& v) { return v; }
}  // namespace engine

#define TARN_JSON_TO_FIELD(f) tarn_json_j[#f] = engine::JsonFieldValue(tarn_json_v.f);
#define TARN_JSON_FROM_FIELD(f)                                                    \
    if (auto tarn_json_it = tarn_json_j.find(#f); tarn_json_it != tarn_json_j.end()) \
        tarn_json_it->get_to(tarn_json_v.f);

// Defines to_json/from_json for any nlohmann json type (plain and ordered).
#define TARN_JSON_FIELDS(Type, ...)                                                               \
    template <typename BasicJson, std::enable_if_t<nlohmann::detail::is_basic_json<BasicJson>::value, int> = 0> \
    inline void to_json(BasicJson& tarn_json_j, const Type& tarn_json_v) {                      \
        tarn_json_j = BasicJson::object();                                                       \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TARN_JSON_TO_FIELD, __VA_ARGS__))               \
    }                                                                                            \
    template <typename BasicJson, std::enable_if_t<nlohmann::detail::is_basic_json<BasicJson>::value, int> = 0> \
    inline void from_json(const BasicJson& tarn_json_j, Type& tarn_json_v) {                    \
        if (!tarn_json_j.is_object()) throw std::invalid_argument(#Type " expects a JSON object"); \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(TARN_JSON_FROM_FIELD, __VA_ARGS__))             \
    }
