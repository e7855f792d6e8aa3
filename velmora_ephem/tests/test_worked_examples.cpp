// Meeus, Astronomical Algorithms (2nd ed.), examples 42.a (Mars) and 43.a (Jupiter), both at 0h UT,
// given here as the UTC times where TT - UTC was 59.184 s.
#include <gtest/gtest.h>

#include "ephemeris.h"
#include "planet_constants.h"
#include "time_scales.h"

namespace
{

ephem::ephemeris at(const char* planet, ephem::utc_time t)
{
    const auto time = ephem::to_time_scales(t);
    EXPECT_TRUE(time.has_value());
    EXPECT_NEAR(time->tt_minus_utc, 59.184, 1e-9);
    return ephem::compute_ephemeris(*ephem::find_planet(planet), *time);
}

TEST(WorkedExample, Jupiter1992December16)
{
    const ephem::ephemeris e = at("jupiter", {1992, 12, 16, 0, 0, 0.0});
    EXPECT_NEAR(e.ds, -2.20, 0.01);
    EXPECT_NEAR(e.de, -2.48, 0.01);
    EXPECT_NEAR(e.p, 24.80, 0.01);
    // Geometric System I (the book's 268.06 less its phase correction). On this date eraPlan94 puts
    // Jupiter 65,000 km inside the book's r and 82,000 km inside its D; moved to where those put
    // it, the same geometry gives 267.637. The ephemeris costs 0.009 degree here, so 0.02 (we get
    // 267.645).
    ASSERT_TRUE(ephem::system_cm(e, "I").has_value());
    EXPECT_NEAR(*ephem::system_cm(e, "I"), 267.63, 0.02);
    // System II: the book's zero point runs 0.053 degree ahead of the Almanac's 43.3 used here.
    ASSERT_TRUE(ephem::system_cm(e, "II").has_value());
    EXPECT_NEAR(*ephem::system_cm(e, "II"), 72.31, 0.07);
    EXPECT_LT(*ephem::system_cm(e, "II"), 72.31);
    ASSERT_TRUE(ephem::system_cm(e, "III").has_value());
    EXPECT_EQ(*ephem::system_cm(e, "III"), e.cm);
    // eraPlan94's radius vector of Jupiter is good to 76,000 km (0.0005 au).
    EXPECT_NEAR(e.distance_au, 5.6611239, 0.001);
    EXPECT_NEAR(e.sun_distance_au, 5.4464232, 0.001);
}

TEST(WorkedExample, Mars1992November9)
{
    const ephem::ephemeris e = at("mars", {1992, 11, 9, 0, 0, 0.0});
    EXPECT_NEAR(e.de, 12.44, 0.01);
    EXPECT_NEAR(e.ds, -2.76, 0.01);
    EXPECT_NEAR(e.p, 347.64, 0.01);
    // The book's 111.55 is the older rotation model; IAU 2015 gives about 111.53.
    EXPECT_NEAR(e.cm, 111.55, 0.05);
    EXPECT_NEAR(e.cm, 111.53, 0.01);
    EXPECT_FALSE(ephem::system_cm(e, "I") || ephem::system_cm(e, "II") ||
                 ephem::system_cm(e, "III") || e.cm_iau_east);
    EXPECT_NEAR(e.diameter_equatorial, 10.75, 0.01);
    EXPECT_NEAR(e.illuminated_fraction, 0.9012, 0.0005);
    EXPECT_NEAR(e.distance_au, 0.8704801, 0.0001);
    EXPECT_NEAR(e.sun_distance_au, 1.5416529, 0.0001);
}

}  // namespace
