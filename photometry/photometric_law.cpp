#include "photometric_law.h"

#include <charconv>
#include <cmath>

#include "cli.h"

namespace
{

constexpr double max_k = 3;

}  // namespace

double law_brightness(const photometric_law& law, int channel, double mu, double mu0)
{
    if (!(mu > 0) || !(mu0 > 0)) return 0;
    switch (law.kind) {
        case law_kind::none:
            return 1;
        case law_kind::linear:
            return (1 + law.beta * mu) / (1 + law.beta);
        case law_kind::minnaert: {
            const double k = law.k[channel];
            return std::exp(k * std::log(mu0) + (k - 1) * std::log(mu));
        }
    }
    return 1;
}

bool law_applies(const photometric_law& law, double mu, double mu0)
{
    if (!(mu > 0)) return false;
    if (law.kind != law_kind::minnaert) return true;
    return mu >= law.floor && mu0 >= law.floor;
}

bool carry_factors(const photometric_law& law, double mu, double mu0, double mu_out, double mu0_out,
                   double out[3])
{
    if (!law_applies(law, mu, mu0) || !law_applies(law, mu_out, mu0_out)) return false;
    if (law.kind == law_kind::none) {
        out[0] = out[1] = out[2] = 1;
        return true;
    }
    if (law.kind == law_kind::linear) {
        const double f = (1 + law.beta * mu_out) / (1 + law.beta * mu);
        out[0] = out[1] = out[2] = f;
        return true;
    }
    // mu0_out^k mu_out^(k-1) / (mu0^k mu^(k-1)): the ratios' logarithms
    // once, one exponential a channel.
    const double l0 = std::log(mu0_out / mu0), l = std::log(mu_out / mu);
    for (int c = 0; c < 3; c++) {
        const double k = law.k[c];
        out[c] = std::exp(k * l0 + (k - 1) * l);
    }
    return true;
}

bool parse_photometry_request(const std::string& text, photometry_request& out, std::string& why)
{
    photometry_request r;
    if (text == "none") {
        r.kind = law_kind::none;
        r.fit = false;
        out = r;
        return true;
    }
    if (text == "minnaert") {
        out = r;
        return true;
    }
    const std::string head = "minnaert:";
    if (text.compare(0, head.size(), head) != 0) {
        why = "none, minnaert or minnaert:K";
        return false;
    }
    // One exponent for every channel, or three separated by commas.
    double k[3];
    int n = 0;
    size_t at = head.size();
    while (true) {
        const size_t comma = text.find(',', at);
        const std::string item =
            text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        if (n == 3 || !parse_number(item.c_str(), k[n]) || !(k[n] > 0 && k[n] <= max_k)) {
            why = "minnaert:K or minnaert:KR,KG,KB with 0 < K <= 3";
            return false;
        }
        n++;
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    if (n == 2) {
        why = "minnaert:K or minnaert:KR,KG,KB with 0 < K <= 3";
        return false;
    }
    r.fit = false;
    for (int c = 0; c < 3; c++) r.k[c] = n == 1 ? k[0] : k[c];
    out = r;
    return true;
}

std::string photometry_request_text(const photometry_request& r)
{
    if (r.kind == law_kind::none) return "none";
    if (r.fit) return "minnaert";
    auto shortest = [](double v) {
        char buf[32];
        const auto res = std::to_chars(buf, buf + sizeof buf, v);
        return std::string(buf, res.ptr);
    };
    std::string t = "minnaert:";
    t += shortest(r.k[0]);
    if (r.k[1] != r.k[0] || r.k[2] != r.k[0]) {
        for (int c = 1; c < 3; c++) {
            t += ',';
            t += shortest(r.k[c]);
        }
    }
    return t;
}
