// The three mapping programs end to end: the built programs on small files,
// one table of cases over all of them, then what each does alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "bright_centroid.h"
#include "cli.h"
#include "disk_geometry.h"
#include "expect_run.h"
#include "fixtures.h"
#include "messages.h"
#include "program_args.h"
#include "reference.h"
#include "run_program.h"

namespace
{

// A program as these tests run it on the test disk (radius 40 around
// (60, 50) on 120 x 100 pixels): its usage text, argument counts it must
// refuse, values that map the disk, and what a run with them prints before
// its closing line and writes.
struct mapping_program {
    const char* bin;
    std::string usage;
    std::vector<size_t> wrong_counts;
    parameter_values good;
    std::string run_out;
    int map_width, map_height;
    size_t least_lit;  // lit map pixels
};

std::string short_name(const mapping_program& p)
{
    return std::filesystem::path(p.bin).filename();
}

const mapping_program velmora = {
    VELMORA_BIN,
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
    "\n",
    {0, 11, 13},
    {{"CM", "120"},
     {"B0", "-5"},
     {"XLO", "100"},
     {"YLO", "50"},
     {"XLW", "20"},
     {"YLW", "51"},
     {"ITHR", "30"},
     {"DELTA", "80"},
     {"GPP", "2"},
     {"BETA", "0.8"}},
    "width = 120   height = 100\n"
    "centroid of planet disk: x =  60.0   y =  50.0\n"
    "Position angle:  0.7 degrees\n"
    "Equatorial and polar radius of planet disk in pixels: ra = 39.8   rp = 39.8\n",
    180,
    90,
    3000,
};

// The limb points lie on the polar axis of the disk, their midpoint 5
// pixels north of its centre.
const mapping_program phase = {
    VELMORA_PHASE_BIN,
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
    "\n",
    {0, 11, 13},
    {{"CM", "120"},
     {"B0", "-5"},
     {"XLN", "60"},
     {"YLN", "5"},
     {"XLS", "60"},
     {"YLS", "85"},
     {"ITHR", "30"},
     {"DELTA", "80"},
     {"GPP", "1"},
     {"BETA", "0.8"}},
    // The walks stop at the first sample of mean 30 or less: 0.2 pixel above
    // row 11 and 0.2 below row 89 (the samples there are 0.3 of the disk's
    // colours, (120, 71, 120) and (120, 149, 120)).
    "width = 120   height = 100\n"
    "Centroid of planet disk: x =  60.0   y =  45.0\n"
    "Position angle:  0.0 degrees\n"
    "Phase is larger than 50 percent.\n"
    "Refined centroid of planet disk: x =  60.0   y =  50.0\n"
    "Polar radius of planet disk in pixels: rp = 39.8\n",
    360,
    180,
    5000,
};

const mapping_program polar = {
    VELMORA_POLAR_BIN,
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
    "\n",
    {0, 12, 13, 15},
    {{"CM", "120"},
     {"B0", "-20"},
     {"XLN", "60"},
     {"YLN", "5"},
     {"XLS", "60"},
     {"YLS", "85"},
     {"ITHR", "30"},
     {"N/S", "N"},
     {"MIN_BETA", "60"},
     {"DELTA", "80"},
     {"GPP", "0.5"},
     {"BETA", "0.8"}},
    // The walks stop 0.2 pixel above row 11 and 0.2 below row 89, where the
    // samples are 0.3 of the disk's colours and no longer brighter than 30.
    "width = 120   height = 100\n"
    "Centroid of planet disk: x =  60.0   y =  45.0\n"
    "Position angle:  0.0 degrees\n"
    "Polar radius of planet disk in pixels: rp = 39.8\n"
    "Refined centroid of planet disk: x =  60.0   y =  50.0\n",
    120,
    120,
    5000,
};

const mapping_program* const programs[] = {&velmora, &phase, &polar};

// A row of a table over the programs applies to each program that takes
// every parameter it sets, and, when `only` names some, to those alone.
bool applies(const mapping_program& p, const parameter_values& set,
             const std::vector<const mapping_program*>& only = {})
{
    for (const auto& s : set)
        if (!takes(p.good, s.first)) return false;
    return only.empty() || std::find(only.begin(), only.end(), &p) != only.end();
}

// Disks of radius 40 around (60, 50) on a 120 x 100 image, coloured so that
// the map shows where it sampled: a fully lit one (its header carries a
// comment), and a crescent lit only more than 15 pixels right of the centre.
struct scene {
    std::string dir, img, crescent, map;
};

std::vector<unsigned char> crescent_raster()
{
    return make_raster(120, 100, [](int x, int y, int c) -> unsigned char {
        const double dx = x - 60, dy = y - 50;
        if (dx * dx + dy * dy >= 40 * 40 || dx <= 15) return 0;
        return static_cast<unsigned char>(c == 0 ? 60 + x : c == 1 ? 60 + y : 120);
    });
}

scene make_scene()
{
    scene s;
    s.dir = make_temp_dir();
    s.img = s.dir + "/disk.ppm";
    s.crescent = s.dir + "/crescent.ppm";
    s.map = s.dir + "/map.ppm";
    write_file(s.img, ppm_bytes(120, 100, coloured_disk_raster(), "# a comment\n"));
    write_file(s.crescent, ppm_bytes(120, 100, crescent_raster()));
    return s;
}

std::string map_header(int width, int height)
{
    return "P6\n# map image created by Velmora\n" + std::to_string(width) + " " +
           std::to_string(height) + "\n255\n";
}

// The map's raster after its header; empty when the file is not a map of
// the given size.
std::string map_raster(const std::string& path, int width, int height)
{
    const std::string bytes = read_file(path);
    const std::string header = map_header(width, height);
    if (bytes.size() != header.size() + static_cast<size_t>(width) * height * 3) return {};
    if (bytes.compare(0, header.size(), header) != 0) return {};
    return bytes.substr(header.size());
}

size_t lit_pixels(const std::string& raster)
{
    size_t n = 0;
    for (size_t i = 0; i + 2 < raster.size(); i += 3)
        if (raster[i] != 0 || raster[i + 1] != 0 || raster[i + 2] != 0) n++;
    return n;
}

size_t lit_map_pixels(const std::string& path, int width, int height)
{
    return lit_pixels(map_raster(path, width, height));
}

}  // namespace

