#pragma once
// One table of the public fields of a record type: name, kind and text/JSON access. The console
// lists and edits objects through it, the sheet import fills records through it, and the JSON
// form of a record (compact dumps for change counts, assets) is built from the same table, so a
// field added to the table shows up in all three.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/platform/Json.h"

namespace _TarnModules {

enum class FieldKind { Bool, Int, Int64, Float, Double, String, Enum, List };

// Names of an enumeration's members, in value order from 0; specialise for each enum a table uses.
template <class E>
struct EnumNames;

// A cell or input that cannot become the field's value.
struct FieldParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

namespace field_detail {

inline std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}
inline std::string Trim(const std::string& s) {
    auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

template <class V>
constexpr FieldKind KindOf() {
    if constexpr (std::is_same_v<V, bool>) return FieldKind::Bool;
    else if constexpr (std::is_enum_v<V>) return FieldKind::Enum;
    else if constexpr (std::is_same_v<V, std::int64_t>) return FieldKind::Int64;
    else if constexpr (std::is_integral_v<V>) return FieldKind::Int;
    else if constexpr (std::is_same_v<V, float>) return FieldKind::Float;
    else if constexpr (std::is_same_v<V, double>) return FieldKind::Double;
    else if constexpr (std::is_same_v<V, std::string>) return FieldKind::String;
    else return FieldKind::List;
}

template <class V>
struct IsVector : std::false_type {};
template <class V>
struct IsVector<std::vector<V>> : std::true_type {};
template <class V>
struct IsEnumVector : std::false_type {};
template <class V>
struct IsEnumVector<std::vector<V>> : std::is_enum<V> {};

template <class N>
N ParseNumber(const std::string& text) {
    std::string t = Trim(text);
    std::size_t used = 0;
    N v{};
    try {
        if constexpr (std::is_same_v<N, float>) v = std::stof(t, &used);
        else if constexpr (std::is_same_v<N, double>) v = std::stod(t, &used);
        else if constexpr (std::is_same_v<N, std::int64_t>) v = std::stoll(t, &used);
        else v = static_cast<N>(std::stoi(t, &used));
    } catch (const std::exception&) {
        used = 0;
    }
    if (t.empty() || used != t.size()) throw FieldParseError("'" + text + "' is not a number");
    if constexpr (std::is_floating_point_v<N>)
        if (!std::isfinite(v)) throw FieldParseError("'" + text + "' is not a finite number");
    return v;
}

// Cell conversion of the sheet import; nothing = "no value" (an empty enum cell).
template <class V>
std::optional<V> FromCell(const std::string& cell) {
    if constexpr (std::is_same_v<V, bool>) {
        // "false", "0" and "no" read as false; an empty cell too; any other text as true.
        std::string t = Lower(Trim(cell));
        return !(t.empty() || t == "false" || t == "0" || t == "no");
    } else if constexpr (std::is_same_v<V, std::string>) {
        return cell;
    } else if constexpr (std::is_enum_v<V>) {
        std::string t;
        for (char c : cell)
            if (c != ' ') t += c;
        t = Lower(Trim(t));
        if (t.empty()) return std::nullopt;
        const auto& names = EnumNames<V>::names;
        for (std::size_t i = 0; i < std::size(names); ++i)
            if (Lower(names[i]) == t) return static_cast<V>(i);
        throw FieldParseError("'" + cell + "' names no member");
    } else {
        if (Trim(cell).empty()) return V{};
        return ParseNumber<V>(cell);
    }
}

template <class V>
std::string ToText(const V& v) {
    if constexpr (std::is_same_v<V, bool>) return v ? "True" : "False";
    else if constexpr (std::is_same_v<V, std::string>) return v;
    else if constexpr (std::is_enum_v<V>) {
        auto i = static_cast<std::size_t>(v);
        return i < std::size(EnumNames<V>::names) ? EnumNames<V>::names[i] : std::to_string(i);
    } else if constexpr (std::is_floating_point_v<V>) {
        std::string s = std::to_string(v);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    } else return std::to_string(v);
}

}  // namespace field_detail

template <class T>
struct Field {
    std::string name;
    FieldKind kind;
    FieldKind elementKind;  // lists: the kind of an element; otherwise kind
    std::function<std::string(const T&)> text;                 // current value as text (lists: empty)
    std::function<void(T&, const std::string&)> parse;          // text into the field; throws FieldParseError
    std::function<void(T&)> flip;                               // bools
    // Sheet cell into the field (lists: appended); false when the cell yields no value.
    std::function<bool(T&, const std::string&)> setCell;
    std::function<void(const T&, engine::Json&)> toJson;
    std::function<void(T&, const engine::Json&)> fromJson;
};

template <class T, class V>
Field<T> MakeField(std::string name, V T::*member) {
    using namespace field_detail;
    Field<T> f;
    f.name = std::move(name);
    f.kind = KindOf<V>();
    if constexpr (IsVector<V>::value) {
        using E = typename V::value_type;
        f.elementKind = KindOf<E>();
        f.text = [](const T&) { return std::string(); };
        f.parse = [member](T& o, const std::string& t) {
            if (auto v = FromCell<E>(t)) (o.*member).push_back(*v);
        };
        f.setCell = [member](T& o, const std::string& cell) {
            auto v = FromCell<E>(cell);
            if (!v) return false;
            (o.*member).push_back(*v);
            return true;
        };
    } else {
        f.elementKind = f.kind;
        f.text = [member](const T& o) { return ToText(o.*member); };
        f.parse = [member](T& o, const std::string& t) {
            if constexpr (std::is_same_v<V, bool>) {
                std::string l = Lower(Trim(t));
                if (l == "true" || l == "1" || l == "yes") o.*member = true;
                else if (l == "false" || l == "0" || l == "no") o.*member = false;
                else throw FieldParseError("'" + t + "' is not true or false");
            } else if constexpr (std::is_same_v<V, std::string>) {
                o.*member = t;
            } else if constexpr (std::is_enum_v<V>) {
                auto v = FromCell<V>(t);
                if (!v) throw FieldParseError("empty value");
                o.*member = *v;
            } else {
                o.*member = ParseNumber<V>(t);
            }
        };
        if constexpr (std::is_same_v<V, bool>) f.flip = [member](T& o) { o.*member = !(o.*member); };
        f.setCell = [member](T& o, const std::string& cell) {
            auto v = FromCell<V>(cell);
            if (!v) return false;
            o.*member = *v;
            return true;
        };
    }
    f.toJson = [member, n = f.name](const T& o, engine::Json& j) {
        if constexpr (std::is_enum_v<V>) j[n] = static_cast<int>(o.*member);
        else if constexpr (IsEnumVector<V>::value) {
            engine::Json a = engine::Json::array();
            for (auto e : o.*member) a.push_back(static_cast<int>(e));
            j[n] = a;
        } else j[n] = o.*member;
    };
    f.fromJson = [member, n = f.name](T& o, const engine::Json& j) {
        auto it = j.find(n);
        if (it == j.end()) return;
        // Stored numbers are checked: an enum outside its members or a number its field cannot
        // hold keeps the field's value (logged) rather than reaching an undefined cast.
        // A member of the wrong type still throws (the callers refuse the whole file).
        auto enumValue = [&n]<class En>(const engine::Json& e, En current) {
            if (!e.is_number()) return static_cast<En>(e.template get<int>());
            constexpr int last = static_cast<int>(std::size(EnumNames<En>::names)) - 1;
            return static_cast<En>(engine::CheckedFromJson<int>(e, 0, last, static_cast<int>(current), n,
                                                                engine::OutOfRange::Fallback));
        };
        if constexpr (std::is_enum_v<V>) o.*member = enumValue(*it, o.*member);
        else if constexpr (IsEnumVector<V>::value) {
            (o.*member).clear();
            for (const auto& e : *it) (o.*member).push_back(enumValue(e, typename V::value_type{}));
        } else if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>) {
            if (!it->is_number()) o.*member = it->template get<V>();
            else o.*member = engine::CheckedFromJson<V>(*it, std::numeric_limits<V>::lowest(),
                                                        std::numeric_limits<V>::max(), o.*member, n);
        } else if constexpr (IsVector<V>::value) {
            using E = typename V::value_type;
            if constexpr (std::is_arithmetic_v<E> && !std::is_same_v<E, bool>) {
                (o.*member).clear();
                for (const auto& e : *it)
                    (o.*member).push_back(!e.is_number() ? e.template get<E>()
                                                         : engine::CheckedFromJson<E>(e, std::numeric_limits<E>::lowest(),
                                                                                      std::numeric_limits<E>::max(), E{}, n));
            } else o.*member = it->template get<V>();
        } else o.*member = it->template get<V>();
    };
    return f;
}

// The table of a record type: specialise `static const std::vector<Field<T>>& Get()`.
template <class T>
struct FieldTable;

// The JSON form of a record, from its table.
template <class T>
engine::Json ToJson(const T& record) {
    engine::Json j = engine::Json::object();
    for (const auto& f : FieldTable<T>::Get()) f.toJson(record, j);
    return j;
}
template <class T>
void FromJson(const engine::Json& j, T& record) {
    for (const auto& f : FieldTable<T>::Get()) f.fromJson(record, j);
}

}  // namespace _TarnModules
