#include "weight_options.h"

cli_option power_option(double* target, const char* help)
{
    return {.name = "--power",
            .kind = option_kind::number,
            .value = "K",
            .fallback = "2",
            .help = help,
            .range = {0, 16},
            .what = "Power",
            .target = target};
}

cli_option max_emission_option(double* target)
{
    return {.name = "--max-emission",
            .kind = option_kind::number,
            .value = "DEG",
            .fallback = "75",
            .help = "no weight beyond this emission angle",
            .range = {1, 90},
            .what = "Emission limit",
            .target = target};
}
