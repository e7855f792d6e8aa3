// velmora_phase end to end: the built program on small files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "expect_run.h"
#include "fixtures.h"
#include "messages.h"
#include "run_program.h"

namespace
{

const std::string usage =
    "\n"
    "Velmora_Phase 1.3   Equatorial maps of planets from images of a phase\n"
    "                    Velmora developers\n"
    "\n"
    "Syntax: " VELMORA_PHASE_BIN
    " <IMGFILE> <MAPFILE> <CM> <B0> <XLN> <YLN> <XLS> <YLS> <ITHR> <DELTA> <GPP> <BETA>\n"
    "\n"
    "Command line parameters:\n"
    "   IMGFILE : Name of input image (PPM format)\n"
    "   MAPFILE : Name of output map image (PPM format)\n"
    "   CM      : Central meridian (degrees)\n"
    "   B0      : Inclination of planet's equator against line of sight (degrees)\n"
    "   XLN     : Image X coordinate of northern limb of planet disk\n"
    "   YLN     : Image Y coordinate of northern limb of planet disk\n"
    "   XLS     : Image X coordinate of southern limb of planet disk\n"
    "   YLS     : Image Y coordinate of southern limb of planet disk\n"
    "   ITHR    : Intensity threshold to separate planet from background\n"
    "   DELTA   : Angular range on disk to be mapped\n"
    "   GPP     : Scale (degrees per pixel) of the map\n"
    "   BETA    : Limb darkening coefficient (approx. 0...2)\n"
    "\n";

// Disks of radius 40 around (60, 50) on a 120 x 100 image, coloured so that
// the map shows where it sampled: a fully lit one, and a crescent lit only
// more than 15 pixels right of the centre.
struct scene {
    std::string dir, img, crescent, map;
};

unsigned char disk_colour(int x, int y, int c, double lit_from_dx)
{
    const double dx = x - 60, dy = y - 50;
    if (dx * dx + dy * dy >= 40 * 40 || dx <= lit_from_dx) return 0;
    return static_cast<unsigned char>(c == 0 ? 60 + x : c == 1 ? 60 + y : 120);
}

scene make_scene()
{
    scene s;
    s.dir = make_temp_dir();
    s.img = s.dir + "/disk.ppm";
    s.crescent = s.dir + "/crescent.ppm";
    s.map = s.dir + "/map.ppm";
    write_file(s.img, ppm_bytes(120, 100, make_raster(120, 100, [](int x, int y, int c) {
                                    return disk_colour(x, y, c, -100);
                                })));
    write_file(s.crescent, ppm_bytes(120, 100, make_raster(120, 100, [](int x, int y, int c) {
                                         return disk_colour(x, y, c, 15);
                                     })));
    return s;
}

std::vector<std::string> args(const std::string& img, const std::string& map,
                              const std::vector<std::string>& numbers)
{
    std::vector<std::string> a = {img, map};
    a.insert(a.end(), numbers.begin(), numbers.end());
    return a;
}

// CM B0 XLN YLN XLS YLS ITHR DELTA GPP BETA. The points lie on the polar
// axis of the disk, the midpoint 5 pixels north of its centre.
const std::vector<std::string> good = {"120", "-5", "60", "5", "60", "85", "30", "80", "1", "0.8"};

std::vector<std::string> with(std::vector<std::string> numbers, size_t index, std::string value)
{
    numbers[index] = std::move(value);
    return numbers;
}

std::vector<std::string> with_points(std::vector<std::string> numbers, const std::string& xln,
                                     const std::string& yln, const std::string& xls,
                                     const std::string& yls)
{
    numbers[2] = xln;
    numbers[3] = yln;
    numbers[4] = xls;
    numbers[5] = yls;
    return numbers;
}

const std::string map_header = "P6\n# map image created by Velmora\n360 180\n255\n";

size_t lit_map_pixels(const std::string& map)
{
    size_t n = 0;
    for (size_t i = map_header.size(); i + 2 < map.size(); i += 3)
        if (map[i] != 0 || map[i + 1] != 0 || map[i + 2] != 0) n++;
    return n;
}

}  // namespace

