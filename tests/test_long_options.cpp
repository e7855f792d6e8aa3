// The long-option table and its reader: spellings, kinds, ranges, the
// refusal templates and the usage lines.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "long_options.h"

namespace
{

struct values {
    bool flag = false;
    std::optional<double> angle;
    double scale = 1;
    int count = 0;
    std::string name;
    std::string mode;
    int level = -1;
    std::vector<double> point;
};

bool ends_in_png(std::string_view s)
{
    return s.size() > 4 && s.substr(s.size() - 4) == ".png";
}

std::vector<cli_option> sample_table(values& v)
{
    using k = option_kind;
    static constexpr value_range point_items[] = {{0, 360}, {-90, 90}, {0, HUGE_VAL, true}};
    return {
        {.name = "--flag", .help = "a flag", .section = "First:", .target = &v.flag},
        {.name = "--angle",
         .kind = k::number,
         .value = "DEG",
         .help = "an angle\nover two lines",
         .range = {-180, 180},
         .what = "Angle",
         .range_text = "in range -180...180",
         .target = &v.angle},
        {.name = "--scale",
         .kind = k::number,
         .value = "F",
         .fallback = "0.5",
         .help = "a scale",
         .range = {0, 1, false, true},
         .target = &v.scale},
        {.name = "--count",
         .kind = k::whole,
         .value = "N",
         .help = "a count",
         .range = {1, 64},
         .section = "Second:",
         .target = &v.count},
        {.name = "--name",
         .kind = k::text,
         .value = "FILE",
         .help = "a file",
         .accept = ends_in_png,
         .invalid = "Option {name} needs a .png name.\n",
         .missing = "Option {name} needs a .png name.\n",
         .target = &v.name},
        {.name = "--mode",
         .kind = k::choice,
         .value = "a|b",
         .help = "a mode with a long label",
         .choices = "Alpha|Beta",
         .any_case = true,
         .target = &v.mode},
        {.name = "--level", .kind = k::choice, .choices = "8|16", .target = &v.level},
        {.name = "--point",
         .kind = k::numbers,
         .value = "LON,LAT[,R]",
         .min_count = 2,
         .max_count = 3,
         .items = point_items,
         .what = "Point",
         .range_text = "LON,LAT[,R]",
         .target = &v.point},
        {.name = "--help", .kind = k::help, .alias = "-h"},
    };
}

const option_messages messages = {
    .invalid = "{what} {name} {value} is invalid (must be {range}).\n",
    .not_whole = "Option {name} {value} must be a whole number.\n",
};

TEST(LongOptions, ValuesReachTheirTargetsInEitherSpelling)
{
    values v;
    const std::vector<cli_option> table = sample_table(v);
    const char* args[] = {"in.png",     "--angle", "-12.5",      "--scale=0.25",
                          "--count",    "64",      "--flag",     "--name=out.png",
                          "--mode",     "bEtA",    "--level=16", "--point",
                          "10,-20,0.5", "--",      "--angle",    "-"};
    const options_result r = read_options(table, messages, args);
    ASSERT_EQ(r.outcome, options_outcome::run) << r.message;
    EXPECT_EQ(r.arguments, (std::vector<std::string>{"in.png", "--angle", "-"}));
    EXPECT_TRUE(v.flag);
    EXPECT_EQ(v.angle, -12.5);
    EXPECT_EQ(v.scale, 0.25);
    EXPECT_EQ(v.count, 64);
    EXPECT_EQ(v.name, "out.png");
    EXPECT_EQ(v.mode, "Beta");  // the table's spelling
    EXPECT_EQ(v.level, 1);      // the place in the list
    EXPECT_EQ(v.point, (std::vector<double>{10, -20, 0.5}));
}

// A whole number beyond an int is out of range even where the table sets
// no bound: it would overflow the conversion.
TEST(LongOptions, AWholeNumberBeyondAnIntIsOutOfRange)
{
    int n = 0;
    const cli_option table[] = {{.name = "--n", .kind = option_kind::whole, .target = &n}};
    for (const char* value : {"2147483648", "-2147483649", "1e300"}) {
        const char* args[] = {"--n", value};
        const options_result r = read_options(table, messages, args);
        EXPECT_EQ(r.outcome, options_outcome::refused) << value;
        EXPECT_EQ(r.message, std::string("Option --n ") + value +
                                 " is invalid (must be in range -inf...inf).\n");
        EXPECT_EQ(n, 0) << value;
    }
    const char* args[] = {"--n", "-2147483648"};
    EXPECT_EQ(read_options(table, messages, args).outcome, options_outcome::run);
    EXPECT_EQ(n, INT_MIN);
}

TEST(LongOptions, RefusalsFollowTheTemplates)
{
    struct refusal_case {
        std::vector<const char*> args;
        std::string message;
    };
    const refusal_case cases[] = {
        {{"--angle", "0x10"}, "Angle --angle 0x10 is invalid (must be in range -180...180).\n"},
        {{"--angle=nan"}, "Angle --angle nan is invalid (must be in range -180...180).\n"},
        {{"--angle", "190"}, "Angle --angle 190 is invalid (must be in range -180...180).\n"},
        {{"--angle", "1e999"}, "Angle --angle 1e999 is invalid (must be in range -180...180).\n"},
        {{"--scale", "1"}, "Option --scale 1 is invalid (must be in range 0...1).\n"},
        {{"--count", "2.5"}, "Option --count 2.5 must be a whole number.\n"},
        {{"--count", "0"}, "Option --count 0 is invalid (must be in range 1...64).\n"},
        {{"--count", ""}, "Option --count  is invalid (must be in range 1...64).\n"},
        {{"--name", "a.tif"}, "Option --name needs a .png name.\n"},
        {{"x", "--name"}, "Option --name needs a .png name.\n"},
        {{"--angle"}, "Option --angle needs a value.\n"},
        {{"--mode", "gamma"}, "Option --mode gamma is invalid (must be Alpha or Beta).\n"},
        {{"--level", "8.0"}, "Option --level 8.0 is invalid (must be 8 or 16).\n"},
        {{"--point", "10"}, "Point --point 10 is invalid (must be LON,LAT[,R]).\n"},
        {{"--point", "10,20,30,40"},
         "Point --point 10,20,30,40 is invalid (must be LON,LAT[,R]).\n"},
        {{"--point", "400,20"}, "Point --point 400,20 is invalid (must be LON,LAT[,R]).\n"},
        {{"--point", "10,20,0"}, "Point --point 10,20,0 is invalid (must be LON,LAT[,R]).\n"},
        {{"--point", "10,,20"}, "Point --point 10,,20 is invalid (must be LON,LAT[,R]).\n"},
        {{"--flag=1"}, "Option --flag takes no value.\n"},
        {{"--help=yes"}, "Option --help takes no value.\n"},
        {{"--frob=3"}, "Unknown option --frob.\n"},
        // The first refusal wins.
        {{"--angle", "x", "--count", "0"},
         "Angle --angle x is invalid (must be in range -180...180).\n"},
    };
    for (const refusal_case& c : cases) {
        values v;
        const std::vector<cli_option> table = sample_table(v);
        const options_result r = read_options(table, messages, c.args);
        EXPECT_EQ(r.outcome, options_outcome::refused) << c.message;
        EXPECT_EQ(r.message, c.message);
    }
}

TEST(LongOptions, HelpStopsTheReadingAndDashWordsAreArgumentsUnlessSaid)
{
    values v;
    const std::vector<cli_option> table = sample_table(v);
    const char* help[] = {"--flag", "--help", "--angle", "x"};
    EXPECT_EQ(read_options(table, messages, help).outcome, options_outcome::help);

    const char* dashed[] = {"-h", "-x", "-5"};
    const options_result plain = read_options(table, messages, dashed);
    EXPECT_EQ(plain.outcome, options_outcome::run);
    EXPECT_EQ(plain.arguments.size(), 3u);

    option_messages strict = messages;
    strict.dash_words_are_options = true;
    strict.unknown = "unknown option: {arg}\n";
    EXPECT_EQ(read_options(table, strict, dashed).outcome, options_outcome::help);
    const char* unknown[] = {"-x=1"};
    EXPECT_EQ(read_options(table, strict, unknown).message, "unknown option: -x=1\n");
}

TEST(LongOptions, AMissingTemplateCallsForTheUsageAndExtraArgumentsStopEarly)
{
    values v;
    const std::vector<cli_option> table = sample_table(v);
    const option_messages usage_only = {nullptr, nullptr, nullptr, nullptr};
    for (std::vector<const char*> args :
         {std::vector<const char*>{"--frob"}, {"--angle"}, {"--angle", "x"}, {"--flag=1"}}) {
        const options_result r = read_options(table, usage_only, args);
        EXPECT_EQ(r.outcome, options_outcome::usage) << args[0];
        EXPECT_EQ(r.message, "");
    }
    option_messages one = messages;
    one.max_arguments = 1;
    one.extra_argument = "unexpected argument: {arg}\n";
    const char* args[] = {"a", "b", "--angle", "x"};
    EXPECT_EQ(read_options(table, one, args).message, "unexpected argument: b\n");
}

TEST(LongOptions, AFallbackIsTheValueUnlessTheOptionIsGiven)
{
    values v;
    const std::vector<cli_option> table = sample_table(v);
    EXPECT_EQ(read_options(table, messages, std::span<const char* const>()).outcome,
              options_outcome::run);
    EXPECT_EQ(v.scale, 0.5);  // not the 1 the struct starts with
    EXPECT_EQ(v.count, 0);    // no fallback: the struct's own
    const char* given[] = {"--scale", "0.75"};
    EXPECT_EQ(read_options(table, messages, given).outcome, options_outcome::run);
    EXPECT_EQ(v.scale, 0.75);

    values w;
    std::vector<cli_option> broken = sample_table(w);
    broken[2].fallback = "2";  // outside --scale's range
    const options_result r = read_options(broken, messages, given);
    EXPECT_EQ(r.outcome, options_outcome::refused);
    EXPECT_EQ(r.message, "--scale has a fallback it refuses.\n");
    EXPECT_EQ(option_table_fault(broken), "--scale: the fallback 2 is not a value it takes");
}

TEST(LongOptions, TableFaultsAreFound)
{
    values v;
    EXPECT_EQ(option_table_fault(sample_table(v)), "");
    const std::vector<std::pair<cli_option, std::string>> cases = {
        {{.name = "--a", .kind = option_kind::number, .target = &v.count},
         "--a: the target does not fit the kind"},
        {{.name = "--a", .kind = option_kind::flag}, "--a: the target does not fit the kind"},
        {{.name = "--a", .kind = option_kind::choice, .target = &v.mode},
         "--a: a choice without words"},
        {{.name = "--a", .kind = option_kind::numbers, .max_count = 0, .target = &v.point},
         "--a: a list without a count"},
        {{.name = "--a", .target = static_cast<bool*>(nullptr)}, "--a: no target"},
        {{.name = "-a", .target = &v.flag}, "-a: not a long option name"},
        {{.name = "--flag", .target = &v.flag}, "--flag: listed twice"},
        {{.name = "--a", .kind = option_kind::whole, .fallback = "1.5", .target = &v.count},
         "--a: the fallback 1.5 is not a value it takes"},
        {{.name = "--a", .fallback = "1", .target = &v.flag},
         "--a: the fallback 1 is not a value it takes"},
    };
    for (const auto& [entry, fault] : cases) {
        std::vector<cli_option> table = sample_table(v);
        table.push_back(entry);
        EXPECT_EQ(option_table_fault(table), fault);
    }
}

TEST(LongOptions, UsageLinesPadTheLabelAndContinueUnderTheHelp)
{
    values v;
    EXPECT_EQ(options_help(sample_table(v), {3, 19}),
              "First:\n"
              "   --flag             a flag\n"
              "   --angle DEG        an angle\n"
              "                      over two lines\n"
              "   --scale F          a scale (default 0.5)\n"
              "\n"
              "Second:\n"
              "   --count N          a count\n"
              "   --name FILE        a file\n"
              "   --mode a|b         a mode with a long label\n");
    std::string out;
    append_help_line(out, {2, 8, ":"}, "LONG-LABEL", "help");
    append_help_line(out, {2, 8, ":"}, "ARG", "help");
    EXPECT_EQ(out, "  LONG-LABEL:  help\n  ARG:    help\n");
}

}  // namespace
