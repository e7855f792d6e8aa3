// The observation of a frame: its time from --time, the FITS header or the
// file name, and CM, B0, P and the Sun from the ephemeris in the chosen
// longitude system, with what the user gives taking precedence.

#include <gtest/gtest.h>

#include <string>

#include "ephemeris.h"
#include "frame_time.h"
#include "resolve_observation.h"
#include "time_scales.h"

namespace
{

ephem::ephemeris ephemeris_at(const char* planet, const char* utc)
{
    return ephem::compute_ephemeris(*ephem::find_planet(planet),
                                    *ephem::to_time_scales(*ephem::parse_utc_time(utc)));
}

observation resolved(const observation_request& r, const frame_clock& clock)
{
    observation o;
    std::string message;
    EXPECT_TRUE(resolve_observation(r, clock, o, message)) << message;
    return o;
}

TEST(Observation, TimeFromEachSourceInTurn)
{
    struct time_case {
        std::string time;  // --time
        frame_clock clock;
        const char* utc;  // expected
        const char* source;
    };
    const time_case cases[] = {
        {"",
         {"night/2026-12-24-0312_4-jupiter.tif", "", -1},
         "2026-12-24T03:12:24.000Z",
         "file name"},
        {"", {"frame.fits", "2026-12-24T03:12:00", 48}, "2026-12-24T03:12:24.000Z", "DATE-OBS"},
        {"",
         {"2026-01-01-0000_0.fits", "2026-12-24T03:12:00", -1},
         "2026-12-24T03:12:00.000Z",
         "DATE-OBS"},
        {"2026-12-24T04:00:00Z",
         {"2026-01-01-0000_0.fits", "2026-12-24T03:12:00", 48},
         "2026-12-24T04:00:00.000Z",
         "--time"},
    };
    for (const time_case& c : cases) {
        observation_request r;
        r.planet = "jupiter";
        r.time = c.time;
        const observation o = resolved(r, c.clock);
        EXPECT_EQ(o.time_utc, c.utc) << c.clock.path;
        EXPECT_EQ(o.time_source, c.source) << c.clock.path;
    }
}

TEST(Observation, GeometryFromTheEphemerisInTheChosenSystem)
{
    const ephem::ephemeris e = ephemeris_at("jupiter", "2026-12-24T03:00:00");
    observation_request r;
    r.planet = "Jupiter";
    r.time = "2026-12-24T03:00:00";
    r.north = 180;
    observation o = resolved(r, {"frame.png", "", -1});
    EXPECT_EQ(o.planet, "jupiter");
    EXPECT_EQ(o.system, "II");  // the planet's default
    EXPECT_EQ(o.cm, *ephem::system_cm(e, "II"));
    EXPECT_EQ(o.b0, e.b0);
    EXPECT_EQ(o.p, e.p);
    EXPECT_DOUBLE_EQ(o.pa, normalized_angle(180 + e.p));
    ASSERT_TRUE(o.sun);
    EXPECT_EQ(o.sun->lat, e.ds);
    EXPECT_DOUBLE_EQ(o.sun->lon, *ephem::system_subsolar_lon(e, "II"));

    r = {"jupiter", "2026-12-24T03:00:00", "I", {}, {}, {}, {}, 180};
    o = resolved(r, {"frame.png", "", -1});
    EXPECT_EQ(o.cm, *ephem::system_cm(e, "I"));

    // A CM of the user's own keeps the Sun where it stood relative to it;
    // --pa wins over north + P.
    r.cm = 10;
    r.pa = -5;
    o = resolved(r, {"frame.png", "", -1});
    EXPECT_EQ(o.cm, 10);
    EXPECT_EQ(o.pa, -5);
    double ahead =
        o.sun->lon - 10 - (*ephem::system_subsolar_lon(e, "I") - *ephem::system_cm(e, "I"));
    ahead = normalized_angle(ahead);
    EXPECT_NEAR(ahead, 0, 1e-9);

    const observation saturn =
        resolved({"saturn", "2026-12-24T03:00:00", "", {}, {}, {}, {}, 0}, {"frame.png", "", -1});
    EXPECT_EQ(saturn.system, "III");
    const observation mars =
        resolved({"mars", "2026-12-24T03:00:00", "", {}, {}, {}, {}, 0}, {"frame.png", "", -1});
    EXPECT_EQ(mars.system, "");
    EXPECT_EQ(mars.cm, ephemeris_at("mars", "2026-12-24T03:00:00").cm);
}

TEST(Observation, GeometryWithoutAPlanet)
{
    observation_request r;
    r.cm = 120;
    r.b0 = -8;
    r.north = 30;
    const observation o = resolved(r, {"2026-12-24-0312_4.ppm", "", -1});
    EXPECT_EQ(o.cm, 120);
    EXPECT_EQ(o.b0, -8);
    EXPECT_EQ(o.pa, 30);  // P taken as 0
    EXPECT_TRUE(o.time_utc.empty());
    EXPECT_FALSE(o.sun);
}

TEST(Observation, RefusalsNameWhatIsWrong)
{
    struct bad {
        observation_request request;
        frame_clock clock;
        const char* message;
    };
    const bad cases[] = {
        {{"pluto", "", "", {}, {}, {}, {}, 0},
         {"f.png", "", -1},
         "Unknown planet pluto (must be mercury, venus, mars, jupiter or saturn).\n"},
        {{"mars", "", "II", {}, {}, {}, {}, 0},
         {"f.png", "", -1},
         "Longitude system --system II is not one of the planet's (Jupiter: I, II or III; "
         "Saturn: III).\n"},
        {{"", "", "", 120.0, {}, {}, {}, 0},
         {"f.png", "", -1},
         "The geometry is unknown: give --planet (and the time) or --cm and --b0.\n"},
        {{"jupiter", "", "", {}, {}, {}, {}, 0},
         {"f.png", "", -1},
         "The time of f.png is needed: give --time UTC (the frame has no DATE-OBS and its name "
         "does not start with YYYY-MM-DD-HHMM_T).\n"},
        {{"jupiter", "", "", {}, {}, {}, {}, 0},
         {"f.fits", "yesterday", -1},
         "Frame f.fits has DATE-OBS yesterday, not a UTC time YYYY-MM-DDTHH:MM[:SS] (give "
         "--time).\n"},
        // An exposure that puts the middle of it beyond the ephemeris' years.
        {{"jupiter", "", "", {}, {}, {}, {}, 0},
         {"f.fits", "2026-12-24T03:00:00", 5e9},
         "Frame f.fits: DATE-OBS 2026-12-24T03:00:00 plus half of EXPTIME 5e+09 s is "
         "2106-03-15T07:26:40.000000, outside the years 1900...2100 of the ephemeris (give "
         "--time).\n"},
    };
    for (const bad& c : cases) {
        observation o;
        std::string message;
        EXPECT_FALSE(resolve_observation(c.request, c.clock, o, message)) << c.message;
        EXPECT_EQ(message, c.message);
    }
}

}  // namespace