TEST(MappingCli, PrintsTheUsageTextForAWrongArgumentCount)
{
    for (const mapping_program* p : programs) {
        for (size_t n : p->wrong_counts) {
            const run_result r = run_program(p->bin, std::vector<std::string>(n, "1"));
            EXPECT_EQ(r.status, 1) << short_name(*p) << " " << n;
            EXPECT_EQ(r.err, p->usage) << short_name(*p) << " " << n;
            EXPECT_EQ(r.out, "");
        }
    }
}

TEST(MappingCli, ChecksParametersInOrderWithTheirOwnMessages)
{
    const scene s = make_scene();
    using namespace expected;
    const std::string ns = "N/S flag is invalid (must be N, n, S or s).\n";
    const std::string min_beta = "Parameter MIN_BETA is invalid (must be in range 0...90).\n";
    auto not_a_number = [](const std::string& name) {
        return "Parameter <" + name + "> is not a number.\n";
    };
    struct {
        parameter_values set;
        std::string err;
    } rows[] = {
        {{{"CM", "-0.5"}}, cm},
        {{{"CM", "360.5"}}, cm},
        {{{"B0", "90.001"}}, b0},
        {{{"B0", "-91"}}, b0},
        {{{"ITHR", "255.5"}}, ithr},
        {{{"ITHR", "-1"}}, ithr},
        {{{"N/S", "x"}}, ns},
        {{{"N/S", ""}}, ns},
        {{{"N/S", " N"}}, ns},
        {{{"N/S", "E"}}, ns},
        // A flag, not a number: digits are just a wrong letter.
        {{{"N/S", "1"}}, ns},
        {{{"MIN_BETA", "-0.1"}}, min_beta},
        {{{"MIN_BETA", "90.5"}}, min_beta},
        {{{"DELTA", "90.5"}}, delta},
        {{{"DELTA", "-0.1"}}, delta},
        {{{"GPP", "0.00005"}}, gpp},
        {{{"GPP", "0"}}, gpp},
        {{{"GPP", "-1"}}, gpp},
        {{{"BETA", "-0.1"}}, beta},
        // The first failing check in the order CM, B0, ITHR, N/S, MIN_BETA,
        // DELTA, GPP, BETA.
        {{{"CM", "400"}, {"B0", "100"}}, cm},
        {{{"CM", "400"}, {"GPP", "0"}}, cm},
        {{{"B0", "100"}, {"ITHR", "300"}}, b0},
        {{{"B0", "100"}, {"BETA", "-1"}}, b0},
        {{{"ITHR", "300"}, {"N/S", "x"}}, ithr},
        {{{"ITHR", "300"}, {"DELTA", "100"}}, ithr},
        {{{"N/S", "x"}, {"MIN_BETA", "100"}}, ns},
        {{{"MIN_BETA", "100"}, {"DELTA", "100"}}, min_beta},
        {{{"DELTA", "100"}, {"GPP", "0"}}, delta},
        {{{"GPP", "0"}, {"BETA", "-1"}}, gpp},
        {{{"CM", "abc"}}, not_a_number("CM")},
        {{{"B0", "inf"}}, not_a_number("B0")},
        {{{"XLO", "12x"}}, not_a_number("XLO")},
        {{{"XLN", "1,5"}}, not_a_number("XLN")},
        {{{"YLN", ""}}, not_a_number("YLN")},
        {{{"XLS", "0x10"}}, not_a_number("XLS")},
        {{{"YLS", "85 px"}}, not_a_number("YLS")},
        {{{"ITHR", "nan"}}, not_a_number("ITHR")},
        {{{"MIN_BETA", "abc"}}, not_a_number("MIN_BETA")},
        {{{"MIN_BETA", ""}}, not_a_number("MIN_BETA")},
        {{{"DELTA", "1e999"}}, not_a_number("DELTA")},
        {{{"GPP", ""}}, not_a_number("GPP")},
        {{{"BETA", "nan"}}, not_a_number("BETA")},
        {{{"BETA", "inf"}}, not_a_number("BETA")},
        // Every number is read before any range is checked, in command-line
        // order; the flag is never read as one.
        {{{"CM", "400"}, {"YLW", "y"}}, not_a_number("YLW")},
        {{{"CM", "400"}, {"YLS", "y"}, {"GPP", "z"}}, not_a_number("YLS")},
        {{{"CM", "400"}, {"N/S", "x"}, {"YLS", "y"}}, not_a_number("YLS")},
        {{{"N/S", "x"}, {"GPP", "z"}}, not_a_number("GPP")},
    };
    for (const auto& row : rows) {
        int ran = 0;
        for (const mapping_program* p : programs) {
            if (!applies(*p, row.set)) continue;
            ran++;
            SCOPED_TRACE(short_name(*p));
            const run_result r = run_program(p->bin, command(s.img, s.map, with(p->good, row.set)));
            expect_rejected(r, row.err, s.map);
        }
        EXPECT_GT(ran, 0) << row.err;
    }
}

