#include "common_options.h"

const option_messages named_value_messages = {
    .unknown = "Unknown option {name} (see --help).\n",
    .invalid = "{what} {name} {value} is invalid (must be {range}).\n",
};

cli_option in_section(cli_option entry, const char* section)
{
    entry.section = section;
    return entry;
}

cli_option json_option(bool* target, const char* help)
{
    return {.name = "--json", .help = help, .section = "Runs:", .target = target};
}

cli_option threads_option(int* target, const char* help, const char* fallback)
{
    return {.name = "--threads",
            .kind = option_kind::whole,
            .value = "N",
            .fallback = fallback,
            .help = help,
            .range = {0, 256},
            .what = "Thread count",
            .range_text = "a whole number 0...256",
            .target = target};
}

cli_option depth_option(std::string* word, const char* help)
{
    return {.name = "--depth",
            .kind = option_kind::choice,
            .value = "8|16",
            .help = help,
            .choices = "8|16",
            .what = "Depth",
            .target = word};
}
