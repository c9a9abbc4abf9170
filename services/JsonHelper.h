#pragma once
// Dictionaries to and from JSON text, and JSON objects to dictionaries. Text from outside goes through the
// bounded parser (16 MiB, nesting 128); malformed text or a member that does not fit the value type is a
// vorn::FormatException. Member order is kept both ways (tsl::ordered_map, nlohmann::ordered_json).

#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include <tsl/ordered_map.h>
#include <nlohmann/json.hpp>

#include "platform/rt/Enum.h"
#include "platform/rt/Exception.h"

namespace VornGame::Core {

namespace JsonHelperDetail {

inline constexpr std::size_t kMaxBytes = 16u << 20;
inline constexpr int kMaxDepth = 128;

nlohmann::ordered_json Parse(std::string_view text);

template <class V>
V ValueFrom(const nlohmann::ordered_json& j, const std::string& key);

template <class K>
std::string KeyText(const K& key) {
    if constexpr (std::is_convertible_v<const K&, std::string_view>) {
        return std::string(std::string_view(key));
    } else if constexpr (std::is_same_v<K, bool>) {
        return key ? "True" : "False";
    } else if constexpr (vorn::rt::NamedEnum<K>) {
        return vorn::rt::EnumName(key);
    } else if constexpr (std::is_enum_v<K>) {
        return std::to_string(static_cast<long long>(key));
    } else if constexpr (std::is_floating_point_v<K>) {
        if (!std::isfinite(key))
            throw vorn::ArgumentException("the dictionary cannot be written as JSON: a key is not a finite number");
        return nlohmann::json(key).dump();
    } else if constexpr (std::is_arithmetic_v<K>) {
        return nlohmann::json(key).dump();
    } else {
        return nlohmann::json(key).dump();
    }
}

template <class K>
K KeyFrom(const std::string& text) {
    if constexpr (std::is_same_v<K, std::string>) {
        return text;
    } else if constexpr (std::is_same_v<K, bool>) {
        if (text == "true" || text == "True") return true;
        if (text == "false" || text == "False") return false;
        throw vorn::FormatException("JSON key '" + text + "' is not a boolean");
    } else if constexpr (std::is_enum_v<K>) {
        if constexpr (vorn::rt::NamedEnum<K>)
            if (auto e = vorn::rt::EnumParse<K>(text)) return *e;
        long long v = 0;
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size())
            throw vorn::FormatException("JSON key '" + text + "' is not a member of the enumeration");
        return static_cast<K>(v);
    } else if constexpr (std::is_integral_v<K>) {
        K v{};
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
        if (ec != std::errc() || end != text.data() + text.size())
            throw vorn::FormatException("JSON key '" + text + "' is not an integer of the key type");
        return v;
    } else {
        nlohmann::ordered_json j;
        try {
            j = nlohmann::ordered_json::parse(text);
        } catch (const nlohmann::json::exception& e) {
            throw vorn::FormatException("JSON key '" + text + "': " + e.what());
        }
        return ValueFrom<K>(j, "key " + text);
    }
}

// ArgumentException when the value holds a number JSON cannot hold (NaN, ±infinity): the serialiser would write
// null, which reads back as something else or not at all.
void CheckWritable(const nlohmann::ordered_json& j, const std::string& where);

template <class T>
concept StringKeyedMap = requires {
    typename T::key_type;
    typename T::mapped_type;
}
&&std::is_same_v<typename T::key_type, std::string>;

template <class T>
concept List = requires(T& t, typename T::value_type v) {
    t.push_back(v);
    t.begin();
}
&&!std::is_convertible_v<const T&, std::string_view>;

// A member as V, taking only what fits: integers exactly (no wrap-around, no dropped fraction), floating-point
// numbers within the type's range, the same rules for the elements of lists and string-keyed maps.
template <class V>
V ValueFrom(const nlohmann::ordered_json& j, const std::string& key) {
    const auto fail = [&](const std::string& why) -> V {
        throw vorn::FormatException("JSON member '" + key + "': " + why);
    };
    if constexpr (std::is_same_v<V, nlohmann::ordered_json>) {
        return j;
    } else if constexpr (std::is_same_v<V, nlohmann::json>) {
        return nlohmann::json(j);
    } else if constexpr (std::is_same_v<V, bool>) {
        if (!j.is_boolean()) return fail("not a boolean");
        return j.get<bool>();
    } else if constexpr (std::is_integral_v<V>) {
        if (j.is_number_unsigned()) {
            const auto u = j.get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<V>::max())) return fail("out of range");
            return static_cast<V>(u);
        }
        if (j.is_number_integer()) {
            const auto s = j.get<std::int64_t>();
            if (!std::in_range<V>(s)) return fail("out of range");
            return static_cast<V>(s);
        }
        if (j.is_number_float()) {
            // The bounds as doubles: max() of a 64-bit type rounds up to 2^63 or 2^64, which does not fit.
            const double d = j.get<double>();
            const double top = std::numeric_limits<V>::digits >= 53
                                   ? std::ldexp(1.0, std::numeric_limits<V>::digits)
                                   : static_cast<double>(std::numeric_limits<V>::max()) + 1;
            if (d != std::trunc(d) || !(d >= static_cast<double>(std::numeric_limits<V>::lowest()) && d < top))
                return fail("not an integer of the value type");
            return static_cast<V>(d);
        }
        return fail("not a number");
    } else if constexpr (std::is_floating_point_v<V>) {
        if (!j.is_number()) return fail("not a number");
        const double d = j.get<double>();
        if (!std::isfinite(d)) return fail("not a finite number");
        if constexpr (sizeof(V) < sizeof(double)) {
            // Beyond the largest value by less than half a step still rounds to it.
            const double max = static_cast<double>(std::numeric_limits<V>::max());
            const double step = max - static_cast<double>(std::nextafter(std::numeric_limits<V>::max(), V(0)));
            if (std::fabs(d) >= max + step / 2) return fail("out of the range of the value type");
            if (std::fabs(d) > max) return d < 0 ? std::numeric_limits<V>::lowest() : std::numeric_limits<V>::max();
        }
        return static_cast<V>(d);
    } else if constexpr (std::is_same_v<V, std::string>) {
        if (!j.is_string()) return fail("not a string");
        return j.get<std::string>();
    } else if constexpr (StringKeyedMap<V>) {
        if (!j.is_object()) return fail("not an object");
        V out;
        for (const auto& [k, v] : j.items())
            out.insert_or_assign(k, ValueFrom<typename V::mapped_type>(v, key + "." + k));
        return out;
    } else if constexpr (List<V>) {
        if (!j.is_array()) return fail("not an array");
        V out;
        std::size_t i = 0;
        for (const auto& element : j)
            out.push_back(ValueFrom<typename V::value_type>(element, key + "[" + std::to_string(i++) + "]"));
        return out;
    } else {
        try {
            return j.get<V>();
        } catch (const nlohmann::json::exception& e) {
            return fail(e.what());
        }
    }
}

}  // namespace JsonHelperDetail