TEST(MappingCli, AcceptsTheBoundaryValues)
{
    const scene s = make_scene();
    const parameter_values rows[] = {
        {{"CM", "0"}},    {{"CM", "360"}}, {{"B0", "-90"}}, {{"B0", "90"}},   {{"DELTA", "90"}},
        {{"DELTA", "0"}}, {{"BETA", "0"}}, {{"ITHR", "0"}}, {{"GPP", " 2 "}}, {{"MIN_BETA", "0"}},
    };
    for (const auto& set : rows) {
        for (const mapping_program* p : programs) {
            if (!applies(*p, set)) continue;
            const run_result r = run_program(p->bin, command(s.img, s.map, with(p->good, set)));
            EXPECT_EQ(r.status, 0) << short_name(*p) << " " << set[0].first << " " << r.err;
            EXPECT_EQ(r.err, "");
        }
    }
}

TEST(MappingRun, PrintsWhatItMeasuredAndWritesTheMap)
{
    const scene s = make_scene();
    for (const mapping_program* p : programs) {
        SCOPED_TRACE(short_name(*p));
        const run_result r = run_program(p->bin, command(s.img, s.map, p->good));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, p->run_out + "Map written to PPM image file " + s.map + "\n");
        const std::string raster = map_raster(s.map, p->map_width, p->map_height);
        ASSERT_FALSE(raster.empty()) << p->map_width << " x " << p->map_height;
        EXPECT_GT(lit_pixels(raster), p->least_lit);
    }
}

