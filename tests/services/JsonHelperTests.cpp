// Dictionaries to and from JSON text, and finding children of a document by member values.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "services/JSONUtils.h"
#include "services/JsonHelper.h"

namespace {

using VornGame::Core::JsonHelper;
using VornGame::Json::JSONNode;
using VornGame::Json::JSONUtils;

TEST(JsonHelper, DictionariesRoundTripInOrder) {
    EXPECT_EQ(JsonHelper::SerializeDictionaryToJsonString(std::map<std::string, int>{}), "");
    tsl::ordered_map<std::string, int> scores;
    scores["zed"] = 1;
    scores["ann"] = -2;
    const std::string text = JsonHelper::SerializeDictionaryToJsonString(scores);
    EXPECT_EQ(text, R"({"zed":1,"ann":-2})");
    const auto back = JsonHelper::DeserializeStringToDictionary<std::string, int>(text);
    EXPECT_EQ(back, scores);
    EXPECT_EQ(back.begin()->first, "zed");  // text order kept

    const std::map<int, std::string> byId{{3, "c"}, {10, "j"}};
    EXPECT_EQ(JsonHelper::SerializeDictionaryToJsonString(byId), R"({"3":"c","10":"j"})");
    const auto ids = JsonHelper::DeserializeStringToDictionary<int, std::string>(R"({"3":"c","10":"j"})");
    EXPECT_EQ(ids.at(10), "j");

    EXPECT_TRUE((JsonHelper::DeserializeStringToDictionary<std::string, int>("").empty()));
    EXPECT_TRUE((JsonHelper::DeserializeStringToDictionary<std::string, int>(std::nullopt).empty()));
    EXPECT_TRUE((JsonHelper::DeserializeStringToDictionary<std::string, int>("null").empty()));
    EXPECT_EQ((JsonHelper::DeserializeStringToDictionary<std::string, int>(R"({"a":1,"a":2})").at("a")), 2);
}

TEST(JsonHelper, MalformedTextAndMismatchedMembersFail) {
    const char* bad[] = {
        R"({"a": 1)",            // truncated
        "[1, 2]",                // not an object
        R"({"a": "one"})",       // not a number
        R"({"a": 1.5})",         // fraction into an integer
        R"({"a": 4294967296})",  // does not fit an int
        R"({"a": -1e300})",
    };
    for (const char* text : bad)
        EXPECT_THROW((JsonHelper::DeserializeStringToDictionary<std::string, int>(std::string(text))),
                     vorn::FormatException)
            << text;
    EXPECT_THROW((JsonHelper::DeserializeStringToDictionary<std::string, int>(std::string("{\"a\": 1}\0x", 10))),
                 vorn::FormatException);
    EXPECT_THROW((JsonHelper::DeserializeStringToDictionary<int, int>(R"({"7x": 1})")), vorn::FormatException);
    std::string deep(200, '[');
    EXPECT_THROW((JsonHelper::DeserializeStringToDictionary<std::string, int>("{\"a\":" + deep)),
                 vorn::FormatException);
    EXPECT_THROW(JsonHelper::SerializeDictionaryToJsonString(std::map<std::string, std::string>{{"k", "\xff"}}),
                 vorn::ArgumentException);
}

// A dictionary holding `value`, written and read back: it must come back equal.
template <class V>
std::function<void()> RoundTrip(V value) {
    return [value] {
        tsl::ordered_map<std::string, V> dict;
        dict["v"] = value;
        const std::string text = JsonHelper::SerializeDictionaryToJsonString(dict);
        if (!(JsonHelper::DeserializeStringToDictionary<std::string, V>(text).at("v") == value))
            throw std::runtime_error("read back differently from " + text);
    };
}

template <class K>
std::function<void()> RoundTripKey(K key) {
    return [key] {
        const std::map<K, int> dict{{key, 1}};
        const std::string text = JsonHelper::SerializeDictionaryToJsonString(dict);
        if (JsonHelper::DeserializeStringToDictionary<K, int>(text).size() != 1)
            throw std::runtime_error("read back differently from " + text);
    };
}

// The member "v" of the text read as a V.
template <class V>
std::function<void()> Read(std::string value) {
    return [value] { (void)JsonHelper::DeserializeStringToDictionary<std::string, V>(R"({"v":)" + value + "}"); };
}

TEST(JsonHelper, ValueTypesTakeOnlyWhatFitsAndWriteOnlyWhatReadsBack) {
    constexpr float fnan = std::numeric_limits<float>::quiet_NaN(), finf = std::numeric_limits<float>::infinity();
    constexpr double dnan = std::numeric_limits<double>::quiet_NaN(), dinf = std::numeric_limits<double>::infinity();
    enum Expect { Same, NotWritten, NotRead };
    struct Case {
        const char* what;
        std::function<void()> run;
        Expect expect;
    };
    const Case cases[] = {
        {"float", RoundTrip(0.1f), Same},
        {"float max", RoundTrip(FLT_MAX), Same},
        {"float lowest", RoundTrip(-FLT_MAX), Same},
        {"float smallest", RoundTrip(FLT_TRUE_MIN), Same},
        {"double", RoundTrip(-1e300), Same},
        {"int", RoundTrip(INT32_MIN), Same},
        {"int64", RoundTrip(INT64_MIN), Same},
        {"uint64", RoundTrip(UINT64_MAX), Same},
        {"bool", RoundTrip(true), Same},
        {"string", RoundTrip(std::string("Zoë")), Same},
        {"list of float", RoundTrip(std::vector<float>{0.5f, -FLT_MAX}), Same},
        {"list of int", RoundTrip(std::vector<int>{1, -2}), Same},
        {"map of double", RoundTrip(std::map<std::string, double>{{"a", 2.5}}), Same},
        {"float key", RoundTripKey(0.25f), Same},

        {"float NaN", RoundTrip(fnan), NotWritten},
        {"float infinity", RoundTrip(finf), NotWritten},
        {"float -infinity", RoundTrip(-finf), NotWritten},
        {"double NaN", RoundTrip(dnan), NotWritten},
        {"double infinity", RoundTrip(dinf), NotWritten},
        {"double -infinity", RoundTrip(-dinf), NotWritten},
        {"NaN in a list", RoundTrip(std::vector<double>{1, dnan}), NotWritten},
        {"infinity in a map", RoundTrip(std::map<std::string, float>{{"a", finf}}), NotWritten},
        {"NaN key", RoundTripKey(dnan), NotWritten},
        {"infinite key", RoundTripKey(-finf), NotWritten},

        {"3.4E55 into float", Read<float>("3.4E55"), NotRead},
        {"-3.4E55 into float", Read<float>("-3.4E55"), NotRead},
        {"1e999 into double", Read<double>("1e999"), NotRead},
        {"null into float", Read<float>("null"), NotRead},
        {"3.4E55 into a list of float", Read<std::vector<float>>("[1, 3.4E55]"), NotRead},
        {"3.4E55 into a map of float", Read<std::map<std::string, float>>(R"({"a": 3.4E55})"), NotRead},
        {"2.5 into int", Read<int>("2.5"), NotRead},
        {"3e10 into int", Read<int>("3e10"), NotRead},
        {"2^63 into int64", Read<std::int64_t>("9223372036854775808.0"), NotRead},
        {"2.5 into a list of int", Read<std::vector<int>>("[1, 2.5]"), NotRead},
        {"3e10 into a list of int", Read<std::vector<int>>("[3e10]"), NotRead},
        {"3e10 into a list of lists of int", Read<std::vector<std::vector<int>>>("[[1], [3e10]]"), NotRead},
        {"-1 into a list of unsigned", Read<std::vector<unsigned>>("[-1]"), NotRead},
        {"256 into a list of bytes", Read<std::vector<std::uint8_t>>("[255, 256]"), NotRead},
        {"1 into a list of bool", Read<std::vector<bool>>("[1]"), NotRead},
        {"a number into a list of strings", Read<std::vector<std::string>>("[1]"), NotRead},
    };
    for (const Case& c : cases) {
        switch (c.expect) {
            case Same:
                EXPECT_NO_THROW(c.run()) << c.what;
                break;
            case NotWritten:
                EXPECT_THROW(c.run(), vorn::ArgumentException) << c.what;
                break;
            case NotRead:
                EXPECT_THROW(c.run(), vorn::FormatException) << c.what;
                break;
        }
    }
    // What fits is taken as it stands.
    EXPECT_EQ(
        (JsonHelper::DeserializeStringToDictionary<std::string, std::vector<int>>(R"({"v":[3.0, -1e2]})").at("v")),
        (std::vector<int>{3, -100}));
    EXPECT_EQ((JsonHelper::DeserializeStringToDictionary<std::string, float>(R"({"v":3})").at("v")), 3.0f);
    EXPECT_EQ((JsonHelper::DeserializeStringToDictionary<std::string, float>(R"({"v":-3.4028235e38})").at("v")),
              -FLT_MAX);  // the float's own shortest text of its lowest value
}

TEST(JsonHelper, ToDictionaryKeepsNestedValuesAsJson) {
    const JSONNode doc = JSONUtils::Parse(R"({"b": {"x": [1, 2]}, "a": 9007199254740993, "c": null})");
    const auto d = VornGame::Core::ToDictionary(doc);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d.begin()->first, "b");
    EXPECT_EQ(d.at("b").at("x").size(), 2u);
    EXPECT_EQ(d.at("a").get<std::int64_t>(), 9007199254740993);  // not rounded through a double
    EXPECT_TRUE(d.at("c").is_null());
    EXPECT_THROW(VornGame::Core::ToDictionary(JSONNode::array({1})), vorn::FormatException);
    EXPECT_THROW(VornGame::Core::ToDictionary(JSONNode{{"a", {1.0, std::nan("")}}}), vorn::ArgumentException);
}

