#include "rotation_model.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace ephem
{

namespace
{

double time_in(time_argument argument, double days)
{
    return argument == time_argument::days ? days : days / ERFA_DJC;
}

double term_value(const periodic_term& term, periodic_function function, double days)
{
    const double argument =
        std::fmod(term.phase + term.rate * time_in(term.argument, days), 360.0) * ERFA_DD2R;
    return term.amplitude *
           (function == periodic_function::sine ? std::sin(argument) : std::cos(argument));
}

}  // namespace

double evaluate_angle(const angle_model& model, double days)
{
    double value = model.constant + model.rate * time_in(model.argument, days);
    for (const periodic_term& term : model.terms) value += term_value(term, model.function, days);
    return value;
}

orientation orientation_at(const planet_constants& planet, const angle_model& w, double days)
{
    return {evaluate_angle(planet.pole_ra, days), evaluate_angle(planet.pole_dec, days),
            std::fmod(evaluate_angle(w, days), 360.0)};
}

}  // namespace ephem