TEST(MappingRun, ReportsEachFailureOnceAndWritesNothing)
{
    const scene s = make_scene();
    const std::string dark = s.dir + "/dark.ppm";
    write_file(dark, ppm_bytes(20, 20, std::vector<unsigned char>(20 * 20 * 3, 10)));
    const std::string bright = s.dir + "/bright.ppm";
    write_file(bright, ppm_bytes(120, 100, std::vector<unsigned char>(120 * 100 * 3, 200)));
    // Cut by every border: the walks to the east and west limbs run off.
    const std::string cut_around = s.dir + "/cut_around.ppm";
    write_file(cut_around, ppm_bytes(120, 100, disk_raster(120, 100, 60, 50, 70, 200)));
    // Cut by the bottom border on the polar axis: the southward walk runs off.
    const std::string cut_below = s.dir + "/cut_below.ppm";
    write_file(cut_below, ppm_bytes(120, 100, disk_raster(120, 100, 60, 70, 50, 200)));
    // A shadow 7 pixels across on the equator east of the centre: the walk
    // east stops on it, far short of the walk west.
    const std::string spot = s.dir + "/spot.ppm";
    std::vector<unsigned char> spotted = coloured_disk_raster();
    for (int y = 47; y < 54; y++)
        for (int x = 80; x < 87; x++)
            for (int c = 0; c < 3; c++) spotted[(static_cast<size_t>(y) * 120 + x) * 3 + c] = 0;
    write_file(spot, ppm_bytes(120, 100, spotted));
    const std::string text = s.dir + "/text.ppm";
    write_file(text, "hello\n");
    const std::string truncated = s.dir + "/truncated.ppm";
    write_file(truncated, "P6\n120 100\n255\n" + std::string(100, 'x'));

    const std::string width_line = "width = 120   height = 100\n";
    const std::string no_bright = "Image has no sufficiently bright pixels.\n";
    const std::string invalid_limb = "Invalid limb points.\n";
    const std::string limb = "Limb of the planet disk could not be detected.\n";
    const std::string memory = "Memory allocation failed.\n";
    const std::string east_west_found =
        width_line + "centroid of planet disk: x =  60.0   y =  50.0\n";
    const std::string north_south_found = width_line +
                                          "Centroid of planet disk: x =  60.0   y =  59.5\n"
                                          "Position angle:  0.0 degrees\n";
    struct {
        std::string img;
        parameter_values set;
        std::vector<const mapping_program*> only;
        std::string err, out;
    } rows[] = {
        {s.dir + "/missing.ppm",
         {},
         {},
         "Cannot open input image file " + s.dir + "/missing.ppm.\n",
         ""},
        {s.dir, {}, {}, "Cannot open input image file " + s.dir + ".\n", ""},
        {text,
         {},
         {},
         "Input image file " + text +
             " is not an image Velmora reads (PPM, PGM, PNG, TIFF, FITS or JPEG).\n",
         ""},
        {truncated, {}, {}, "Input image file " + truncated + " is truncated.\n", width_line},
        {dark, {}, {&velmora}, no_bright, "width = 20   height = 20\n"},
        {s.img, {{"ITHR", "255"}}, {&velmora}, no_bright, width_line},
        // East and west points are checked after the centroid line.
        {s.img, {{"XLO", "60"}}, {}, invalid_limb, east_west_found},
        {s.img, {{"XLO", "10"}, {"XLW", "5"}}, {}, invalid_limb, east_west_found},
        {cut_around,
         {},
         {&velmora},
         limb,
         width_line + "centroid of planet disk: x =  59.6   y =  49.6\n"
                      "Position angle:  0.7 degrees\n"},
        {spot,
         {},
         {&velmora},
         limb,
         width_line + "centroid of planet disk: x =  59.8   y =  50.0\n"
                      "Position angle:  0.7 degrees\n"},
        // Equal points are rejected before the centroid line.
        {s.img,
         {{"XLN", "60"}, {"YLN", "50"}, {"XLS", "60"}, {"YLS", "50"}},
         {&phase},
         invalid_limb,
         width_line},
        {s.crescent,
         {{"XLN", "7"}, {"YLN", "9"}, {"XLS", "7"}, {"YLS", "9"}},
         {&phase},
         invalid_limb,
         width_line},
        {s.img, {{"XLS", "60"}, {"YLS", "5"}}, {&polar}, invalid_limb, width_line},
        {cut_below,
         {{"XLN", "60"}, {"YLN", "20"}, {"XLS", "60"}, {"YLS", "99"}},
         {&phase},
         limb,
         north_south_found + "Phase is larger than 50 percent.\n"},
        {cut_below, {{"YLN", "20"}, {"YLS", "99"}}, {&polar}, limb, north_south_found},
        // Lit to the border everywhere: the first (northward) walk runs off.
        {bright,
         {{"XLN", "1"}, {"YLN", "20"}, {"XLS", "1"}, {"YLS", "80"}},
         {&phase},
         limb,
         width_line + "Centroid of planet disk: x =   1.0   y =  50.0\n"
                      "Position angle:  0.0 degrees\n"
                      "Phase is larger than 50 percent.\n"},
        {s.img, {{"GPP", "400"}}, {&velmora, &phase}, memory, width_line},
        {s.img, {{"GPP", "0.0001"}}, {}, memory, width_line},
    };
    for (const auto& row : rows) {
        int ran = 0;
        for (const mapping_program* p : programs) {
            if (!applies(*p, row.set, row.only)) continue;
            ran++;
            SCOPED_TRACE(short_name(*p) + " on " + row.img);
            const run_result r =
                run_program(p->bin, command(row.img, s.map, with(p->good, row.set)));
            EXPECT_EQ(r.status, 1) << row.err;
            EXPECT_EQ(r.err, row.err);
            EXPECT_EQ(r.out, row.out) << row.err;
            EXPECT_FALSE(file_exists(s.map)) << row.err;
        }
        EXPECT_GT(ran, 0) << row.err;
    }
}