class FindInArray : public ::testing::Test {
protected:
    JSONNode rows = JSONUtils::Parse(
        R"([{"id": 1, "n": "a"}, {"id": 2, "n": "b"}, {"id": 2, "n": "c"}, {"id": null, "n": "d"}, 5, "x"])");
    const JSONNode* At(int i) const { return &rows[static_cast<std::size_t>(i)]; }
};

TEST_F(FindInArray, MembersMatchByTheModelsEquality) {
    EXPECT_EQ(JSONUtils::FindPropertyInArray(rows, "id", 2), At(1));
    EXPECT_EQ(JSONUtils::FindPropertyInArray(rows, "id", 2.0), At(1));    // numbers as doubles when one is
    EXPECT_EQ(JSONUtils::FindPropertyInArray(rows, "id", "2"), nullptr);  // a number is not a text
    EXPECT_EQ(JSONUtils::FindPropertyInArray(rows, "n", "C"), nullptr);   // case-sensitive
    EXPECT_EQ(JSONUtils::FindPropertyInArray(rows, "id"), At(0));         // null value: present is enough
    EXPECT_EQ(JSONUtils::FindPropertyInArray(rows, "missing"), nullptr);
    EXPECT_EQ(JSONUtils::FindPropertyInArray(rows, "id", nullptr), At(0));
    const auto all = JSONUtils::ListFindPropertyInArray(rows, "id", 2);
    ASSERT_TRUE(all);
    EXPECT_EQ(*all, (std::vector<const JSONNode*>{At(1), At(2)}));
    EXPECT_EQ(JSONUtils::ListFindPropertyInArray(rows, "id")->size(), 3u);  // JSON null is not present
    EXPECT_TRUE(JSONUtils::ListFindPropertyInArray(rows, "zz")->empty());
    EXPECT_FALSE(JSONUtils::ListFindPropertyInArray(nullptr, "id"));
    EXPECT_FALSE(JSONUtils::ListFindPropertyInArray(JSONNode(nullptr), "id"));

    // Children of an object node are its member values.
    const JSONNode byName = JSONUtils::Parse(R"({"p": {"id": 7}, "q": {"id": 8}})");
    EXPECT_EQ(JSONUtils::FindPropertyInArray(byName, "id", 8), &byName["q"]);
}

