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
        try {
            return nlohmann::json::parse(text).get<K>();
        } catch (const nlohmann::json::exception& e) {
            throw vorn::FormatException("JSON key '" + text + "': " + e.what());
        }
    }
}

// A member as V; integers must fit exactly (no wrap-around, no dropped fraction).
template <class V>
V ValueFrom(const nlohmann::ordered_json& j, const std::string& key) {
    const auto fail = [&](const std::string& why) -> V {
        throw vorn::FormatException("JSON member '" + key + "': " + why);
    };
    if constexpr (std::is_same_v<V, nlohmann::ordered_json>) {
        return j;
    } else if constexpr (std::is_same_v<V, nlohmann::json>) {
        return nlohmann::json(j);
    } else if constexpr (std::is_integral_v<V> && !std::is_same_v<V, bool>) {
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
            const double d = j.get<double>();
            if (d != std::trunc(d) || !(d >= static_cast<double>(std::numeric_limits<V>::lowest()) &&
                                        d <= static_cast<double>(std::numeric_limits<V>::max())))
                return fail("not an integer of the value type");
            return static_cast<V>(d);
        }
        return fail("not a number");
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
    // ArgumentException for text that is not UTF-8.
    template <class Map>
    static std::string SerializeDictionaryToJsonString(const Map& dict) {
        if (dict.empty()) return "";
        nlohmann::ordered_json j = nlohmann::ordered_json::object();
        for (const auto& [key, value] : dict) j[JsonHelperDetail::KeyText(key)] = value;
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
