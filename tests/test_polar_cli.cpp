// velmora_phase_polar end to end: the built program on small files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "angles.h"
#include "expect_run.h"
#include "fixtures.h"
#include "messages.h"
#include "reference.h"
#include "run_program.h"

namespace
{

const std::string usage =
    "\n"
    "Velmora_Phase_Polar 1.2   Polar maps of planets from telescope images\n"
    "                          Velmora developers\n"
    "\n"
    "Syntax: " VELMORA_POLAR_BIN
    " <IMGFILE> <MAPFILE> <CM> <B0> <XLN> <YLN> <XLS> <YLS> <ITHR> <N/S> <MIN_BETA> <DELTA> "
    "<GPP> <BETA>\n"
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
    "   N/S     : Compute map of northern ('N' or 'n') or southern ('S' or 's') polar region\n"
    "   MIN_BETA: limit of latitude range\n"
    "   DELTA   : Angular range on disk to be mapped\n"
    "   GPP     : Scale (degrees per pixel) of the map\n"
    "   BETA    : Limb darkening coefficient (approx. 0...2)\n"
    "\n";

// A disk of radius 40 around (60, 50) on a 120 x 100 image, coloured so that
// the map shows where it sampled.
struct scene {
    std::string dir, img, map;
};

scene make_scene()
{
    scene s;
    s.dir = make_temp_dir();
    s.img = s.dir + "/disk.ppm";
    s.map = s.dir + "/map.ppm";
    write_file(s.img, ppm_bytes(120, 100, coloured_disk_raster()));
    return s;
}

std::vector<std::string> args(const std::string& img, const std::string& map,
                              const std::vector<std::string>& numbers)
{
    std::vector<std::string> a = {img, map};
    a.insert(a.end(), numbers.begin(), numbers.end());
    return a;
}

// CM B0 XLN YLN XLS YLS ITHR N/S MIN_BETA DELTA GPP BETA: the points on the
// polar axis, their midpoint 5 pixels north of the disk centre.
const std::vector<std::string> good = {"120", "-20", "60", "5",  "60",  "85",
                                       "30",  "N",   "60", "80", "0.5", "0.8"};
enum { CM, B0, XLN, YLN, XLS, YLS, ITHR, NS, MIN_BETA, DELTA, GPP, BETA };

std::vector<std::string> with(std::vector<std::string> numbers, size_t index, std::string value)
{
    numbers[index] = std::move(value);
    return numbers;
}

std::string map_header(int side)
{
    return "P6\n# map image created by Velmora\n" + std::to_string(side) + " " +
           std::to_string(side) + "\n255\n";
}

// The map's raster after its header; empty when the file is not a square
// map of the given side.
std::string map_raster(const std::string& path, int side)
{
    const std::string bytes = read_file(path);
    const std::string header = map_header(side);
    if (bytes.size() != header.size() + static_cast<size_t>(side) * side * 3) return {};
    if (bytes.compare(0, header.size(), header) != 0) return {};
    return bytes.substr(header.size());
}

struct colour {
    int r, g, b;
    bool operator==(const colour&) const = default;
};

colour pixel(const std::string& raster, int side, int row, int col)
{
    const size_t i = (static_cast<size_t>(row) * side + col) * 3;
    return {static_cast<unsigned char>(raster[i]), static_cast<unsigned char>(raster[i + 1]),
            static_cast<unsigned char>(raster[i + 2])};
}

std::ostream& operator<<(std::ostream& os, const colour& c)
{
    return os << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

const colour green = {0, 255, 0};

}  // namespace

TEST(PolarCli, PrintsTheUsageTextForAWrongArgumentCount)
{
    for (size_t n : {0, 12, 13, 15}) {
        const run_result r = run_program(VELMORA_POLAR_BIN, std::vector<std::string>(n, "1"));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, usage) << n;
        EXPECT_EQ(r.out, "");
    }
}

