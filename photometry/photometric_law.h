// The photometric laws by which a planet's brightness falls towards the limb
// and the terminator, and the correction that carries a sample from the
// geometry it was seen at to another one: to the disk centre at zero phase
// for a map, to the output disk of a derotation or a globe.
//
// mu is the cosine of the emission angle (normal to the observer), mu0 of the
// incidence angle (normal to the Sun).
#pragma once

#include <string>

enum class law_kind {
    none,      // no correction
    linear,    // the classic law, (1 + beta mu) / (1 + beta)
    minnaert,  // I = A mu0^k mu^(k - 1)
};

// Below this cosine of the incidence or the emission angle a sample is not
// corrected by Minnaert's law: the factor there (up to 1 / (mu0^k mu^(k-1)))
// amplifies the seeing's blur of the limb and the terminator and the noise of
// a dim surface more than it corrects; a map has no data there.
constexpr double photometric_floor = 0.2;

struct photometric_law {
    law_kind kind = law_kind::none;
    double k[3] = {1, 1, 1};  // Minnaert exponents: red, green, blue
    double beta = 0;          // the classic law's coefficient
    double floor = photometric_floor;
};

// The law's brightness at (mu, mu0) for one channel (0, 1, 2), 1 at mu = mu0 =
// 1: none 1; linear (1 + beta mu) / (1 + beta); minnaert mu0^k mu^(k - 1).
// 0 where mu or mu0 is not above 0.
double law_brightness(const photometric_law& law, int channel, double mu, double mu0);

// Whether a sample seen at (mu, mu0) may be corrected by the law: mu above 0,
// and for Minnaert's law both cosines at or above the floor (the classic law
// takes every point of the disk, as the classic programs do).
bool law_applies(const photometric_law& law, double mu, double mu0);

// The factors, one a channel, that carry a sample seen at (mu, mu0) to the
// brightness the same surface has at (mu_out, mu0_out): law(out) / law(in).
// False, `out` untouched, where the law applies at neither or only one of the
// two. A map's output geometry is mu_out = mu0_out = 1, so that the
// brightness at the disk centre at zero phase is unchanged.
bool carry_factors(const photometric_law& law, double mu, double mu0, double mu_out, double mu0_out,
                   double out[3]);

// What a program is asked for with --photometry: "none", "minnaert" (k
// fitted per channel) or "minnaert:K" / "minnaert:KR,KG,KB" (k given, 0 < K
// <= 3).
struct photometry_request {
    law_kind kind = law_kind::minnaert;
    bool fit = true;
    double k[3] = {1, 1, 1};  // given exponents when !fit
};

// Reads the value of --photometry. False with `why` (e.g. "K must be a number
// 0 < K <= 3") when it is none of the forms above.
bool parse_photometry_request(const std::string& text, photometry_request& out, std::string& why);

// The request as --photometry spells it, the exponents in shortest form.
std::string photometry_request_text(const photometry_request& r);
