// Guards against the classic mistakes. Each test takes a reference value and shows that the
// program meets it while the mistaken computation, built from the same parts, does not.
#include <erfa.h>
#include <erfam.h>
#include <gtest/gtest.h>

#include <cmath>

#include "body_frame.h"
#include "ephemeris.h"
#include "heliocentric.h"
#include "light_time.h"
#include "planet_constants.h"
#include "position_angle.h"
#include "rotation_model.h"
#include "time_scales.h"

namespace
{

const ephem::utc_time jupiter_example{1992, 12, 16, 0, 0, 0.0};  // Meeus 43.a
const ephem::utc_time mars_example{1992, 11, 9, 0, 0, 0.0};      // Meeus 42.a
constexpr double jupiter_system_i = 267.63;                      // geometric
constexpr double system_i_tolerance = 0.02;

double angle_difference(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

const ephem::planet_constants& planet(const char* name)
{
    return *ephem::find_planet(name);
}

ephem::time_scales scales(const ephem::utc_time& t)
{
    return *ephem::to_time_scales(t);
}

TEST(Guard, RotationIsTakenAtTheTimeTheLightLeft)
{
    const auto& jupiter = planet("jupiter");
    const ephem::time_scales t = scales(jupiter_example);
    const ephem::ephemeris e = ephem::compute_ephemeris(jupiter, t);
    EXPECT_NEAR(angle_difference(*ephem::system_cm(e, "I"), jupiter_system_i), 0.0,
                system_i_tolerance);

    // W at t instead of t - tau: off by W-dot x tau, about 29 degrees here.
    const ephem::earth_state earth = ephem::earth_at(t.tdb);
    const ephem::light_path path = ephem::trace_light(jupiter.plan94_index, t.tdb, earth.position);
    const ephem::orientation at_t =
        ephem::orientation_at(jupiter, jupiter.systems[0].w, ephem::days_since_j2000(t.tdb));
    const double without_light_time =
        ephem::sub_point(at_t, {-path.rho[0], -path.rho[1], -path.rho[2]}).west_longitude;
    EXPECT_GT(std::fabs(angle_difference(without_light_time, jupiter_system_i)), 20.0);
    EXPECT_NEAR(path.light_time_days * ERFA_DAYSEC, 5.6611239 * ERFA_AULT, 1.0);
}

TEST(Guard, TimeIsConvertedFromUtcToTt)
{
    const auto& jupiter = planet("jupiter");
    const ephem::time_scales t = scales(jupiter_example);
    EXPECT_NEAR(ephem::system_cm(compute_ephemeris(jupiter, t), "I").value(), jupiter_system_i,
                system_i_tolerance);

    ephem::time_scales utc_as_tt = t;
    utc_as_tt.tt = t.utc;
    utc_as_tt.tdb = t.utc;
    const double wrong = ephem::system_cm(compute_ephemeris(jupiter, utc_as_tt), "I").value();
    EXPECT_GT(std::fabs(angle_difference(wrong, jupiter_system_i)), 0.3);
}

TEST(Guard, PositionAngleIsReferredToTheTrueEquatorOfDate)
{
    const auto& mars = planet("mars");
    const ephem::time_scales t = scales(mars_example);
    EXPECT_NEAR(ephem::compute_ephemeris(mars, t).p, 347.64, 0.01);

    const ephem::earth_state earth = ephem::earth_at(t.tdb);
    const ephem::light_path path = ephem::trace_light(mars.plan94_index, t.tdb, earth.position);
    const ephem::orientation o = ephem::orientation_at(
        mars, mars.prime_meridian, ephem::days_since_j2000(t.tdb) - path.light_time_days);
    ephem::mat3 j2000{};
    eraIr(j2000.r);
    const double in_j2000 =
        ephem::position_angle(o, ephem::apparent_direction(path.rho, earth), j2000);
    EXPECT_GT(std::fabs(angle_difference(in_j2000, 347.64)), 0.02);
}

TEST(Guard, CentralMeridianIsGeometricWithoutPhaseCorrection)
{
    // The book prints 268.06 and 72.74 with its phase correction of +0.43 added.
    const ephem::ephemeris e = ephem::compute_ephemeris(planet("jupiter"), scales(jupiter_example));
    EXPECT_NEAR(*ephem::system_cm(e, "I"), jupiter_system_i, system_i_tolerance);
    EXPECT_GT(std::fabs(angle_difference(*ephem::system_cm(e, "I"), 268.06)), 0.3);
    EXPECT_GT(std::fabs(angle_difference(*ephem::system_cm(e, "II"), 72.74)), 0.3);
}

TEST(Guard, B0IsMinusTheDeclinationOfTheEarth)
{
    // Mars 1992: the Earth 12.44 degrees north of the equator, the north pole tipped towards us.
    const ephem::ephemeris e = ephem::compute_ephemeris(planet("mars"), scales(mars_example));
    EXPECT_NEAR(e.de, 12.44, 0.01);
    EXPECT_NEAR(e.b0, -12.44, 0.01);
}

TEST(Guard, VenusCentralMeridianIsTheWestLongitude)
{
    // Venus spins backwards; the IAU counts its longitudes eastward, so that the sub-Earth
    // longitude grows with time. Its CM is reported as 360 minus that east longitude, beside it.
    const auto& venus = planet("venus");
    const ephem::ephemeris e0 = ephem::compute_ephemeris(venus, scales({2026, 12, 24, 0, 0, 0.0}));
    const ephem::ephemeris e1 = ephem::compute_ephemeris(venus, scales({2026, 12, 25, 0, 0, 0.0}));
    ASSERT_TRUE(e0.cm_iau_east && e1.cm_iau_east);
    EXPECT_NEAR(std::remainder(e0.cm + *e0.cm_iau_east, 360.0), 0.0, 1e-9);
    // 1.48 degrees a day of rotation, plus or minus the apparent motion of the Earth seen from
    // Venus.
    const double eastward = angle_difference(*e1.cm_iau_east, *e0.cm_iau_east);
    EXPECT_GT(eastward, 0.5);
    EXPECT_LT(eastward, 3.0);
    EXPECT_NEAR(angle_difference(e1.cm, e0.cm), -eastward, 1e-9);
}

}  // namespace