TEST(PolarCli, ChecksParametersInOrderWithTheirOwnMessages)
{
    const scene s = make_scene();
    using namespace expected;
    const std::string ns = "N/S flag is invalid (must be N, n, S or s).\n";
    const std::string min_beta = "Parameter MIN_BETA is invalid (must be in range 0...90).\n";
    struct {
        std::vector<std::string> numbers;
        std::string err;
    } cases[] = {
        {with(good, CM, "-0.5"), cm},
        {with(good, CM, "360.5"), cm},
        {with(good, B0, "90.001"), b0},
        {with(good, B0, "-91"), b0},
        {with(good, ITHR, "255.5"), ithr},
        {with(good, ITHR, "-1"), ithr},
        {with(good, NS, "x"), ns},
        {with(good, NS, ""), ns},
        {with(good, NS, " N"), ns},
        {with(good, NS, "E"), ns},
        // A flag, not a number: digits are just a wrong letter.
        {with(good, NS, "1"), ns},
        {with(good, MIN_BETA, "-0.1"), min_beta},
        {with(good, MIN_BETA, "90.5"), min_beta},
        {with(good, DELTA, "90.5"), delta},
        {with(good, DELTA, "-0.1"), delta},
        {with(good, GPP, "0.00005"), gpp},
        {with(good, GPP, "0"), gpp},
        {with(good, BETA, "-0.1"), beta},
        // The first failing check in the order CM, B0, ITHR, N/S, MIN_BETA,
        // DELTA, GPP, BETA.
        {with(with(good, CM, "400"), B0, "100"), cm},
        {with(with(good, B0, "100"), ITHR, "300"), b0},
        {with(with(good, ITHR, "300"), NS, "x"), ithr},
        {with(with(good, NS, "x"), MIN_BETA, "100"), ns},
        {with(with(good, MIN_BETA, "100"), DELTA, "100"), min_beta},
        {with(with(good, DELTA, "100"), GPP, "0"), delta},
        {with(with(good, GPP, "0"), BETA, "-1"), gpp},
        {with(good, MIN_BETA, "abc"), "Parameter <MIN_BETA> is not a number.\n"},
        {with(good, MIN_BETA, ""), "Parameter <MIN_BETA> is not a number.\n"},
        {with(good, XLN, "1,5"), "Parameter <XLN> is not a number.\n"},
        {with(good, BETA, "inf"), "Parameter <BETA> is not a number.\n"},
        // Every number is read before any check, in command-line order; the
        // flag is never read as one.
        {with(with(with(good, CM, "400"), NS, "x"), YLS, "y"),
         "Parameter <YLS> is not a number.\n"},
        {with(with(good, NS, "x"), GPP, "z"), "Parameter <GPP> is not a number.\n"},
    };
    for (const auto& c : cases) {
        const run_result r = run_program(VELMORA_POLAR_BIN, args(s.img, s.map, c.numbers));
        expect_rejected(r, c.err, s.map);
    }
}