class JsonHelper {
public:
    JsonHelper() = delete;

    // "" for an empty dictionary, else compact JSON with one member per entry, named by the key's text.
    // ArgumentException for text that is not UTF-8 and for NaN or infinity (in a key or anywhere in a value):
    // JSON has no such numbers, so only what reads back is written.
    template <class Map>
    static std::string SerializeDictionaryToJsonString(const Map& dict) {
        if (dict.empty()) return "";
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        for (const auto& [key, value] : dict) j[JsonHelperDetail::KeyText(key)] = value;
        JsonHelperDetail::CheckWritable(j, "the dictionary");
        try {
            return j.dump();
        } catch (const nlohmann::json::exception& e) {
            throw vorn::ArgumentException(std::string("the dictionary cannot be written as JSON: ") + e.what());
        }
    }

    // An empty dictionary for none or ""; else the members of the JSON object in text order (the JSON text
    // "null" also gives an empty one). A later member with the same key replaces the earlier value.
    template <class TKey, class TValue>
    static tsl::ordered_map<TKey, TValue> DeserializeStringToDictionary(const std::optional<std::string>& jsonStr) {
        tsl::ordered_map<TKey, TValue> out;
        if (!jsonStr || jsonStr->empty()) return out;
        const nlohmann::ordered_json j = JsonHelperDetail::Parse(*jsonStr);
        if (j.is_null()) return out;
        if (!j.is_object()) throw vorn::FormatException("JSON text is not an object, so it is not a dictionary");
        for (const auto& [key, value] : j.items())
            out.insert_or_assign(JsonHelperDetail::KeyFrom<TKey>(key), JsonHelperDetail::ValueFrom<TValue>(value, key));
        return out;
    }
};

// The members of a JSON object as a dictionary (written as compact text and read back, as the text form
// would be). Nested objects and arrays stay JSON values.
tsl::ordered_map<std::string, nlohmann::ordered_json> ToDictionary(const nlohmann::ordered_json& jObject);

}  // namespace VornGame::Core
