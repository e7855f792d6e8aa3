// Option entries that several programs' tables share: each holds the kind,
// range and refusal of its value in one place, and the program brings the
// help line that says what the value does there.
#pragma once

#include "long_options.h"

// The refusals of the programs whose entries say what their value is
// ("Thread count --threads 1.5 is invalid (must be a whole number
// 0...256)."); an unknown option points to --help.
extern const option_messages named_value_messages;

// The entry with the usage text's section opening above it.
cli_option in_section(cli_option entry, const char* section);

// --json: opens the section "Runs:".
cli_option json_option(bool* target, const char* help);

// --threads N: 0 (one a core) to 256.
cli_option threads_option(int* target, const char* help, const char* fallback = nullptr);

// --depth 8|16: bits per sample, the word as given.
cli_option depth_option(std::string* word, const char* help);
