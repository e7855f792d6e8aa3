#include "photometry_options.h"

#include "photometric_law.h"

bool is_photometry_request(std::string_view text)
{
    photometry_request r;
    std::string why;
    return parse_photometry_request(std::string(text), r, why);
}

cli_option beta_option(option_target target, const char* help, const char* fallback)
{
    return {.name = "--beta",
            .kind = option_kind::number,
            .value = "B",
            .fallback = fallback,
            .help = help,
            .range = {0, 1e6},
            .what = "Limb darkening coefficient",
            .range_text = "0 or more",
            .target = target};
}

cli_option photometry_option(std::string* word, const char* help)
{
    return {.name = "--photometry",
            .kind = option_kind::text,
            .value = "LAW",
            .help = help,
            .accept = is_photometry_request,
            .what = "Photometry",
            .range_text = "none, minnaert, minnaert:K or minnaert:KR,KG,KB with 0 < K <= 3",
            .target = word};
}
