// The sidecar reader: what it takes, what it refuses, and where it says so.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_read.h"

namespace
{

TEST(JsonRead, ReadsASidecar)
{
    const std::string text =
        " {\"planet\": \"jupiter\", \"cm\": 123.5, \"b0\": -3.25e0, \"flip\": false,\n"
        "  \"disk\": {\"x\": 1, \"rms\": null}, \"sun\": [0, -1.5E-2],\n"
        "  \"source\": \"a\\\"b\\\\c\\u00e9\\ud83d\\ude00\\n\"} ";
    json_value doc;
    std::string error;
    ASSERT_TRUE(parse_json(text, doc, error)) << error;
    ASSERT_EQ(doc.type, json_value::kind::object);
    EXPECT_EQ(doc.find("planet")->text, "jupiter");
    EXPECT_EQ(doc.find("cm")->number, 123.5);
    EXPECT_EQ(doc.find("b0")->number, -3.25);
    EXPECT_EQ(doc.find("flip")->type, json_value::kind::boolean);
    EXPECT_FALSE(doc.find("flip")->boolean);
    EXPECT_EQ(doc.find("disk")->find("rms")->type, json_value::kind::null);
    EXPECT_EQ(doc.find("sun")->items.at(1).number, -0.015);
    EXPECT_EQ(doc.find("source")->text, "a\"b\\c\xc3\xa9\xf0\x9f\x98\x80\n");
    EXPECT_EQ(doc.find("missing"), nullptr);
    EXPECT_EQ(doc.keys.size(), 7u);
}

TEST(JsonRead, RefusesWhatIsNotStrictJson)
{
    struct bad {
        std::string text, error;
    };
    const std::vector<bad> cases = {
        {"", "unexpected end at byte 0"},
        {"{\"a\":1,}", "expected a key at byte 7"},
        {"{\"a\":1 \"b\":2}", "expected , or } at byte 7"},
        {"{\"a\":1,\"a\":2}", "duplicate key at byte 10"},
        {"[1,2", "expected , or ] at byte 4"},
        {"{\"a\":01}", "expected , or } at byte 6"},
        {"{\"a\":1.}", "bad number at byte 7"},
        {"{\"a\":-}", "bad number at byte 6"},
        {"{\"a\":1e400}", "number out of range at byte 10"},
        {"{\"a\":NaN}", "unexpected character at byte 5"},
        {"{\"a\":tru}", "unknown word at byte 5"},
        {"\"ab", "unterminated string at byte 3"},
        {"\"a\tb\"", "control character in string at byte 2"},
        {"\"\\x\"", "bad escape at byte 3"},
        {"\"\\u12g4\"", "bad \\u escape at byte 3"},
        {"\"\\ud800x\"", "lone high surrogate at byte 7"},
        {"\"\\udc00\"", "lone low surrogate at byte 7"},
        {"{} {}", "text after the value at byte 3"},
        {"// comment\n{}", "unexpected character at byte 0"},
        {std::string(65, '[') + std::string(65, ']'), "nested too deeply at byte 64"},
        // Strings are UTF-8: no stray continuation byte, overlong form,
        // surrogate, code above U+10FFFF or cut sequence.
        {"\"a\x80\"", "invalid UTF-8 in string at byte 2"},
        {"\"\xc0\x80\"", "invalid UTF-8 in string at byte 1"},
        {"\"\xe0\x80\xaf\"", "invalid UTF-8 in string at byte 1"},
        {"\"\xed\xa0\x80\"", "invalid UTF-8 in string at byte 1"},
        {"\"\xf4\x90\x80\x80\"", "invalid UTF-8 in string at byte 1"},
        {"\"\xe2\x82\"", "invalid UTF-8 in string at byte 1"},
        {"{\"planet\":\"sat\xffurn\"}", "invalid UTF-8 in string at byte 14"},
    };
    for (const bad& c : cases) {
        json_value doc;
        std::string error;
        EXPECT_FALSE(parse_json(c.text, doc, error)) << c.text;
        EXPECT_EQ(error, c.error) << c.text;
    }
    json_value doc;
    std::string error;
    EXPECT_TRUE(parse_json(std::string(64, '[') + std::string(64, ']'), doc, error)) << error;
    ASSERT_TRUE(parse_json("\"M\xc3\xa4rz \xe2\x82\xac \xf0\x9f\xaa\x90\"", doc, error)) << error;
    EXPECT_EQ(doc.text, "M\xc3\xa4rz \xe2\x82\xac \xf0\x9f\xaa\x90");
}

}  // namespace
