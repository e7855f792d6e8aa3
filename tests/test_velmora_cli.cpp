// velmora end to end: the built program on small files.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli.h"
#include "disk_geometry.h"
#include "expect_run.h"
#include "fixtures.h"
#include "messages.h"
#include "reference.h"
#include "run_program.h"
#include "segment.h"

namespace
{

const std::string usage =
    "\n"
    "Velmora 1.2   Equatorial maps of planets from telescope images\n"
    "              Velmora developers\n"
    "\n"
    "Syntax: " VELMORA_BIN
    " <IMGFILE> <MAPFILE> <CM> <B0> <XLO> <YLO> <XLW> <YLW> <ITHR> <DELTA> <GPP> <BETA>\n"
    "\n"
    "Command line parameters:\n"
    "   IMGFILE: Name of input image (PPM format)\n"
    "   MAPFILE: Name of output map image (PPM format)\n"
    "   CM     : Central meridian (degrees)\n"
    "   B0     : Inclination of planet's equator against line of sight (degrees)\n"
    "   XLO    : Image X coordinate of eastern (right) limb\n"
    "   YLO    : Image Y coordinate of eastern (right) limb\n"
    "   XLW    : Image X coordinate of western (left) limb\n"
    "   YLW    : Image Y coordinate of western (left) limb\n"
    "   ITHR   : Intensity threshold to separate planet from background\n"
    "   DELTA  : Angular range on disk to be mapped\n"
    "   GPP    : Scale (degrees per pixel) of the map\n"
    "   BETA   : Limb darkening coefficient (approx. 0...2)\n"
    "\n";

// A disk of radius 40 around (60, 50) on a 120 x 100 image, with a colour
// that varies over the disk so that the map shows where it sampled.
struct scene {
    std::string dir, img, map;
};

scene make_scene()
{
    scene s;
    s.dir = make_temp_dir();
    s.img = s.dir + "/disk.ppm";
    s.map = s.dir + "/map.ppm";
    const auto raster = coloured_disk_raster();
    write_file(s.img, ppm_bytes(120, 100, raster, "# a comment\n"));
    return s;
}

// CM B0 XLO YLO XLW YLW ITHR DELTA GPP BETA
std::vector<std::string> args(const scene& s, std::vector<std::string> numbers)
{
    std::vector<std::string> a = {s.img, s.map};
    a.insert(a.end(), numbers.begin(), numbers.end());
    return a;
}

const std::vector<std::string> good = {"120", "-5", "100", "50", "20",
                                       "51",  "30", "80",  "2",  "0.8"};

std::vector<std::string> with(std::vector<std::string> numbers, size_t index, std::string value)
{
    numbers[index] = std::move(value);
    return numbers;
}

}  // namespace

TEST(VelmoraCli, PrintsTheUsageTextForAWrongArgumentCount)
{
    const scene s = make_scene();
    for (size_t n : {0, 11, 13}) {
        std::vector<std::string> a(n, "1");
        const run_result r = run_program(VELMORA_BIN, a);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, usage) << n;
        EXPECT_EQ(r.out, "");
    }
}

TEST(VelmoraCli, ChecksParametersInOrderWithTheirOwnMessages)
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
        {with(good, 8, "-1"), gpp},
        {with(good, 9, "-0.1"), beta},
        {with(with(good, 0, "400"), 8, "0"), cm},
        {with(with(good, 1, "100"), 9, "-1"), b0},
        {with(good, 0, "abc"), "Parameter <CM> is not a number.\n"},
        {with(good, 2, "12x"), "Parameter <XLO> is not a number.\n"},
        {with(good, 8, ""), "Parameter <GPP> is not a number.\n"},
        {with(good, 9, "nan"), "Parameter <BETA> is not a number.\n"},
        {with(good, 1, "inf"), "Parameter <B0> is not a number.\n"},
        {with(good, 7, "1e999"), "Parameter <DELTA> is not a number.\n"},
        // Not-a-number comes before any range check, in command-line order.
        {with(with(good, 0, "400"), 5, "y"), "Parameter <YLW> is not a number.\n"},
    };
    for (const auto& c : cases) {
        const run_result r = run_program(VELMORA_BIN, args(s, c.numbers));
        expect_rejected(r, c.err, s.map);
    }
}

TEST(VelmoraCli, AcceptsTheBoundaryValues)
{
    const scene s = make_scene();
    const std::vector<std::vector<std::string>> cases = {
        with(good, 0, "0"),  with(good, 0, "360"), with(good, 1, "-90"),
        with(good, 1, "90"), with(good, 7, "90"),  with(good, 7, "0"),
        with(good, 9, "0"),  with(good, 6, "0"),   with(good, 8, " 2 "),
    };
    for (const auto& c : cases) {
        const run_result r = run_program(VELMORA_BIN, args(s, c));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
    }
}

TEST(VelmoraRun, PrintsFiveLinesAndWritesTheMap)
{
    const scene s = make_scene();
    const run_result r = run_program(VELMORA_BIN, args(s, good));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "width = 120   height = 100\n"
              "centroid of planet disk: x =  60.0   y =  50.0\n"
              "Position angle:  0.7 degrees\n"
              "Equatorial and polar radius of planet disk in pixels: ra = 39.8   rp = 39.8\n"
              "Map written to PPM image file " +
                  s.map + "\n");
    const std::string map = read_file(s.map);
    const std::string header = "P6\n# map image created by Velmora\n180 90\n255\n";
    ASSERT_EQ(map.size(), header.size() + 180 * 90 * 3);
    EXPECT_EQ(map.substr(0, header.size()), header);
}

