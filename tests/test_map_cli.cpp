// velmora_map's command line, its refusals, its sidecar and batch options,
// and its equatorial map against velmora's.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "bright_centroid.h"
#include "disk_geometry.h"
#include "ephemeris.h"
#include "image_files.h"
#include "json_fields.h"
#include "json_text.h"
#include "map_metadata.h"
#include "planet_constants.h"
#include "render.h"
#include "resolve_observation.h"
#include "rgb_image.h"
#include "roundtrip.h"
#include "run_program.h"
#include "time_scales.h"
#include "utc_time.h"

namespace
{

run_result map_run(const std::vector<std::string>& args)
{
    return run_program(VELMORA_MAP_BIN, args);
}

int count_lines(const std::string& text)
{
    int n = 0;
    for (char ch : text) n += ch == '\n';
    return n;
}

// A Jupiter-like full disk, north up.
render::disk_scene full_disk()
{
    render::disk_scene s;
    s.width = 400;
    s.height = 320;
    s.xc = 200.4;
    s.yc = 160.2;
    s.ra = 120;
    s.rp = 112;
    s.cm_deg = 200;
    s.b0_deg = -3;
    s.beta = 0.5;
    return s;
}

void expect_refused(const run_result& r, const std::string& err, const std::string& dir)
{
    EXPECT_EQ(r.status, 1) << err;
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(file_exists(dir + "/map.png")) << err;
    EXPECT_FALSE(file_exists(dir + "/map.png.json")) << err;
}

TEST(MapCommandLine, UsageAndHelp)
{
    const run_result none = map_run({});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Syntax: "), std::string::npos);
    EXPECT_EQ(none.out, "");
    const run_result help = map_run({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--projection equatorial|north|south"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

TEST(MapCommandLine, BadInputIsOneLineAndNoFile)
{
    const std::string dir = make_temp_dir();
    const std::string img = dir + "/frame.ppm";
    ASSERT_TRUE(write_scene(img, full_disk()));
    const std::string black = dir + "/black.ppm";
    render::disk_scene dark = full_disk();
    dark.ra = dark.rp = 0.2;
    ASSERT_TRUE(write_scene(black, dark));
    write_file(dir + "/notes.txt", "not an image\n");
    const std::string misdated = dir + "/2026-13-24-0312_4.ppm";  // month 13
    ASSERT_TRUE(write_scene(misdated, full_disk()));
    const std::string map = dir + "/map.png";
    const std::vector<std::string> geometry = {"--cm", "200", "--b0", "-3"};
    auto with = [&](std::vector<std::string> a) {
        a.insert(a.end(), geometry.begin(), geometry.end());
        return a;
    };
    struct bad_case {
        std::vector<std::string> args;
        std::string err;  // empty: the reader's or the fit's message, naming the frame
    };
    const bad_case cases[] = {
        {{"--planet", "pluto", img, map},
         "Unknown planet pluto (must be mercury, venus, mars, jupiter or saturn).\n"},
        {{"--planet", "mars", "--time", "2026-13-01T00:00", img, map},
         "Invalid time 2026-13-01T00:00 (must be UTC as YYYY-MM-DDTHH:MM[:SS], 1900...2100).\n"},
        {{"--planet", "mars", img, map},
         "The time of " + img +
             " is needed: give --time UTC (the frame has no DATE-OBS and its name does not start "
             "with YYYY-MM-DD-HHMM_T).\n"},
        {{"--planet", "mars", misdated, map},
         "Invalid time 2026-13-24T03:12:24 (must be UTC as YYYY-MM-DDTHH:MM[:SS], 1900...2100).\n"},
        {with({img, dir + "/map.jpg"}),
         "Map file " + dir + "/map.jpg is refused (its name must end in .png or .ppm).\n"},
        {with({"--depth", "16", img, dir + "/map.ppm"}),
         "Map file " + dir + "/map.ppm is 8-bit PPM: --depth 16 needs a .png map.\n"},
        {{"--cm", "400", "--b0", "0", img, map},
         "Central meridian --cm 400 is invalid (must be in range 0...360).\n"},
        {{"--cm", "10", "--b0", "-95", img, map},
         "Inclination --b0 -95 is invalid (must be in range -90...+90).\n"},
        {with({"--pa", "190", img, map}),
         "Position angle --pa 190 is invalid (must be in range -180...180).\n"},
        {with({"--gpp", "0.5x", img, map}),
         "Degrees per pixel --gpp 0.5x is invalid (must be in range 0.0001...360).\n"},
        {with({"--disk", "10,20", img, map}),
         "Disk --disk 10,20 is invalid (must be X,Y,RA[,RP] with radii above 0 and no value "
         "beyond +-134217728).\n"},
        // Once the radius overflowed the map's size: a map of -2147483648 pixels.
        {with({"--disk", "320,240,1e300", img, map}),
         "Disk --disk 320,240,1e300 is invalid (must be X,Y,RA[,RP] with radii above 0 and no "
         "value beyond +-134217728).\n"},
        {with({"--disk", "-1e10,240,100", img, map}),
         "Disk --disk -1e10,240,100 is invalid (must be X,Y,RA[,RP] with radii above 0 and no "
         "value beyond +-134217728).\n"},
        {with({"--system", "II", img, map}),
         "Longitude system --system II is not one of the planet's (Jupiter: I, II or III; "
         "Saturn: III).\n"},
        {{"--planet", "saturn", "--system", "I", img, map},
         "Longitude system --system I is not one of the planet's (Jupiter: I, II or III; "
         "Saturn: III).\n"},
        {{img, map}, "The geometry is unknown: give --planet (and the time) or --cm and --b0.\n"},
        {with({"--frobnicate", img, map}), "Unknown option --frobnicate (see --help).\n"},
        {{"--cm", "200", "--b0", "-3", img, map, "--gpp"}, "Option --gpp needs a value.\n"},
        {with({dir + "/notes.txt", map}), ""},  // the reader's own message
        {with({dir + "/missing.ppm", map}), ""},
        {with({black, map}), ""},
        {with({img, img}), "Map file " + img + " would overwrite the frame " + img + ".\n"},
        // Once a map without a pixel of data, and exit 0.
        {with({"--disk", "1000,100,50", img, map}),
         "Map of " + img + " has no data: the disk lies outside the frame.\n"},
        {with({"--gpp", "360", img, map}),
         "Map of " + img +
             " has no data: no map pixel falls on the part of the disk mapped (choose a smaller "
             "--gpp, or a larger --delta).\n"},
    };
    for (const bad_case& c : cases) {
        std::string shown;
        for (const std::string& a : c.args) shown += a + " ";
        SCOPED_TRACE(shown);
        const run_result r = map_run(c.args);
        if (c.err.empty()) {
            // Messages of the reader and the fit: one line naming the frame.
            EXPECT_EQ(r.status, 1);
            EXPECT_EQ(count_lines(r.err), 1) << r.err;
            EXPECT_NE(r.err.find(c.args[0]), std::string::npos) << r.err;
            EXPECT_FALSE(file_exists(map));
        } else {
            expect_refused(r, c.err, dir);
        }
    }
    // No disk: the message points to --disk.
    const run_result r = map_run(with({black, map}));
    EXPECT_NE(r.err.find("--disk"), std::string::npos) << r.err;
    // The frame itself is untouched by a refused same-file run.
    EXPECT_TRUE(file_exists(img));
    // With --json a failed run also leaves its line for the batch's log.
    const run_result logged = map_run({"--json", "--planet", "pluto", img, map});
    EXPECT_EQ(logged.status, 1);
    EXPECT_EQ(json_field(logged.out, "status"), "\"failed\"");
    EXPECT_EQ(json_field(logged.out, "error"),
              "\"Unknown planet pluto (must be mercury, venus, mars, jupiter or saturn).\"");
    EXPECT_EQ(count_lines(logged.out), 1);
}

// A frame whose name carries the time: the sidecar has the ephemeris of that
// instant, and --json prints the same on one line.
TEST(MapCommandLine, TimeFromTheFileNameAndTheSidecar)
{
    const std::string dir = make_temp_dir();
    const ephem::ephemeris e = ephem::compute_ephemeris(
        *ephem::find_planet("jupiter"),
        *ephem::to_time_scales(*ephem::parse_utc_time("2026-12-24T03:12:24")));
    render::disk_scene s = full_disk();
    s.cm_deg = *ephem::system_cm(e, "II");
    s.b0_deg = e.b0;
    s.posangle_deg = e.p - 360;
    s.rp = 0.9357 * s.ra;
    const std::string img = dir + "/2026-12-24-0312_4-jupiter.ppm";
    ASSERT_TRUE(write_scene(img, s));
    const std::string map = dir + "/out.png";
    const run_result r = map_run({"--json", "--planet", "jupiter", "--gpp", "1", img, map});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(count_lines(r.out), 1);
    const std::string side = read_file(map + ".json");
    EXPECT_EQ(json_field(side, "time_utc"), "\"2026-12-24T03:12:24.000Z\"");
    EXPECT_EQ(json_field(side, "time_source"), "\"file name\"");
    EXPECT_EQ(json_field(side, "system"), "\"II\"");
    EXPECT_DOUBLE_EQ(json_field_number(side, "cm"), *ephem::system_cm(e, "II"));
    EXPECT_DOUBLE_EQ(json_field_number(side, "b0"), e.b0);
    EXPECT_DOUBLE_EQ(json_field_number(side, "p"), e.p);
    EXPECT_DOUBLE_EQ(json_field_number(side, "lon"), *ephem::system_subsolar_lon(e, "II"));
    EXPECT_DOUBLE_EQ(json_field_number(side, "lat"), e.ds);
    EXPECT_EQ(json_field(side, "fitted"), "true");
    // The whole record, read back as the next program reads it.
    map_metadata m;
    std::string why;
    ASSERT_TRUE(parse_map_metadata(side, m, why)) << why;
    EXPECT_EQ(m.planet, "jupiter");
    EXPECT_EQ(m.layout, map_layout::equatorial);
    EXPECT_EQ(m.gpp, 1);
    EXPECT_FALSE(m.min_lat);
    EXPECT_EQ(m.width, 360);
    EXPECT_EQ(m.height, 180);
    EXPECT_EQ(m.depth, 8);
    EXPECT_EQ(m.version.rfind("velmora_map ", 0), 0u) << m.version;
    ASSERT_TRUE(m.frame);
    const frame_record& f = *m.frame;
    EXPECT_EQ(f.view.north, 0);
    EXPECT_FALSE(f.flip);
    EXPECT_EQ(f.delta, 80);
    EXPECT_EQ(f.beta, 0);
    EXPECT_EQ(f.image, img);
    EXPECT_NEAR(f.disk.x, s.xc, 0.25);
    EXPECT_NEAR(f.disk.y, s.yc, 0.25);
    EXPECT_NEAR(f.disk.ra, s.ra, 0.5);
    EXPECT_NEAR(f.disk.rp, s.rp, 0.5);
    ASSERT_TRUE(f.disk.rms);
    EXPECT_LT(*f.disk.rms, 0.5);
    EXPECT_NEAR(f.view.pa, normalized_angle(e.p), 1e-9);
    ASSERT_TRUE(f.view.sun);
    EXPECT_DOUBLE_EQ(f.view.sun->lat, e.ds);
    // The --json line is the sidecar with the status and the time taken.
    EXPECT_EQ(json_field(r.out, "status"), "\"ok\"");
    EXPECT_GT(json_field_number(r.out, "seconds"), 0.0);
    EXPECT_EQ(json_field(r.out, "cm"), json_field(side, "cm"));
    EXPECT_EQ(json_field(r.out, "disk"), json_field(side, "disk"));
    // System I on request.
    const run_result one =
        map_run({"--planet", "jupiter", "--system", "I", "--gpp", "1", img, map});
    ASSERT_EQ(one.status, 0) << one.err;
    EXPECT_DOUBLE_EQ(json_field_number(read_file(map + ".json"), "cm"), *ephem::system_cm(e, "I"));
}

// A FITS frame: the time is DATE-OBS plus half of EXPTIME (02:10:00 and
// 0.025 s as the test files carry them); --time overrides it.
// A frame of a date neither leap-second table covers: mapped, with one
// warning on the standard error stream and the same in the --json line.
TEST(MapCommandLine, LeapSecondWarningOnceAndInTheJsonLine)
{
    const std::string dir = make_temp_dir();
    const std::string img = dir + "/2031-03-01-0312_4-jupiter.ppm";
    ASSERT_TRUE(write_scene(img, full_disk()));
    const std::string missing = dir + "/no-such-list";
    const run_result r = wait_for_program(
        start_program(VELMORA_MAP_BIN,
                      {"--json", "--planet", "jupiter", "--cm", "200", "--b0", "-3", "--pa", "0",
                       "--gpp", "2", img, dir + "/map.png"},
                      [&] { setenv("VELMORA_LEAP_SECONDS", missing.c_str(), 1); }));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string warning =
        "Warning: 2031-03-01T03:12:24 lies beyond the leap-second tables "
        "(ERFA's and " +
        missing + "); TT - UTC = 69.184 s (the last known value) is used.";
    EXPECT_EQ(r.err, warning + "\n");
    EXPECT_EQ(json_field(r.out, "warnings"), json_array({json_string(warning)}));
}

TEST(MapCommandLine, TimeFromFitsDateObsAndExposure)
{
    const std::string dir = make_temp_dir();
    const render::disk_scene s = full_disk();
    const std::vector<unsigned char> rgb = render::render_disk(s);
    picture p;
    p.width = s.width;
    p.height = s.height;
    p.channels = 3;
    p.samples.assign(rgb.begin(), rgb.end());
    const std::string img = dir + "/frame.fits";
    ASSERT_TRUE(write_fits_file(img, p, {}));
    const std::string map = dir + "/map.png";
    const ephem::planet_constants& mars = *ephem::find_planet("mars");
    struct time_case {
        std::vector<std::string> time;
        ephem::utc_time expected;
        const char* source;
    };
    const time_case cases[] = {
        {{}, {2026, 12, 24, 2, 10, 0.0125}, "\"DATE-OBS\""},
        {{"--time", "2026-12-24T05:00:30"}, {2026, 12, 24, 5, 0, 30.0}, "\"--time\""},
    };
    for (const time_case& c : cases) {
        std::vector<std::string> args = {"--planet", "mars", "--disk", "200.4,160.2,120,112",
                                         "--gpp",    "2",    img,      map};
        args.insert(args.begin(), c.time.begin(), c.time.end());
        const run_result r = map_run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string side = read_file(map + ".json");
        const ephem::ephemeris e =
            ephem::compute_ephemeris(mars, *ephem::to_time_scales(c.expected));
        EXPECT_NEAR(json_field_number(side, "cm"), e.cm, 1e-6) << side;
        EXPECT_NEAR(json_field_number(side, "b0"), e.b0, 1e-9);
        EXPECT_EQ(json_field(side, "time_source"), c.source);
    }
}

// An interrupted batch run again: a map that carries its record, beside a
// sidecar of the same run, is left alone and reported with its geometry;
// any other map is made again: no map or no sidecar, a map without a
// record, a sidecar of another run (a kill between the two renames, two runs
// on one map).
TEST(MapCommandLine, SkipExistingLeavesOnlyFinishedMapsAlone)
{
    const std::string dir = make_temp_dir();
    const std::string img = dir + "/frame.ppm";
    ASSERT_TRUE(write_scene(img, full_disk()));
    for (const char* name : {"map.ppm", "map.png"}) {
        const std::string map = dir + "/" + name, sidecar = map + ".json";
        const auto args = [&](const char* cm, bool skip = true) {
            std::vector<std::string> a = {"--json", "--cm", cm,  "--b0", "-3",
                                          "--gpp",  "2",    img, map};
            if (skip) a.insert(a.begin(), "--skip-existing");
            return a;
        };
        const run_result first = map_run(args("200"));
        ASSERT_EQ(first.status, 0) << first.err;
        EXPECT_EQ(json_field(first.out, "status"), "\"ok\"");
        const std::string made = read_file(map), record = read_file(sidecar);

        const run_result again = map_run(args("200"));
        EXPECT_EQ(again.status, 0);
        EXPECT_EQ(json_field(again.out, "status"), "\"skipped\"") << again.out;
        EXPECT_EQ(json_field_number(again.out, "cm"), 200);
        EXPECT_EQ(json_field_number(again.out, "b0"), -3);
        EXPECT_EQ(json_field(again.out, "run_id"), json_field(first.out, "run_id"));
        EXPECT_EQ(json_field(again.out, "run_id").size(), 18u);
        EXPECT_TRUE(read_file(map) == made);

        // Another run's map beside the first run's sidecar: redone.
        ASSERT_EQ(map_run(args("210", false)).status, 0);
        ASSERT_TRUE(read_file(map) != made);
        write_file(sidecar, record);
        const run_result stale = map_run(args("200"));
        EXPECT_EQ(json_field(stale.out, "status"), "\"ok\"") << name << stale.out;
        EXPECT_TRUE(read_file(map) == made) << name;
        EXPECT_EQ(read_file(sidecar), record) << name;

        struct {
            const char* label;
            std::string map, sidecar;  // "-": removed
        } redone[] = {
            {"map without a record", "P6\n1 1\n255\nabc", record},
            {"no sidecar", made, "-"},
            {"no map", "-", record},
            {"sidecar not JSON", made, "{"},
        };
        for (const auto& c : redone) {
            std::remove(map.c_str());
            std::remove(sidecar.c_str());
            if (c.map != "-") write_file(map, c.map);
            if (c.sidecar != "-") write_file(sidecar, c.sidecar);
            const run_result r = map_run(args("200"));
            EXPECT_EQ(r.status, 0) << c.label;
            EXPECT_EQ(json_field(r.out, "status"), "\"ok\"") << c.label << " " << name;
            EXPECT_TRUE(read_file(map) == made) << c.label;
            EXPECT_EQ(read_file(sidecar), record) << c.label;
        }
    }
}

// An oblate planet's frame described with another axis: the fitted axis
// disagrees, and the run is refused with both values; with
// --no-orientation-check it is mapped, and the warning goes to the standard
// error stream and into the --json line.
TEST(MapCommandLine, RefusesADiskWhoseAxisDisagreesWithThePositionAngle)
{
    const std::string dir = make_temp_dir();
    render::disk_scene s = full_disk();
    s.rp = 0.9351 * s.ra;
    s.posangle_deg = 30;
    const std::string img = dir + "/frame.ppm";
    ASSERT_TRUE(write_scene(img, s));
    const std::string map = dir + "/map.png";
    const std::vector<std::string> args = {"--planet", "jupiter", "--cm", "200", "--b0",
                                           "-3",       "--gpp",   "2",    img,   map};
    std::vector<std::string> wrong = args;
    wrong.insert(wrong.begin(), {"--pa", "0"});
    const run_result r = map_run(wrong);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(count_lines(r.err), 1) << r.err;
    const size_t at = r.err.find("fitted at ");
    ASSERT_NE(at, std::string::npos) << r.err;
    EXPECT_NEAR(std::stod(r.err.substr(at + 10)), 30, 0.5) << r.err;
    EXPECT_NE(r.err.find("the position angle used is 0.0 deg"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--no-orientation-check"), std::string::npos) << r.err;
    EXPECT_FALSE(file_exists(map));

    std::vector<std::string> anyway = wrong;
    anyway.insert(anyway.begin(), {"--json", "--no-orientation-check"});
    const run_result mapped = map_run(anyway);
    EXPECT_EQ(mapped.status, 0) << mapped.err;
    EXPECT_NE(mapped.err.find("Warning: " + img + ": the disk's axis is fitted at "),
              std::string::npos)
        << mapped.err;
    const std::string warnings = json_field(mapped.out, "warnings");
    EXPECT_NE(warnings.find("the disk's axis is fitted at "), std::string::npos) << mapped.out;

    std::vector<std::string> right = args;
    right.insert(right.begin(), {"--json", "--pa", "-150"});  // the same axis, south up
    const run_result ok = map_run(right);
    EXPECT_EQ(ok.status, 0) << ok.err;
    EXPECT_EQ(ok.err, "");
    EXPECT_EQ(json_field(ok.out, "warnings"), "[]");
}

// With the geometry velmora measures, the PPM map is velmora's byte for byte
// (pixels velmora fills from a repeated sample off the frame would be black
// here; this disk lies inside the frame).
TEST(MapCommandLine, EquatorialMapEqualsVelmorasMap)
{
    const std::string dir = make_temp_dir();
    const render::disk_scene s = full_disk();
    const std::string img = dir + "/frame.ppm";
    ASSERT_TRUE(write_scene(img, s));
    const render::limb_points limb = render::disk_limb_points(s);

    // velmora's own geometry, measured as it measures it; limb points level
    // with the centroid give it a position angle of exactly 0.
    rgb_image store = make_rgb_image(s.width, s.height);
    const std::vector<unsigned char> rgb = render::render_disk(s);
    std::copy(rgb.begin(), rgb.end(), rgb_raster(store));
    const double ithr = 20;
    double xq = 0, yq = 0;
    ASSERT_TRUE(bright_centroid(store, ithr, xq, yq));
    char level[64];
    std::snprintf(level, sizeof level, "%.17g", yq);
    const std::string east = decimal(limb.east.x), west = decimal(limb.west.x), ly = level;
    double xlo = std::stod(east), ylo = yq, xlw = std::stod(west), ylw = yq;
    order_limb_points(xlo, ylo, xlw, ylw);
    disk_radii g;
    g.posangle = eastwest_posangle(xq, yq, xlo, ylo, xlw, ylw);
    ASSERT_EQ(g.posangle, 0.0);
    unsigned char kept[3] = {0, 0, 0};
    ASSERT_TRUE(measure_radii(store, xq, yq, ithr, kept, g));
    char disk[200];
    std::snprintf(disk, sizeof disk, "%.17g,%.17g,%.17g,%.17g", xq, yq, g.ra, g.rp);
    for (const char* b0 : {"-3", "12.5"}) {
        const std::string vmap = dir + "/velmora.ppm";
        const run_result v = run_program(
            VELMORA_BIN, {img, vmap, "200", b0, east, ly, west, ly, "20", "80", "0.7", "0.5"});
        ASSERT_EQ(v.status, 0) << v.err;
        const std::string mmap = dir + "/map.ppm";
        const run_result m =
            map_run({"--latitude", "classic", "--cm", "200", "--b0", b0, "--pa", "0", "--disk",
                     disk, "--gpp", "0.7", "--beta", "0.5", "--threads", "3", img, mmap});
        ASSERT_EQ(m.status, 0) << m.err;
        map_image a, b;
        ASSERT_TRUE(read_map(vmap, a));
        ASSERT_TRUE(read_map(mmap, b));
        ASSERT_EQ(a.width, b.width);
        ASSERT_EQ(a.height, b.height);
        int same = 0, blanked = 0;
        for (size_t i = 0; i < a.rgb.size(); i += 3) {
            const bool none = !b.rgb[i] && !b.rgb[i + 1] && !b.rgb[i + 2];
            if (none && (a.rgb[i] || a.rgb[i + 1] || a.rgb[i + 2])) {
                blanked++;
                continue;
            }
            same += a.rgb[i] == b.rgb[i] && a.rgb[i + 1] == b.rgb[i + 1] &&
                    a.rgb[i + 2] == b.rgb[i + 2];
            EXPECT_TRUE(std::equal(a.rgb.begin() + i, a.rgb.begin() + i + 3, b.rgb.begin() + i))
                << "pixel " << i / 3;
        }
        EXPECT_GT(same, 20000);
        EXPECT_EQ(blanked, 0);
    }
}

// Any number of threads gives the same bytes.
TEST(MapCommandLine, SameBytesForAnyThreadCount)
{
    const std::string dir = make_temp_dir();
    render::disk_scene s = full_disk();
    s.sun_at_point = true;
    s.sun_lat_deg = 20;
    s.sun_west_lon_deg = 260;
    const std::string img = dir + "/frame.ppm";
    ASSERT_TRUE(write_scene(img, s));
    for (const char* projection : {"equatorial", "south"}) {
        std::string first;
        for (const char* threads : {"1", "2", "7"}) {
            const std::string map = dir + "/map" + threads + ".png";
            const run_result r =
                map_run({"--cm", "200", "--b0", "-3", "--sun", "260,20", "--projection", projection,
                         "--depth", "16", "--threads", threads, img, map});
            ASSERT_EQ(r.status, 0) << r.err;
            if (first.empty())
                first = read_file(map);
            else
                EXPECT_EQ(read_file(map), first) << projection << " " << threads;
        }
    }
}

// A frame of bytes mapped to 8 bits with its disk given is made of the 8-bit
// store alone, without the full-precision frame: the same map, record and
// lines as of the same samples in a 16-bit file (read through that frame),
// the checks on the disk (overexposure, the lit side) and the limb's blur
// included.
TEST(MapCommandLine, EightBitFrameMapsAsItsSamplesAtSixteenBits)
{
    const std::string dir = make_temp_dir();
    render::disk_scene s = full_disk();
    s.sun_at_point = true;
    s.sun_lat_deg = 20;
    s.sun_west_lon_deg = 260;
    std::vector<unsigned char> rgb = render::render_disk(s);
    // A patch of the disk at white, past the overexposure warning's share.
    for (int y = 140; y < 180; y++)
        for (int x = 170; x < 210; x++)
            for (int c = 0; c < 3; c++) rgb[(static_cast<size_t>(y) * s.width + x) * 3 + c] = 255;
    picture p{s.width, s.height, 3, std::vector<double>(rgb.begin(), rgb.end())};
    const std::string bytes = dir + "/bytes.ppm", wide = dir + "/wide.png";
    write_file(bytes, pnm_bytes(p, 255));
    for (double& v : p.samples) v *= 257;
    ASSERT_TRUE(write_png_file(wide, p, 16, false));
    const std::vector<std::string> geometry = {"--cm", "200",    "--b0",
                                               "-3",   "--disk", "200.4,160.2,120,112"};
    const std::vector<std::vector<std::string>> cases = {
        {"--sun", "260,20", "--photometry", "none"},
        {"--sun", "260,20", "--beta", "0.5", "--projection", "south"},
        {"--sun", "80,20", "--photometry", "none"},  // lit on the other side: refused
        {"--sun", "80,20", "--photometry", "none", "--no-orientation-check"},
        {"--gpp", "0.5"},
    };
    // The frame's name put out of the lines, and the run id (of the file's
    // bytes) out of the record.
    const auto named = [](std::string text, const std::string& frame) {
        for (size_t at; (at = text.find(frame)) != std::string::npos;)
            text.replace(at, frame.size(), "FRAME");
        const size_t id = text.find("\"run_id\"");
        return id == std::string::npos ? text : text.substr(0, id);
    };
    const std::string map = dir + "/map.ppm";
    for (const std::vector<std::string>& c : cases) {
        std::string label;
        for (const std::string& a : c) label += a + " ";
        run_result r[2];
        std::string record[2];
        map_image m[2];
        const std::string frames[2] = {bytes, wide};
        for (int k = 0; k < 2; k++) {
            std::vector<std::string> args = geometry;
            args.insert(args.end(), c.begin(), c.end());
            args.insert(args.end(), {frames[k], map});
            r[k] = map_run(args);
            if (r[k].status != 0) continue;
            record[k] = named(read_file(map + ".json"), frames[k]);
            ASSERT_TRUE(read_map(map, m[k])) << label;
        }
        EXPECT_EQ(r[0].status, r[1].status) << label;
        EXPECT_EQ(named(r[0].err, bytes), named(r[1].err, wide)) << label;
        EXPECT_EQ(r[0].out, r[1].out) << label;
        EXPECT_EQ(record[0], record[1]) << label;
        EXPECT_TRUE(m[0].rgb == m[1].rgb) << label;
        if (c[1] == "260,20") {
            EXPECT_NE(r[0].err.find("overexposed"), std::string::npos) << label << r[0].err;
        }
        if (c.size() == 4 && c[1] == "80,20") {
            EXPECT_EQ(r[0].status, 1) << "the lit side is checked";
        }
    }
}

}  // namespace