TEST_F(FindInArray, SeveralPairsAndNullReferences) {
    EXPECT_EQ(JSONUtils::FindPropertiesInArray(rows, {{"id", 2}, {"n", "c"}}), At(2));
    EXPECT_EQ(JSONUtils::FindPropertiesInArray(rows, {{"n", "c"}, {"id", 2}}), At(2));
    EXPECT_EQ(JSONUtils::FindPropertiesInArray(rows, {{"id", 1}, {"n", "c"}}), nullptr);
    EXPECT_EQ(JSONUtils::FindPropertiesInArray(rows, {{"id", 2}, {"n", nullptr}}), nullptr);
    EXPECT_EQ(JSONUtils::FindPropertiesInArray(rows, {}), nullptr);
    EXPECT_EQ(JSONUtils::FindPropertiesInArray(nullptr, {{"id", 2}}), nullptr);

    const JSONNode* first = At(0);
    EXPECT_EQ(JSONUtils::FindProperty(first, "id", 1), &(*first)["id"]);
    EXPECT_EQ(JSONUtils::FindProperty(first, "id", nullptr), nullptr);  // never matches a null value here
    EXPECT_EQ(JSONUtils::FindProperty(first, "id", 3), nullptr);
    EXPECT_EQ(JSONUtils::FindProperty(At(3), "id", nullptr), nullptr);
    EXPECT_EQ(JSONUtils::FindProperty(first, "id", (*first)["id"]), &(*first)["id"]);  // a node equals itself
    EXPECT_EQ(JSONUtils::FindProperty(static_cast<const JSONNode*>(nullptr), "id", 1), nullptr);
}

TEST(JSONUtilsEquality, IntegersCompareExactly) {
    const JSONNode big = JSONUtils::Parse(R"({"v": 9007199254740993, "u": 18446744073709551615, "neg": -1,
                                             "f": 0.5, "t": true, "o": {}, "s": "x", "z": null})");
    const auto eq = [&](const char* member, const VornGame::Json::JsonValue& v) {
        return JSONUtils::Equals(&big[member], v);
    };
    EXPECT_TRUE(eq("v", std::int64_t{9007199254740993}));
    EXPECT_FALSE(eq("v", std::int64_t{9007199254740992}));  // equal as doubles, not as integers
    EXPECT_TRUE(eq("u", UINT64_MAX));
    EXPECT_FALSE(eq("u", -1));
    EXPECT_FALSE(eq("neg", UINT64_MAX));
    EXPECT_TRUE(eq("neg", -1));
    EXPECT_TRUE(eq("f", 0.5f));
    EXPECT_TRUE(eq("t", true));
    EXPECT_FALSE(eq("t", 1));
    EXPECT_FALSE(eq("o", JSONNode::object()));  // objects equal only themselves
    EXPECT_TRUE(eq("o", big["o"]));
    EXPECT_TRUE(eq("s", JSONNode("x")));  // a text node equals a text node of the same characters
    EXPECT_TRUE(eq("z", nullptr));
    EXPECT_FALSE(eq("s", nullptr));
    EXPECT_TRUE(JSONUtils::Equals(nullptr, JSONNode(nullptr)));
}

}  // namespace
