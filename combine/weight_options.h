// The option entries of the weights, for the programs that combine layers:
// --power and --max-emission, their ranges those the weights take. The
// program brings the help line of --power.
#pragma once

#include "long_options.h"

// --power K: the weight mu^K, K from 0 to 16.
cli_option power_option(double* target, const char* help);

// --max-emission DEG: no weight beyond it, 1 to 90 degrees.
cli_option max_emission_option(double* target);