TEST(PhaseCli, PrintsTheUsageTextForAWrongArgumentCount)
{
    for (size_t n : {0, 11, 13}) {
        const run_result r = run_program(VELMORA_PHASE_BIN, std::vector<std::string>(n, "1"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, usage) << n;
        EXPECT_EQ(r.out, "");
    }
}

TEST(PhaseCli, ChecksParametersInOrderWithTheirOwnMessages)
{
    const scene s = make_scene();
    using namespace expected;
    struct {
        std::vector<std::string> numbers;
        std::string err;
    } cases[] = {
        {with(good, 0, "-0.5"), cm},
        {with(good, 0, "360.5"), cm},
        {with(good, 1, "90.001"), b0},
        {with(good, 1, "-91"), b0},
        {with(good, 6, "255.5"), ithr},
        {with(good, 6, "-1"), ithr},
        {with(good, 7, "90.5"), delta},
        {with(good, 7, "-0.1"), delta},
        {with(good, 8, "0.00005"), gpp},
        {with(good, 8, "0"), gpp},
        {with(good, 9, "-0.1"), beta},
        // The first failing check in the order CM, B0, ITHR, DELTA, GPP, BETA.
        {with(with(good, 0, "400"), 1, "100"), cm},
        {with(with(good, 1, "100"), 6, "300"), b0},
        {with(with(good, 6, "300"), 7, "100"), ithr},
        {with(with(good, 7, "100"), 8, "0"), delta},
        {with(with(good, 8, "0"), 9, "-1"), gpp},
        {with(good, 0, "abc"), "Parameter <CM> is not a number.\n"},
        {with(good, 2, "1,5"), "Parameter <XLN> is not a number.\n"},
        {with(good, 3, ""), "Parameter <YLN> is not a number.\n"},
        {with(good, 4, "0x10"), "Parameter <XLS> is not a number.\n"},
        {with(good, 5, "85 px"), "Parameter <YLS> is not a number.\n"},
        {with(good, 6, "nan"), "Parameter <ITHR> is not a number.\n"},
        {with(good, 9, "inf"), "Parameter <BETA> is not a number.\n"},
        // Every number is read before any range is checked, in command-line order.
        {with(with(with(good, 0, "400"), 5, "y"), 8, "z"), "Parameter <YLS> is not a number.\n"},
    };
    for (const auto& c : cases) {
        const run_result r = run_program(VELMORA_PHASE_BIN, args(s.img, s.map, c.numbers));
        expect_rejected(r, c.err, s.map);
    }
}

TEST(PhaseCli, AcceptsTheBoundaryValues)
{
    const scene s = make_scene();
    const std::vector<std::vector<std::string>> cases = {
        with(good, 0, "0"),  with(good, 0, "360"), with(good, 1, "-90"),
        with(good, 1, "90"), with(good, 7, "90"),  with(good, 7, "0"),
        with(good, 9, "0"),  with(good, 6, "0"),   with(good, 8, " 2 "),
    };
    for (const auto& c : cases) {
        const run_result r = run_program(VELMORA_PHASE_BIN, args(s.img, s.map, c));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
}

TEST(PhaseRun, GibbousDiskIsMeasuredAlongItsPolarAxis)
{
    const scene s = make_scene();
    const run_result r = run_program(VELMORA_PHASE_BIN, args(s.img, s.map, good));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The walks stop at the first sample of mean 30 or less: 0.2 pixel above
    // row 11 and 0.2 below row 89 (the samples there are 0.3 of the disk's
    // colours, (120, 71, 120) and (120, 149, 120)).
    EXPECT_EQ(r.out,
              "width = 120   height = 100\n"
              "Centroid of planet disk: x =  60.0   y =  45.0\n"
              "Position angle:  0.0 degrees\n"
              "Phase is larger than 50 percent.\n"
              "Refined centroid of planet disk: x =  60.0   y =  50.0\n"
              "Polar radius of planet disk in pixels: rp = 39.8\n"
              "Map written to PPM image file " +
                  s.map + "\n");
    const std::string map = read_file(s.map);
    ASSERT_EQ(map.size(), map_header.size() + 360 * 180 * 3);
    EXPECT_EQ(map.substr(0, map_header.size()), map_header);
    EXPECT_GT(lit_map_pixels(map), 5000u);
}

TEST(PhaseRun, DarkCentreTakesTheGivenPointsAsThePoles)
{
    const scene s = make_scene();
    const std::string bright = s.dir + "/bright.ppm";
    write_file(bright, ppm_bytes(120, 100, std::vector<unsigned char>(120 * 100 * 3, 200)));
    struct {
        std::string img;
        std::vector<std::string> numbers;
        std::string centroid, angle, rp;
    } cases[] = {
        {s.crescent, with_points(good, "60", "10", "60", "90"), "x =  60.0   y =  50.0", " 0.0",
         "40.0"},
        {s.crescent, with_points(good, "50", "10", "70", "90"), "x =  60.0   y =  50.0", "14.0",
         "41.2"},
        // Never bright enough at 255, however bright the centre.
        {s.img, with_points(with(good, 6, "255"), "60", "10", "60", "90"), "x =  60.0   y =  50.0",
         " 0.0", "40.0"},
        // A midpoint outside the image, or on its border where the sampler
        // can't reach, counts as dark.
        {s.img, with_points(good, "200", "10", "200", "90"), "x = 200.0   y =  50.0", " 0.0",
         "40.0"},
        {s.img, with_points(good, "60", "-30", "60", "-10"), "x =  60.0   y = -20.0", " 0.0",
         "10.0"},
        {bright, with_points(good, "0", "20", "0", "80"), "x =   0.0   y =  50.0", " 0.0", "30.0"},
    };
    for (const auto& c : cases) {
        const run_result r = run_program(VELMORA_PHASE_BIN, args(c.img, s.map, c.numbers));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out,
                  "width = 120   height = 100\n"
                  "Centroid of planet disk: " +
                      c.centroid +
                      "\n"
                      "Position angle: " +
                      c.angle +
                      " degrees\n"
                      "Phase is lower than 50 percent.\n"
                      "Polar radius of planet disk in pixels: rp = " +
                      c.rp +
                      "\n"
                      "Map written to PPM image file " +
                      s.map + "\n");
    }
    // The crescent is mapped from where it is lit.
    ASSERT_EQ(run_program(VELMORA_PHASE_BIN, args(s.crescent, s.map, good)).status, 0);
    EXPECT_GT(lit_map_pixels(read_file(s.map)), 1000u);
}

TEST(PhaseRun, PrintsThePositionAngleOfThePolarAxis)
{
    const scene s = make_scene();
    struct {
        std::vector<std::string> numbers;
        std::string angle;
    } cases[] = {
        {with_points(good, "60", "10", "60", "90"), " 0.0"},
        {with_points(good, "60", "90", "60", "10"), " 0.0"},  // never "-0.0"
        {with_points(good, "50", "10", "70", "90"), "14.0"},
        {with_points(good, "70", "10", "50", "90"), "-14.0"},
        {with_points(good, "70", "90", "50", "10"), "14.0"},
        {with_points(good, "20", "50", "100", "50"), "90.0"},
        {with_points(good, "100", "50", "20", "50"), "-90.0"},
    };
    for (const auto& c : cases) {
        const run_result r = run_program(VELMORA_PHASE_BIN, args(s.img, s.map, c.numbers));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("\nPosition angle: " + c.angle + " degrees\n"), std::string::npos)
            << c.angle << "\n"
            << r.out;
    }
}

