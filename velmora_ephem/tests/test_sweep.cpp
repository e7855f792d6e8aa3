// The whole 1900...2100 span, every planet: no NaN, values in their ranges, no jumps, and facts of
// the planets that do not come from this program's tables.
#include <erfa.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "ephemeris.h"
#include "planet_constants.h"
#include "time_scales.h"

namespace
{

ephem::ephemeris at(const ephem::planet_constants& planet, const ephem::utc_time& t)
{
    return ephem::compute_ephemeris(planet, *ephem::to_time_scales(t));
}

ephem::utc_time day_of(double jd, int hour)
{
    int year = 0, month = 0, day = 0;
    double fraction = 0.0;
    eraJd2cal(jd, 0.0, &year, &month, &day, &fraction);
    return {year, month, day, hour, 0, 0.0};
}

struct planet_facts {
    const char* name;
    double obliquity;  // degrees, about J2000: the largest |DS| over a year of the planet
    double smallest_diameter;
    double largest_diameter;
};

TEST(Sweep, EveryPlanetFrom1900To2100)
{
    const planet_facts facts[] = {
        {"mercury", 0.03, 4.5, 13.0},  {"venus", 2.64, 9.5, 66.0},    {"mars", 25.19, 3.4, 25.5},
        {"jupiter", 3.13, 29.5, 50.5}, {"saturn", 26.73, 14.5, 21.0},
    };
    const double first_day = 2415020.5;  // 1900-01-01
    const double last_day = 2488068.5;   // 2100-01-01
    for (const planet_facts& f : facts) {
        SCOPED_TRACE(f.name);
        const ephem::planet_constants& planet = *ephem::find_planet(f.name);
        const double rotation_per_hour = planet.prime_meridian.rate / 24.0;
        double largest_ds = 0.0;
        int failures = 0;
        for (double jd = first_day; jd <= last_day && failures < 5; jd += 20.0) {
            const ephem::ephemeris e = at(planet, day_of(jd, 0));
            const ephem::ephemeris later = at(planet, day_of(jd, 1));
            const bool ok =
                std::isfinite(e.cm) && e.cm >= 0.0 && e.cm < 360.0 && e.p >= 0.0 && e.p < 360.0 &&
                std::fabs(e.de) <= 30.0 && std::fabs(e.ds) <= f.obliquity + 0.05 && e.b0 == -e.de &&
                e.phase_angle >= 0.0 && e.phase_angle <= 180.0 && e.illuminated_fraction >= 0.0 &&
                e.illuminated_fraction <= 1.0 && e.diameter_equatorial > f.smallest_diameter &&
                e.diameter_equatorial < f.largest_diameter &&
                e.diameter_polar <= e.diameter_equatorial * (1.0 + 1e-12) &&
                // An hour later: the meridian has turned with the planet, the rest has barely
                // moved.
                std::fabs(std::remainder(later.cm - e.cm - rotation_per_hour, 360.0)) < 0.2 &&
                std::fabs(later.de - e.de) < 0.05 && std::fabs(later.ds - e.ds) < 0.05 &&
                std::fabs(std::remainder(later.p - e.p, 360.0)) < 0.2 &&
                std::fabs(later.phase_angle - e.phase_angle) < 0.5;
            if (!ok) {
                ++failures;
                ADD_FAILURE() << "at JD " << jd << ": cm " << e.cm << " de " << e.de << " ds "
                              << e.ds << " p " << e.p << " phase " << e.phase_angle << " diameter "
                              << e.diameter_equatorial;
            }
            largest_ds = std::max(largest_ds, std::fabs(e.ds));
        }
        EXPECT_NEAR(largest_ds, f.obliquity, 0.05);
    }
}

// Saturn's ring plane swept past the Sun (equinox) on 2009-08-11 and 2025-05-06, and past the Earth
// on 2009-09-04 and 2025-03-23: DS and DE change sign within those days.
TEST(Sweep, SaturnRingPlaneCrossings)
{
    const ephem::planet_constants& saturn = *ephem::find_planet("saturn");
    struct crossing {
        ephem::utc_time day_start;
        ephem::utc_time day_end;
        bool of_the_earth;
    };
    const crossing crossings[] = {
        {{2009, 8, 11, 0, 0, 0.0}, {2009, 8, 11, 23, 59, 59.0}, false},
        {{2009, 9, 4, 0, 0, 0.0}, {2009, 9, 4, 23, 59, 59.0}, true},
        {{2025, 3, 23, 0, 0, 0.0}, {2025, 3, 23, 23, 59, 59.0}, true},
        {{2025, 5, 6, 0, 0, 0.0}, {2025, 5, 6, 23, 59, 59.0}, false},
    };
    for (const crossing& c : crossings) {
        SCOPED_TRACE(std::to_string(c.day_start.year) + "-" + std::to_string(c.day_start.month) +
                     "-" + std::to_string(c.day_start.day));
        const ephem::ephemeris before = at(saturn, c.day_start);
        const ephem::ephemeris after = at(saturn, c.day_end);
        const double start = c.of_the_earth ? before.de : before.ds;
        const double end = c.of_the_earth ? after.de : after.ds;
        EXPECT_LT(start * end, 0.0) << start << " then " << end;
    }
}

}  // namespace

