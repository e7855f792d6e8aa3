#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "cli.h"
#include "json_text.h"

TEST(StrictNumbers, AcceptsCompleteFiniteDecimalsOnly)
{
    struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"120", true, 120},     {"-5", true, -5},         {"+0.5", true, 0.5}, {".25", true, 0.25},
        {"1e2", true, 100},     {"  42  ", true, 42},     {"7.", true, 7},     {"-0", true, 0},
        {"1e300", true, 1e300}, {"-1e300", true, -1e300}, {"", false, 0},      {"   ", false, 0},
        {"abc", false, 0},      {"12x", false, 0},        {"nan", false, 0},   {"inf", false, 0},
        {"-inf", false, 0},     {"infinity", false, 0},   {"1e999", false, 0}, {"-1e999", false, 0},
        {"0x10", false, 0},     {"1,5", false, 0},        {".", false, 0},     {"-", false, 0},
        {"1 2", false, 0},      {"e5", false, 0},
    };
    for (const auto& c : cases) {
        double v = -123;
        EXPECT_EQ(parse_number(c.text, v), c.ok) << '"' << c.text << '"';
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

TEST(Constants, DegreeFactorsUsePiAsTenDigits)
{
    EXPECT_EQ(deg_to_rad, 3.141592654 / 180);
    EXPECT_EQ(rad_to_deg, 180 / 3.141592654);
    EXPECT_EQ(90 * deg_to_rad, half_pi);  // B0 = 90 lands exactly on the bound
}

TEST(JsonText, EscapesStringsAndWritesNumbersThatReadBackExactly)
{
    EXPECT_EQ(json_string("frames/2026-12-24 \"a\"\\b\n\x01"),
              "\"frames/2026-12-24 \\\"a\\\"\\\\b\\n\\u0001\"");
    EXPECT_EQ(json_string("M\xc3\xa4rz"), "\"M\xc3\xa4rz\"");
    // A name in another encoding still gives JSON: its stray bytes are U+FFFD.
    EXPECT_EQ(json_string("M\xe4rz\xc3"), "\"M\\ufffdrz\\ufffd\"");
    struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},     {-0.0, "0"},       {120, "120"},       {-8.5, "-8.5"},
        {0.1, "0.1"}, {1e300, "1e+300"}, {HUGE_VAL, "null"}, {NAN, "null"},
    };
    for (const auto& c : cases) EXPECT_EQ(json_number(c.value), c.text) << c.value;
    const double third = 1.0 / 3;
    EXPECT_EQ(std::stod(json_number(third)), third);
}

TEST(JsonText, ObjectsAndArraysNest)
{
    const json_members inner = {{"a", json_number(std::optional<double>())},
                                {"b\"", json_array({json_bool(true), json_number(-0.5)})},
                                {"n", json_number(std::optional<double>(NAN))}};
    const json_members outer = {
        {"inner", json_object(inner)}, {"list", json_array({})}, {"none", json_object({})}};
    EXPECT_EQ(json_object(outer),
              "{\"inner\": {\"a\": null, \"b\\\"\": [true, -0.5], \"n\": null}, \"list\": [], "
              "\"none\": {}}");
}