TEST(MappingRun, ReportsAMapFileThatCannotBeWritten)
{
    const scene s = make_scene();
    struct {
        std::string map, err;
    } rows[] = {
        {s.dir + "/no/such/folder/map.ppm",
         "Cannot open file " + s.dir + "/no/such/folder/map.ppm for writing.\n"},
        {s.dir, "Cannot open file " + s.dir + " for writing.\n"},
        {"/dev/full", "Cannot write map file /dev/full.\n"},
    };
    for (const mapping_program* p : programs) {
        for (const auto& row : rows) {
            const run_result r = run_program(p->bin, command(s.img, row.map, p->good));
            EXPECT_EQ(r.status, 1) << short_name(*p);
            EXPECT_EQ(r.err, row.err) << short_name(*p);
            EXPECT_EQ(r.out.find("Map written"), std::string::npos) << short_name(*p);
        }
    }
    EXPECT_TRUE(file_exists("/dev/full"));
}

TEST(MappingRun, GivesTheSameMapForLimbPointsInEitherOrder)
{
    const scene s = make_scene();
    const parameter_values north_first = {
        {"XLN", "56"}, {"YLN", "12"}, {"XLS", "63"}, {"YLS", "87"}};
    const parameter_values south_first = {
        {"XLN", "63"}, {"YLN", "87"}, {"XLS", "56"}, {"YLS", "12"}};
    struct {
        const mapping_program* p;
        std::string img;
        parameter_values first, swapped;
    } rows[] = {
        {&velmora,
         s.img,
         {{"XLO", "100"}, {"YLO", "50"}, {"XLW", "20"}, {"YLW", "51"}},
         {{"XLO", "20"}, {"YLO", "51"}, {"XLW", "100"}, {"YLW", "50"}}},
        {&phase, s.img, north_first, south_first},
        {&phase, s.crescent, north_first, south_first},
        {&polar, s.img, north_first, south_first},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(short_name(*row.p) + " on " + row.img);
        const run_result a =
            run_program(row.p->bin, command(row.img, s.map, with(row.p->good, row.first)));
        ASSERT_EQ(a.status, 0) << a.err;
        const std::string first = read_file(s.map);
        EXPECT_GT(lit_map_pixels(s.map, row.p->map_width, row.p->map_height), 1000u);
        const run_result b =
            run_program(row.p->bin, command(row.img, s.map, with(row.p->good, row.swapped)));
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(read_file(s.map), first);
    }
}