namespace
{

// The angle at the planet between the sub-Earth and the sub-solar point.
double angle_between_sub_points(double de, double cm, double ds, double sun_lon)
{
    const double d = 3.14159265358979323846 / 180.0;
    const double c = std::sin(de * d) * std::sin(ds * d) +
                     std::cos(de * d) * std::cos(ds * d) * std::cos((cm - sun_lon) * d);
    return std::acos(std::clamp(c, -1.0, 1.0)) / d;
}

// How far west of the central meridian the sub-solar point lies, -180...180.
double sun_west_of_cm(double cm, double sun_lon)
{
    double d = std::fmod(sun_lon - cm + 540.0, 360.0) - 180.0;
    return d;
}

}  // namespace

// The Sun and the Earth seen from the planet are the phase angle apart, in every longitude
// system; and the lit limb is the one towards the Sun in the sky.
TEST(Sweep, SubSolarPointIsThePhaseAngleFromTheSubEarthPoint)
{
    for (const char* name : {"mercury", "venus", "mars", "jupiter", "saturn"}) {
        const ephem::planet_constants& planet = *ephem::find_planet(name);
        for (int year = 1905; year <= 2095; year += 19) {
            const ephem::ephemeris e = at(planet, {year, 3, 7, 5, 0, 0.0});
            SCOPED_TRACE(std::string(planet.key) + " " + std::to_string(year));
            EXPECT_NEAR(angle_between_sub_points(e.de, e.cm, e.ds, e.subsolar_lon), e.phase_angle,
                        1e-6);
            const std::optional<double> systems[3][2] = {
                {ephem::system_cm(e, "I"), ephem::system_subsolar_lon(e, "I")},
                {ephem::system_cm(e, "II"), ephem::system_subsolar_lon(e, "II")},
                {ephem::system_cm(e, "III"), ephem::system_subsolar_lon(e, "III")}};
            for (const auto& s : systems) {
                EXPECT_EQ(s[0].has_value(), s[1].has_value());
                if (s[0]) {
                    EXPECT_NEAR(angle_between_sub_points(e.de, *s[0], e.ds, *s[1]), e.phase_angle,
                                1e-6);
                }
            }
        }
    }
    // Mars' opposition of 2025 January 16. Before it Mars stands west of the Sun in the sky, so its
    // lit limb is the one towards celestial east, at longitudes west of the central meridian;
    // after it the other way round.
    const ephem::planet_constants& mars = *ephem::find_planet("mars");
    const ephem::ephemeris before = at(mars, {2024, 11, 15, 0, 0, 0.0});
    const ephem::ephemeris after = at(mars, {2025, 3, 15, 0, 0, 0.0});
    EXPECT_GT(sun_west_of_cm(before.cm, before.subsolar_lon), 20.0);
    EXPECT_LT(sun_west_of_cm(after.cm, after.subsolar_lon), -20.0);
}