TEST(PolarCli, AcceptsTheBoundaryValues)
{
    const scene s = make_scene();
    const std::vector<std::vector<std::string>> cases = {
        with(good, CM, "0"),    with(good, CM, "360"),   with(good, B0, "-90"),
        with(good, B0, "90"),   with(good, DELTA, "90"), with(good, DELTA, "0"),
        with(good, BETA, "0"),  with(good, ITHR, "0"),   with(good, MIN_BETA, "0"),
        with(good, GPP, " 2 "),
    };
    for (const auto& c : cases) {
        const run_result r = run_program(VELMORA_POLAR_BIN, args(s.img, s.map, c));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
}

TEST(PolarCli, TakesTheHemisphereFromTheFirstLetterOfTheFlag)
{
    const scene s = make_scene();
    auto map_for = [&](const std::string& flag) {
        const run_result r =
            run_program(VELMORA_POLAR_BIN, args(s.img, s.map, with(good, NS, flag)));
        EXPECT_EQ(r.status, 0) << flag << ": " << r.err;
        return map_raster(s.map, 120);
    };
    const std::string north = map_for("N");
    const std::string south = map_for("S");
    ASSERT_FALSE(north.empty());
    ASSERT_FALSE(south.empty());
    EXPECT_NE(north, south);
    EXPECT_EQ(map_for("n"), north);
    EXPECT_EQ(map_for("north"), north);
    EXPECT_EQ(map_for("nan"), north);  // a flag, never read as a number
    EXPECT_EQ(map_for("s"), south);
    EXPECT_EQ(map_for("Sud"), south);
}

TEST(PolarRun, PrintsSixLinesAndWritesASquareMap)
{
    const scene s = make_scene();
    const run_result r = run_program(VELMORA_POLAR_BIN, args(s.img, s.map, good));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // The walks stop 0.2 pixel above row 11 and 0.2 below row 89, where the
    // samples are 0.3 of the disk's colours and no longer brighter than 30.
    EXPECT_EQ(r.out,
              "width = 120   height = 100\n"
              "Centroid of planet disk: x =  60.0   y =  45.0\n"
              "Position angle:  0.0 degrees\n"
              "Polar radius of planet disk in pixels: rp = 39.8\n"
              "Refined centroid of planet disk: x =  60.0   y =  50.0\n"
              "Map written to PPM image file " +
                  s.map + "\n");
    const std::string raster = map_raster(s.map, 120);
    ASSERT_FALSE(raster.empty());
    size_t lit = 0;
    for (int i = 0; i < 120; i++)
        for (int j = 0; j < 120; j++) lit += !(pixel(raster, 120, i, j) == colour{0, 0, 0});
    EXPECT_GT(lit, 5000u);
}

// The fixture lit only east of x = 85: the midpoint of the limb points is
// dark, so they are taken as the poles. The map is the one the formulas give
// for that centre and half their distance, the kept sample being the one
// taken at the midpoint.
TEST(PolarRun, MapsACrescentFromTheGivenPoles)
{
    const scene s = make_scene();
    std::vector<unsigned char> raster = coloured_disk_raster();
    for (int y = 0; y < 100; y++)
        for (int x = 0; x <= 85; x++)
            for (int c = 0; c < 3; c++) raster[(static_cast<size_t>(y) * 120 + x) * 3 + c] = 0;
    write_file(s.img, ppm_bytes(120, 100, raster));
    // The whole hemisphere, 180 x 180 pixels.
    const run_result r = run_program(VELMORA_POLAR_BIN,
                                     args(s.img, s.map, with(with(good, MIN_BETA, "0"), GPP, "1")));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "width = 120   height = 100\n"
              "Centroid of planet disk: x =  60.0   y =  45.0\n"
              "Position angle:  0.0 degrees\n"
              "Phase is lower than 50 percent.\n"
              "Polar radius of planet disk in pixels: rp = 40.0\n"
              "Map written to PPM image file " +
                  s.map + "\n");

    const rgb_image img = store_from_raster(120, 100, raster);
    unsigned char rgb[3] = {0, 0, 0};
    bilin_intp(img, 60, 45, rgb);
    const polar_view v = {.nflag = 1,
                          .cm = 120,
                          .b0 = -20 * deg_to_rad,
                          .delta = 80 * deg_to_rad,
                          .gpp = 1,
                          .beta = 0.8,
                          .xq = 60,
                          .yq = 45,
                          .posangle = 0,
                          .rp = 40};
    rgb_image map = make_rgb_image(180, 180);
    reference_polar(v, img, map, rgb);
    const std::string expected(reinterpret_cast<const char*>(rgb_raster(map)), 180 * 180 * 3);
    size_t lit = 0;
    for (int i = 0; i < 180; i++)
        for (int j = 0; j < 180; j++) lit += !(pixel(expected, 180, i, j) == colour{0, 0, 0});
    EXPECT_GT(lit, 1000u);  // the crescent shows on the map
    EXPECT_EQ(map_raster(s.map, 180), expected);
}