TEST(VelmoraRun, WritesExactlyTheMapTheFormulasGive)
{
    // The same fixture measured and projected in-process, pixel by pixel.
    const scene s = make_scene();
    const parameter_values set = {
        {"CM", "30"}, {"B0", "12"}, {"DELTA", "75"}, {"GPP", "1.5"}, {"BETA", "0.7"}};
    ASSERT_EQ(run_program(VELMORA_BIN, command(s.img, s.map, with(velmora.good, set))).status, 0);

    const auto raster = coloured_disk_raster();
    rgb_image img = store_from_raster(120, 100, raster);
    double xq, yq;
    ASSERT_TRUE(bright_centroid(img, 30, xq, yq));
    disk_radii disk;
    disk.posangle = eastwest_posangle(xq, yq, 100, 50, 20, 51);
    unsigned char rgb[3] = {0, 0, 0};
    ASSERT_TRUE(measure_radii(img, xq, yq, 30, rgb, disk));
    const equatorial_map_params v = {.cm = 30,
                                     .b0 = 12 * deg_to_rad,
                                     .delta = 75 * deg_to_rad,
                                     .gpp = 1.5,
                                     .beta = 0.7,
                                     .xq = xq,
                                     .yq = yq,
                                     .posangle = disk.posangle,
                                     .ra = disk.ra,
                                     .rp = disk.rp};
    rgb_image map = make_rgb_image(240, 120);
    reference_equatorial(v, img, map, rgb);
    const std::string expected =
        map_header(240, 120) +
        std::string(reinterpret_cast<const char*>(rgb_raster(map)), 240 * 120 * 3);
    EXPECT_NE(expected.find_first_not_of('\0', 40), std::string::npos);  // not a black map
    EXPECT_EQ(read_file(s.map), expected);
}

namespace
{

parameter_values north_south(const std::string& xln, const std::string& yln, const std::string& xls,
                             const std::string& yls)
{
    return {{"XLN", xln}, {"YLN", yln}, {"XLS", xls}, {"YLS", yls}};
}

}  // namespace

TEST(PhaseRun, DarkCentreTakesTheGivenPointsAsThePoles)
{
    const scene s = make_scene();
    const std::string bright = s.dir + "/bright.ppm";
    write_file(bright, ppm_bytes(120, 100, std::vector<unsigned char>(120 * 100 * 3, 200)));
    struct {
        std::string img;
        parameter_values values;
        std::string centroid, angle, rp;
    } rows[] = {
        {s.crescent, with(phase.good, north_south("60", "10", "60", "90")), "x =  60.0   y =  50.0",
         " 0.0", "40.0"},
        {s.crescent, with(phase.good, north_south("50", "10", "70", "90")), "x =  60.0   y =  50.0",
         "14.0", "41.2"},
        // Never bright enough at 255, however bright the centre.
        {s.img, with(with(phase.good, {{"ITHR", "255"}}), north_south("60", "10", "60", "90")),
         "x =  60.0   y =  50.0", " 0.0", "40.0"},
        // A midpoint outside the image, or on its border where the sampler
        // can't reach, counts as dark.
        {s.img, with(phase.good, north_south("200", "10", "200", "90")), "x = 200.0   y =  50.0",
         " 0.0", "40.0"},
        {s.img, with(phase.good, north_south("60", "-30", "60", "-10")), "x =  60.0   y = -20.0",
         " 0.0", "10.0"},
        {bright, with(phase.good, north_south("0", "20", "0", "80")), "x =   0.0   y =  50.0",
         " 0.0", "30.0"},
    };
    for (const auto& row : rows) {
        const run_result r = run_program(VELMORA_PHASE_BIN, command(row.img, s.map, row.values));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out,
                  "width = 120   height = 100\n"
                  "Centroid of planet disk: " +
                      row.centroid +
                      "\n"
                      "Position angle: " +
                      row.angle +
                      " degrees\n"
                      "Phase is lower than 50 percent.\n"
                      "Polar radius of planet disk in pixels: rp = " +
                      row.rp +
                      "\n"
                      "Map written to PPM image file " +
                      s.map + "\n");
    }
    // The crescent is mapped from where it is lit.
    ASSERT_EQ(run_program(VELMORA_PHASE_BIN, command(s.crescent, s.map, phase.good)).status, 0);
    EXPECT_GT(lit_map_pixels(s.map, 360, 180), 1000u);
}