TEST(PhaseRun, GivesTheSameMapForLimbPointsInEitherOrder)
{
    const scene s = make_scene();
    for (const std::string& img : {s.img, s.crescent}) {
        const run_result a = run_program(
            VELMORA_PHASE_BIN, args(img, s.map, with_points(good, "56", "12", "63", "87")));
        ASSERT_EQ(a.status, 0) << a.err;
        const std::string first = read_file(s.map);
        EXPECT_GT(lit_map_pixels(first), 1000u);
        const run_result b = run_program(
            VELMORA_PHASE_BIN, args(img, s.map, with_points(good, "63", "87", "56", "12")));
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(read_file(s.map), first) << img;
    }
}

TEST(PhaseRun, MapsALitDiskOfRadius600)
{
    const std::string dir = make_temp_dir();
    const std::string img = dir + "/big.ppm", map = dir + "/map.ppm";
    write_file(img, ppm_bytes(1300, 1300, disk_raster(1300, 1300, 650, 650, 600, 200)));
    const run_result r =
        run_program(VELMORA_PHASE_BIN,
                    args(img, map, {"180", "0", "650", "50", "650", "1250", "30", "80", "2", "0"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out,
              "width = 1300   height = 1300\n"
              "Centroid of planet disk: x = 650.0   y = 650.0\n"
              "Position angle:  0.0 degrees\n"
              "Phase is larger than 50 percent.\n"
              "Refined centroid of planet disk: x = 650.0   y = 650.0\n"
              "Polar radius of planet disk in pixels: rp = 599.9\n"
              "Map written to PPM image file " +
                  map + "\n");
    // With no limb darkening the uniform disk maps to its own level.
    const std::string bytes = read_file(map);
    const std::string header = "P6\n# map image created by Velmora\n180 90\n255\n";
    ASSERT_EQ(bytes.size(), header.size() + 180 * 90 * 3);
    EXPECT_EQ(static_cast<unsigned char>(bytes[header.size() + (45 * 180 + 90) * 3]), 200);
}

TEST(PhaseRun, ReportsEachFailureOnceAndWritesNothing)
{
    const scene s = make_scene();
    const std::string bright = s.dir + "/bright.ppm";
    write_file(bright, ppm_bytes(120, 100, std::vector<unsigned char>(120 * 100 * 3, 200)));
    // Cut by the bottom border on the polar axis: the southward walk runs off.
    const std::string cut = s.dir + "/cut.ppm";
    write_file(cut, ppm_bytes(120, 100, disk_raster(120, 100, 60, 70, 50, 200)));
    const std::string text = s.dir + "/text.ppm";
    write_file(text, "hello\n");
    const std::string truncated = s.dir + "/truncated.ppm";
    write_file(truncated, "P6\n120 100\n255\n" + std::string(100, 'x'));
    const std::string width_line = "width = 120   height = 100\n";
    const std::string limb = "Limb of the planet disk could not be detected.\n";
    struct {
        std::string img;
        std::vector<std::string> numbers;
        std::string err, out;
    } cases[] = {
        {s.dir + "/missing.ppm", good, "Cannot open input image file " + s.dir + "/missing.ppm.\n",
         ""},
        {s.dir, good, "Cannot open input image file " + s.dir + ".\n", ""},
        {text, good, "Input image file " + text + " is not a binary PPM or PGM image.\n", ""},
        {truncated, good, "Input image file " + truncated + " is truncated.\n", width_line},
        // Equal points are rejected before the centroid line.
        {s.img, with_points(good, "60", "50", "60", "50"), "Invalid limb points.\n", width_line},
        {s.crescent, with_points(good, "7", "9", "7", "9"), "Invalid limb points.\n", width_line},
        {cut, with_points(good, "60", "20", "60", "99"), limb,
         width_line + "Centroid of planet disk: x =  60.0   y =  59.5\n"
                      "Position angle:  0.0 degrees\n"
                      "Phase is larger than 50 percent.\n"},
        // Lit to the border everywhere: the first (northward) walk runs off.
        {bright, with_points(good, "1", "20", "1", "80"), limb,
         width_line + "Centroid of planet disk: x =   1.0   y =  50.0\n"
                      "Position angle:  0.0 degrees\n"
                      "Phase is larger than 50 percent.\n"},
        {s.img, with(good, 8, "400"), "Memory allocation failed.\n", width_line},
        {s.img, with(good, 8, "0.0001"), "Memory allocation failed.\n", width_line},
    };
    for (const auto& c : cases) {
        const run_result r = run_program(VELMORA_PHASE_BIN, args(c.img, s.map, c.numbers));
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out) << c.err;
        EXPECT_FALSE(file_exists(s.map)) << c.err;
    }
}

TEST(PhaseRun, ReportsAMapFileThatCannotBeWritten)
{
    const scene s = make_scene();
    struct {
        std::string map, err;
    } cases[] = {
        {s.dir + "/no/such/folder/map.ppm",
         "Cannot open file " + s.dir + "/no/such/folder/map.ppm for writing.\n"},
        {s.dir, "Cannot open file " + s.dir + " for writing.\n"},
        {"/dev/full", "Cannot write map file /dev/full.\n"},
    };
    for (const auto& c : cases) {
        const run_result r = run_program(VELMORA_PHASE_BIN, args(s.img, c.map, good));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out.find("Map written"), std::string::npos);
    }
    EXPECT_TRUE(file_exists("/dev/full"));
}