TEST(VelmoraRun, ReportsEachFailureOnceAndWritesNothing)
{
    const scene s = make_scene();
    const std::string dark = s.dir + "/dark.ppm";
    write_file(dark, ppm_bytes(20, 20, std::vector<unsigned char>(20 * 20 * 3, 10)));
    const std::string cut = s.dir + "/cut.ppm";
    write_file(cut, ppm_bytes(120, 100, disk_raster(120, 100, 60, 50, 70, 200)));
    struct {
        std::string img;
        std::vector<std::string> numbers;
        std::string err;
        std::string out;
    } cases[] = {
        {s.dir + "/missing.ppm", good, "Cannot open input image file " + s.dir + "/missing.ppm.\n",
         ""},
        {s.dir, good, "Cannot open input image file " + s.dir + ".\n", ""},
        {dark, good, "Image has no sufficiently bright pixels.\n", "width = 20   height = 20\n"},
        {s.img, with(good, 6, "255"), "Image has no sufficiently bright pixels.\n",
         "width = 120   height = 100\n"},
        {s.img, with(good, 2, "60"), "Invalid limb points.\n", ""},
        {s.img, with(with(good, 2, "10"), 4, "5"), "Invalid limb points.\n", ""},
        {cut, good, "Limb of the planet disk could not be detected.\n", ""},
        {s.img, with(good, 8, "400"), "Memory allocation failed.\n",
         "width = 120   height = 100\n"},
        {s.img, with(good, 8, "0.0001"), "Memory allocation failed.\n",
         "width = 120   height = 100\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> a = {c.img, s.map};
        a.insert(a.end(), c.numbers.begin(), c.numbers.end());
        const run_result r = run_program(VELMORA_BIN, a);
        EXPECT_EQ(r.status, 1) << c.err;
        EXPECT_EQ(r.err, c.err);
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out);
        }
        EXPECT_EQ(r.out.find("Map written"), std::string::npos);
        EXPECT_FALSE(file_exists(s.map)) << c.err;
    }
}

// A shadow 7 pixels across on the equator east of the centre: the walk east
// stops on it, far short of the walk west, and no map is made of it.
TEST(VelmoraRun, RefusesWalksThatStopOnASpot)
{
    const scene s = make_scene();
    std::vector<unsigned char> raster = coloured_disk_raster();
    for (int y = 47; y < 54; y++)
        for (int x = 80; x < 87; x++)
            for (int c = 0; c < 3; c++) raster[(static_cast<size_t>(y) * 120 + x) * 3 + c] = 0;
    write_file(s.img, ppm_bytes(120, 100, raster));
    const run_result r = run_program(VELMORA_BIN, args(s, good));
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Limb of the planet disk could not be detected.\n");
    // Size, centroid and position angle, then nothing.
    ASSERT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 3) << r.out;
    EXPECT_NE(r.out.find("\nPosition angle: "), std::string::npos) << r.out;
    EXPECT_FALSE(file_exists(s.map));
}

TEST(VelmoraRun, ReportsAMapFileThatCannotBeWritten)
{
    const scene s = make_scene();
    std::vector<std::string> a = args(s, good);
    a[1] = s.dir + "/no/such/folder/map.ppm";
    run_result r = run_program(VELMORA_BIN, a);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot open file " + a[1] + " for writing.\n");

    a[1] = s.dir;
    r = run_program(VELMORA_BIN, a);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot open file " + s.dir + " for writing.\n");

    a[1] = "/dev/full";
    r = run_program(VELMORA_BIN, a);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Cannot write map file /dev/full.\n");
    EXPECT_EQ(r.out.find("Map written"), std::string::npos);
    EXPECT_TRUE(file_exists("/dev/full"));
}

TEST(VelmoraRun, GivesTheSameMapForLimbPointsInEitherOrder)
{
    const scene s = make_scene();
    ASSERT_EQ(run_program(VELMORA_BIN, args(s, good)).status, 0);
    const std::string first = read_file(s.map);
    std::vector<std::string> swapped = good;
    std::swap(swapped[2], swapped[4]);
    std::swap(swapped[3], swapped[5]);
    ASSERT_EQ(run_program(VELMORA_BIN, args(s, swapped)).status, 0);
    EXPECT_EQ(read_file(s.map), first);
}

TEST(VelmoraRun, WritesExactlyTheMapTheFormulasGive)
{
    // The same fixture measured and projected in-process, pixel by pixel.
    const scene s = make_scene();
    const std::vector<std::string> numbers = {"30", "12", "100", "50",  "20",
                                              "51", "30", "75",  "1.5", "0.7"};
    ASSERT_EQ(run_program(VELMORA_BIN, args(s, numbers)).status, 0);

    const auto raster = coloured_disk_raster();
    rgb_image img = store_from_raster(120, 100, raster);
    double xq, yq;
    ASSERT_TRUE(segment_disk(img, 30, xq, yq));
    disk_radii disk;
    disk.posangle = eastwest_posangle(xq, yq, 100, 50, 20, 51);
    unsigned char rgb[3] = {0, 0, 0};
    ASSERT_TRUE(measure_radii(img, xq, yq, 30, rgb, disk));
    const equatorial_view v = {30, 12 * deg_to_rad, 75 * deg_to_rad, 1.5,    0.7, xq,
                               yq, disk.posangle,   disk.ra,         disk.rp};
    rgb_image map = make_rgb_image(240, 120);
    reference_equatorial(v, img, map, rgb);
    const std::string expected =
        "P6\n# map image created by Velmora\n240 120\n255\n" +
        std::string(reinterpret_cast<const char*>(rgb_raster(map)), 240 * 120 * 3);
    EXPECT_NE(expected.find_first_not_of('\0', 40), std::string::npos);  // not a black map
    EXPECT_EQ(read_file(s.map), expected);
}