TEST(PhaseRun, PrintsThePositionAngleOfThePolarAxis)
{
    const scene s = make_scene();
    struct {
        parameter_values points;
        std::string angle;
    } rows[] = {
        {north_south("60", "10", "60", "90"), " 0.0"},
        {north_south("60", "90", "60", "10"), " 0.0"},  // never "-0.0"
        {north_south("50", "10", "70", "90"), "14.0"},
        {north_south("70", "10", "50", "90"), "-14.0"},
        {north_south("70", "90", "50", "10"), "14.0"},
        {north_south("20", "50", "100", "50"), "90.0"},
        {north_south("100", "50", "20", "50"), "-90.0"},
    };
    for (const auto& row : rows) {
        const run_result r =
            run_program(VELMORA_PHASE_BIN, command(s.img, s.map, with(phase.good, row.points)));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("\nPosition angle: " + row.angle + " degrees\n"), std::string::npos)
            << row.angle << "\n"
            << r.out;
    }
}

TEST(PhaseRun, MapsALitDiskOfRadius600)
{
    const std::string dir = make_temp_dir();
    const std::string img = dir + "/big.ppm", map = dir + "/map.ppm";
    write_file(img, ppm_bytes(1300, 1300, disk_raster(1300, 1300, 650, 650, 600, 200)));
    const parameter_values values = {
        {"CM", "180"},   {"B0", "0"},    {"XLN", "650"},  {"YLN", "50"}, {"XLS", "650"},
        {"YLS", "1250"}, {"ITHR", "30"}, {"DELTA", "80"}, {"GPP", "2"},  {"BETA", "0"}};
    const run_result r =
        run_program(VELMORA_PHASE_BIN, command(img, map, with(phase.good, values)));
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
    const std::string raster = map_raster(map, 180, 90);
    ASSERT_FALSE(raster.empty());
    EXPECT_EQ(static_cast<unsigned char>(raster[(45 * 180 + 90) * 3]), 200);
}

namespace
{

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
const colour black = {0, 0, 0};

}  // namespace