TEST(PolarRun, MakesASquareMapFromTheLatitudeRange)
{
    const scene s = make_scene();
    struct {
        std::string min_beta, gpp;
        int side;
    } cases[] = {
        {"60", "0.25", 240}, {"0", "1", 180},    {"60", "0.5", 120},
        {"88", "1", 4},      {"89.9", "0.1", 2},
    };
    for (const auto& c : cases) {
        const run_result r =
            run_program(VELMORA_POLAR_BIN,
                        args(s.img, s.map, with(with(good, MIN_BETA, c.min_beta), GPP, c.gpp)));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(map_raster(s.map, c.side).empty()) << c.side;
    }
    // No latitude range left: no map.
    std::filesystem::remove(s.map);
    for (const auto& [min_beta, gpp] : {std::pair{"90", "1"}, std::pair{"60", "61"}}) {
        const run_result r = run_program(
            VELMORA_POLAR_BIN, args(s.img, s.map, with(with(good, MIN_BETA, min_beta), GPP, gpp)));
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Memory allocation failed.\n");
        EXPECT_EQ(r.out, "width = 120   height = 100\n");
        EXPECT_FALSE(file_exists(s.map));
    }
}

TEST(PolarRun, MarksThePoleWithAGreenCross)
{
    const scene s = make_scene();
    struct {
        std::string min_beta, gpp;
        int side;
    } sizes[] = {
        {"88", "1", 4},
        {"60", "0.5", 120},
        {"0", "1", 180},
    };
    for (const std::string ns : {"N", "S"}) {
        for (const auto& c : sizes) {
            // With no angular range nothing is mapped: the cross alone.
            const run_result r = run_program(
                VELMORA_POLAR_BIN,
                args(s.img, s.map,
                     with(with(with(with(good, NS, ns), MIN_BETA, c.min_beta), GPP, c.gpp), DELTA,
                          "0")));
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string raster = map_raster(s.map, c.side);
            ASSERT_FALSE(raster.empty()) << c.side;
            const int m = c.side / 2;
            for (int i = 0; i < c.side; i++) {
                for (int j = 0; j < c.side; j++) {
                    const bool cross =
                        (i == m && std::abs(j - m) <= 1) || (j == m && std::abs(i - m) <= 1);
                    EXPECT_EQ(pixel(raster, c.side, i, j), (cross ? green : colour{0, 0, 0}))
                        << ns << " side " << c.side << " at row " << i << " column " << j;
                }
            }
            // On a mapped region the cross stays.
            ASSERT_EQ(
                run_program(VELMORA_POLAR_BIN,
                            args(s.img, s.map,
                                 with(with(with(good, NS, ns), MIN_BETA, c.min_beta), GPP, c.gpp)))
                    .status,
                0);
            const std::string mapped = map_raster(s.map, c.side);
            ASSERT_FALSE(mapped.empty());
            for (const auto& [di, dj] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                EXPECT_EQ(pixel(mapped, c.side, m + di, m + dj), green) << ns << " side " << c.side;
        }
    }
    // Too small for the cross: a 2 x 2 map, its pixels mapped near the pole.
    const run_result r = run_program(
        VELMORA_POLAR_BIN, args(s.img, s.map, with(with(good, MIN_BETA, "89.9"), GPP, "0.1")));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string raster = map_raster(s.map, 2);
    ASSERT_FALSE(raster.empty());
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            EXPECT_NE(pixel(raster, 2, i, j), green);
            EXPECT_NE(pixel(raster, 2, i, j), (colour{0, 0, 0}));
        }
}

