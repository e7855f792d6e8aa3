// The option entries of the brightness laws, for the programs that divide a
// law out or put it back: --beta (the classic law) and --photometry
// (Minnaert's law). The program brings the help line.
#pragma once

#include "long_options.h"

// A --photometry value that parse_photometry_request takes.
bool is_photometry_request(std::string_view text);

// --beta B: the classic law's coefficient, 0 or more.
cli_option beta_option(option_target target, const char* help, const char* fallback = nullptr);

// --photometry LAW, the word as given, refused unless it is a request.
cli_option photometry_option(std::string* word, const char* help);