TEST(PolarCli, TakesTheHemisphereFromTheFirstLetterOfTheFlag)
{
    const scene s = make_scene();
    auto map_for = [&](const std::string& flag) {
        const run_result r = run_program(VELMORA_POLAR_BIN,
                                         command(s.img, s.map, with(polar.good, {{"N/S", flag}})));
        EXPECT_EQ(r.status, 0) << flag << ": " << r.err;
        return map_raster(s.map, 120, 120);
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

TEST(PolarRun, MakesASquareMapFromTheLatitudeRange)
{
    const scene s = make_scene();
    struct {
        std::string min_beta, gpp;
        int side;
    } rows[] = {
        {"60", "0.25", 240}, {"0", "1", 180},    {"60", "0.5", 120},
        {"88", "1", 4},      {"89.9", "0.1", 2},
    };
    for (const auto& row : rows) {
        const run_result r =
            run_program(VELMORA_POLAR_BIN,
                        command(s.img, s.map,
                                with(polar.good, {{"MIN_BETA", row.min_beta}, {"GPP", row.gpp}})));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_FALSE(map_raster(s.map, row.side, row.side).empty()) << row.side;
    }
    // No latitude range left: no map.
    std::filesystem::remove(s.map);
    for (const auto& [min_beta, gpp] : {std::pair{"90", "1"}, std::pair{"60", "61"}}) {
        const run_result r = run_program(
            VELMORA_POLAR_BIN,
            command(s.img, s.map, with(polar.good, {{"MIN_BETA", min_beta}, {"GPP", gpp}})));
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
            const parameter_values values =
                with(polar.good, {{"N/S", ns}, {"MIN_BETA", c.min_beta}, {"GPP", c.gpp}});
            // With no angular range nothing is mapped: the cross alone.
            const run_result r = run_program(VELMORA_POLAR_BIN,
                                             command(s.img, s.map, with(values, {{"DELTA", "0"}})));
            ASSERT_EQ(r.status, 0) << r.err;
            const std::string raster = map_raster(s.map, c.side, c.side);
            ASSERT_FALSE(raster.empty()) << c.side;
            const int m = c.side / 2;
            for (int i = 0; i < c.side; i++) {
                for (int j = 0; j < c.side; j++) {
                    const bool cross =
                        (i == m && std::abs(j - m) <= 1) || (j == m && std::abs(i - m) <= 1);
                    EXPECT_EQ(pixel(raster, c.side, i, j), (cross ? green : black))
                        << ns << " side " << c.side << " at row " << i << " column " << j;
                }
            }
            // On a mapped region the cross stays.
            ASSERT_EQ(run_program(VELMORA_POLAR_BIN, command(s.img, s.map, values)).status, 0);
            const std::string mapped = map_raster(s.map, c.side, c.side);
            ASSERT_FALSE(mapped.empty());
            for (const auto& [di, dj] : {std::pair{0, 0}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}})
                EXPECT_EQ(pixel(mapped, c.side, m + di, m + dj), green) << ns << " side " << c.side;
        }
    }
    // Too small for the cross: a 2 x 2 map, its pixels mapped near the pole.
    const run_result r = run_program(
        VELMORA_POLAR_BIN,
        command(s.img, s.map, with(polar.good, {{"MIN_BETA", "89.9"}, {"GPP", "0.1"}})));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string raster = map_raster(s.map, 2, 2);
    ASSERT_FALSE(raster.empty());
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++) {
            EXPECT_NE(pixel(raster, 2, i, j), green);
            EXPECT_NE(pixel(raster, 2, i, j), black);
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
    } rows[] = {
        {"N", "-90", "0", below, left, above, right},
        {"N", "-90", "90", right, below, left, above},
        {"N", "-90", "180", above, right, below, left},
        {"S", "90", "0", above, right, below, left},
        {"S", "90", "90", right, below, left, above},
    };
    for (const auto& row : rows) {
        // MIN_BETA 0 and GPP 1: a 180 x 180 map, the pole at (90, 90); 30
        // pixels out is latitude 60, half the radius out on the disk.
        const parameter_values values = {{"CM", row.cm},  {"B0", row.b0},  {"XLN", "60"},
                                         {"YLN", "10"},   {"XLS", "60"},   {"YLS", "90"},
                                         {"ITHR", "30"},  {"N/S", row.ns}, {"MIN_BETA", "0"},
                                         {"DELTA", "90"}, {"GPP", "1"},    {"BETA", "0"}};
        const run_result r =
            run_program(VELMORA_POLAR_BIN, command(img, map, with(polar.good, values)));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string raster = map_raster(map, 180, 180);
        ASSERT_FALSE(raster.empty());
        const std::string where = row.ns + " CM " + row.cm;
        EXPECT_EQ(pixel(raster, 180, 90, 120), row.map_right) << where;
        EXPECT_EQ(pixel(raster, 180, 120, 90), row.map_below) << where;
        EXPECT_EQ(pixel(raster, 180, 90, 60), row.map_left) << where;
        EXPECT_EQ(pixel(raster, 180, 60, 90), row.map_above) << where;
    }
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
    const std::string img = s.dir + "/east_crescent.ppm";
    write_file(img, ppm_bytes(120, 100, raster));
    // The whole hemisphere, 180 x 180 pixels.
    const run_result r =
        run_program(VELMORA_POLAR_BIN,
                    command(img, s.map, with(polar.good, {{"MIN_BETA", "0"}, {"GPP", "1"}})));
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

    const rgb_image store = store_from_raster(120, 100, raster);
    unsigned char rgb[3] = {0, 0, 0};
    bilin_intp(store, 60, 45, rgb);
    const polar_map_params v = {.nflag = 1,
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
    reference_polar(v, store, map, rgb);
    const std::string expected(reinterpret_cast<const char*>(rgb_raster(map)), 180 * 180 * 3);
    EXPECT_GT(lit_pixels(expected), 1000u);  // the crescent shows on the map
    EXPECT_EQ(map_raster(s.map, 180, 180), expected);
}