// A disk seen pole-on (B0 -90 shows the north pole at its centre, +90 the
// south pole), each quarter of it in its own colour: the map shows which
// quarter each direction from the pole came from.
TEST(PolarRun, OrientsLongitudesAroundThePole)
{
    const std::string dir = make_temp_dir();
    const std::string img = dir + "/quarters.ppm", map = dir + "/map.ppm";
    const colour below = {200, 60, 60}, left = {60, 60, 200}, above = {200, 200, 60},
                 right = {60, 200, 200};
    write_file(
        img, ppm_bytes(120, 100, make_raster(120, 100, [&](int x, int y, int c) -> unsigned char {
                           const int dx = x - 60, dy = y - 50;
                           if (dx * dx + dy * dy >= 40 * 40) return 0;
                           const colour q = std::abs(dx) > std::abs(dy) ? (dx > 0 ? right : left)
                                                                        : (dy > 0 ? below : above);
                           return static_cast<unsigned char>(c == 0 ? q.r : c == 1 ? q.g : q.b);
                       })));
    // Pole-on, the central meridian runs from the pole towards the bottom of
    // the image and longitudes grow westward, to the left of it.
    // Northern map: longitude 0 right of the pole, 90 below, 180 left, 270
    // above; southern map: 0 right, 90 above, 180 left, 270 below.
    struct {
        std::string ns, b0, cm;
        colour map_right, map_below, map_left, map_above;
    } cases[] = {
        {"N", "-90", "0", below, left, above, right},
        {"N", "-90", "90", right, below, left, above},
        {"N", "-90", "180", above, right, below, left},
        {"S", "90", "0", above, right, below, left},
        {"S", "90", "90", right, below, left, above},
    };
    for (const auto& c : cases) {
        // MIN_BETA 0 and GPP 1: a 180 x 180 map, the pole at (90, 90); 30
        // pixels out is latitude 60, half the radius out on the disk.
        const run_result r = run_program(
            VELMORA_POLAR_BIN,
            args(img, map, {c.cm, c.b0, "60", "10", "60", "90", "30", c.ns, "0", "90", "1", "0"}));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string raster = map_raster(map, 180);
        ASSERT_FALSE(raster.empty());
        const std::string where = c.ns + " CM " + c.cm;
        EXPECT_EQ(pixel(raster, 180, 90, 120), c.map_right) << where;
        EXPECT_EQ(pixel(raster, 180, 120, 90), c.map_below) << where;
        EXPECT_EQ(pixel(raster, 180, 90, 60), c.map_left) << where;
        EXPECT_EQ(pixel(raster, 180, 60, 90), c.map_above) << where;
    }
}

TEST(PolarRun, ReportsEachFailureOnceAndWritesNothing)
{
    const scene s = make_scene();
    const std::string cut = s.dir + "/cut.ppm";
    write_file(cut, ppm_bytes(120, 100, disk_raster(120, 100, 60, 70, 50, 200)));
    const std::string width_line = "width = 120   height = 100\n";
    struct {
        std::string img;
        std::vector<std::string> numbers;
        std::string err, out;
    } cases[] = {
        {s.dir + "/missing.ppm", good, "Cannot open input image file " + s.dir + "/missing.ppm.\n",
         ""},
        {s.img, with(with(good, XLS, "60"), YLS, "5"), "Invalid limb points.\n", width_line},
        {cut, with(with(good, YLN, "20"), YLS, "99"),
         "Limb of the planet disk could not be detected.\n",
         width_line +
             "Centroid of planet disk: x =  60.0   y =  59.5\nPosition angle:  0.0 degrees\n"},
        {s.img, with(good, GPP, "0.0001"), "Memory allocation failed.\n", width_line},
    };
    for (const auto& c : cases) {
        const run_result r = run_program(VELMORA_POLAR_BIN, args(c.img, s.map, c.numbers));
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, c.out) << c.err;
        EXPECT_FALSE(file_exists(s.map)) << c.err;
    }
    const run_result r = run_program(VELMORA_POLAR_BIN, args(s.img, "/dev/full", good));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot write map file /dev/full.\n");
}
