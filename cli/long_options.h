// Long options as a table. Each entry names an option, the kind of value it
// takes, the range that value must lie in, its line in the usage text, the
// pieces of its refusal, and where its value goes; one parser reads any
// program's table:
//
//   --name value    --name=value    --flag    --    (ends the options)
//
// Numbers are read strictly (parse_number: decimal, complete, finite), whole
// numbers refuse fractions, flags refuse a value. The messages of a refusal
// are templates, the program's own (option_messages) unless the entry brings
// its own; in them {name} is the option, {arg} the whole argument, {value}
// the value as given, {what} and {range} the entry's pieces.
//
// A program's table, built over the struct its values go to:
//
//   std::vector<cli_option> globe_option_table(globe_options& o)
//   {
//       return {
//           {.name = "--size", .kind = option_kind::whole, .value = "PX", .fallback = "512",
//            .help = "side of the picture", .range = {16, 8192}, .target = &o.size},
//           {.name = "--json", .help = "one JSON line", .target = &o.json},
//           {.name = "--help", .kind = option_kind::help, .help = "this text"},
//       };
//   }
//
// then read_options(table, messages, argc, argv) fills o, and
// options_help(table, layout) gives the usage lines. Its manual page is
// checked against the table (tests/test_manual_pages.cpp).
#pragma once

#include <cmath>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

enum class option_kind {
    flag,     // no value: sets a bool
    help,     // no value: ends the reading and asks for the usage text
    number,   // a finite decimal number within the range
    whole,    // a whole number within the range
    text,     // any text (or what `accept` takes)
    choice,   // one of the words of `choices`
    numbers,  // a comma-separated list of numbers
};

// Bounds of a number; an open bound is itself outside.
struct value_range {
    double lo = -HUGE_VAL;
    double hi = HUGE_VAL;
    bool lo_open = false;
    bool hi_open = false;
};

// Where an option's value goes. The pointer fits the kind: bool for a flag,
// double or optional<double> for a number, int or optional<int> for a whole
// number, string for a text, string (the word as the table spells it) or int
// (its place in the list) for a choice, vector<double> for a list.
using option_target = std::variant<std::monostate, bool*, double*, std::optional<double>*, int*,
                                   std::optional<int>*, std::string*, std::vector<double>*>;

struct cli_option {
    const char* name;  // "--gpp"
    option_kind kind = option_kind::flag;
    const char* value = "";  // the value's name in the usage text: "DEG"
    // The value when the option is not given, as it would be typed: written to
    // the target before the arguments are read, and the usage line ends in
    // "(default FALLBACK)". Null: the target keeps the value it has.
    const char* fallback = nullptr;
    const char* help = nullptr;     // usage line ("\n" continues it); null: not listed
    value_range range = {};         // of a number, of a whole number, of each number of a list
    const char* choices = nullptr;  // "mean|best"
    bool any_case = false;          // a choice matched regardless of case
    int min_count = 1;              // numbers in a list
    int max_count = 1;
    std::span<const value_range> items = {};     // a list's numbers one by one (else `range`)
    bool (*accept)(std::string_view) = nullptr;  // a text's own test

    // The refusal's pieces: {what} and {range} (null: "in range LO...HI").
    const char* what = "Option";
    const char* range_text = nullptr;
    const char* invalid = nullptr;  // replaces every refusal of the value
    const char* missing = nullptr;  // replaces "needs a value"

    // The usage text: the label when not "NAME VALUE", the heading above it.
    const char* label = nullptr;
    const char* section = nullptr;
    const char* alias = nullptr;  // a second spelling, e.g. "-h"

    option_target target = {};
};

// A program's refusals. A null template calls for the usage text instead.
struct option_messages {
    const char* unknown = "Unknown option {name}.\n";
    const char* missing = "Option {name} needs a value.\n";
    const char* takes_none = "Option {name} takes no value.\n";
    const char* invalid = "Option {name} {value} is invalid (must be {range}).\n";
    const char* out_of_range = nullptr;  // null: as `invalid`
    const char* not_whole = nullptr;     // null: as `out_of_range`
    // "-x" is taken for an option (else for an argument, as "-" is).
    bool dash_words_are_options = false;
    // More arguments than this are refused at the first one too many.
    int max_arguments = -1;
    const char* extra_argument = nullptr;
};

enum class options_outcome {
    run,      // read; the arguments are in `arguments`
    help,     // the help option was given
    usage,    // the usage text is called for
    refused,  // `message` holds the one line
};

struct options_result {
    options_outcome outcome = options_outcome::run;
    std::vector<std::string> arguments;  // what is not an option, in order
    std::string message;
};

// Reads args (the command line after the program's name) into the table's
// targets. Stops at the first refusal; targets of later options keep their
// defaults.
options_result read_options(std::span<const cli_option> table, const option_messages& messages,
                            std::span<const char* const> args);
options_result read_options(std::span<const cli_option> table, const option_messages& messages,
                            int argc, char** argv);

// Why an entry of the table cannot work (its target does not fit its kind,
// a choice without words, a list without counts, a fallback it would refuse),
// or empty.
std::string option_table_fault(std::span<const cli_option> table);

// The usage text's list of options: each line the label padded to `width`
// (or followed by two blanks when it is longer), then the help.
struct help_layout {
    int indent = 3;
    int width = 19;
    const char* suffix = "";  // after the label, e.g. ":"
};

void append_help_line(std::string& out, const help_layout& layout, std::string_view label,
                      std::string_view help);
std::string options_help(std::span<const cli_option> table, const help_layout& layout);
