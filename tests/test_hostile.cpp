// Hostile, odd and extreme inputs for the three classic mapping programs
// and, for what they read, for velmora_map, velmora_fit and velmora_mosaic,
// run as built. A run either writes a correct map and exits 0, or writes one
// line on the standard error stream, leaves nothing behind and exits 1; never
// a crash, a hang or a huge allocation.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "fixtures.h"
#include "image_files.h"
#include "netpbm_to_store.h"
#include "program_args.h"
#include "render.h"
#include "run_program.h"

namespace
{

// Every run is stopped after this long; a run that needs it has hung.
constexpr unsigned run_limit_seconds = 10;

struct timed_result {
    run_result r;
    double seconds = 0;
};

// run_program under coreutils' timeout, which kills a run that hangs.
timed_result run_timed(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<std::string> a = {"-s", "KILL", std::to_string(run_limit_seconds), program};
    a.insert(a.end(), args.begin(), args.end());
    const auto start = std::chrono::steady_clock::now();
    timed_result t;
    t.r = run_program("/usr/bin/timeout", a);
    t.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return t;
}

// The peak memory of the largest program this test process has run so far.
long largest_child_rss_kb()
{
    struct rusage usage {
    };
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_maxrss;
}

std::set<std::string> folder_contents(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// One of the three programs: its parameters after IMGFILE and MAPFILE with
// values that map the test disk, and the messages its own checks on the
// image and the limb can give.
struct program {
    const char* bin;
    parameter_values good;
    std::vector<std::string> own_messages;
};

const std::vector<std::string> geometry_messages = {
    "Image has no sufficiently bright pixels.\n",
    "Invalid limb points.\n",
    "Limb of the planet disk could not be detected.\n",
    "Memory allocation failed.\n",
};

// The test disk: radius 40 around (60, 50) on 120 x 100 pixels.
const program programs[] = {
    {VELMORA_BIN,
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
     geometry_messages},
    {VELMORA_PHASE_BIN,
     {{"CM", "120"},
      {"B0", "-5"},
      {"XLN", "60"},
      {"YLN", "10"},
      {"XLS", "60"},
      {"YLS", "90"},
      {"ITHR", "30"},
      {"DELTA", "80"},
      {"GPP", "2"},
      {"BETA", "0.8"}},
     geometry_messages},
    {VELMORA_POLAR_BIN,
     {{"CM", "120"},
      {"B0", "-5"},
      {"XLN", "60"},
      {"YLN", "10"},
      {"XLS", "60"},
      {"YLS", "90"},
      {"ITHR", "30"},
      {"N/S", "N"},
      {"MIN_BETA", "0"},
      {"DELTA", "80"},
      {"GPP", "2"},
      {"BETA", "0.8"}},
     geometry_messages},
};

std::string short_name(const program& p)
{
    return std::filesystem::path(p.bin).filename();
}

// Every program that reads an image file: how it is run on one, writing into
// `dir`, and what it puts before the reader's line of refusal.
struct reader {
    std::string name;
    std::string bin;
    std::function<std::vector<std::string>(const std::string& input, const std::string& dir)> args;
    std::string prefix;
    bool classic = false;  // one of the three classic programs
};

std::vector<reader> every_reader()
{
    std::vector<reader> readers;
    for (const program& p : programs)
        readers.push_back({short_name(p), p.bin,
                           [&p](const std::string& input, const std::string& dir) {
                               return command(input, dir + "/map.ppm", p.good);
                           },
                           "", true});
#ifdef VELMORA_MAP_BIN
    readers.push_back({"velmora_map", VELMORA_MAP_BIN,
                       [](const std::string& input, const std::string& dir) {
                           return std::vector<std::string>{"--cm", "120",           "--b0",
                                                           "-5",   "--disk",        "60,50,40",
                                                           input,  dir + "/map.png"};
                       },
                       ""});
#endif
    readers.push_back({"velmora_fit", VELMORA_FIT_BIN,
                       [](const std::string& input, const std::string&) {
                           return std::vector<std::string>{input};
                       },
                       "velmora_fit: "});
    // A map with its CM and B0 after the name, and no sidecar.
    readers.push_back({"velmora_mosaic", VELMORA_MOSAIC_BIN,
                       [](const std::string& input, const std::string& dir) {
                           return std::vector<std::string>{dir + "/mosaic.png", input + ":120:-5"};
                       },
                       ""});
    return readers;
}

std::vector<unsigned char> disk_pixels()
{
    return disk_raster(120, 100, 60, 50, 40, 200);
}

std::string plain_disk()
{
    return ppm_bytes(120, 100, disk_pixels());
}

// The run failed as it must: status 1, exactly `message` on the standard
// error stream, no closing line, nothing new in the run's folder, in time.
void expect_rejected(const timed_result& t, const std::string& message, const std::string& dir,
                     const std::set<std::string>& before, const std::string& what)
{
    EXPECT_EQ(t.r.status, 1) << what;
    EXPECT_EQ(t.r.err, message) << what;
    EXPECT_EQ(t.r.out.find("Map written"), std::string::npos) << what;
    EXPECT_EQ(folder_contents(dir), before) << what << ": a file was left behind";
    EXPECT_LT(t.seconds, run_limit_seconds) << what;
}

}  // namespace

TEST(HostileInput, EveryProgramRejectsABadImageWithOneLine)
{
    const std::string raster = plain_disk().substr(std::string("P6\n120 100\n255\n").size());
    const std::string not_binary = "Input image file %s is not a binary PPM or PGM image.\n";
    const std::string bad_header = "Input image file %s has an invalid header.\n";
    const std::string truncated = "Input image file %s is truncated.\n";
    const std::string unknown =
        "Input image file %s is not an image Velmora reads (PPM, PGM, PNG, TIFF, FITS or JPEG).\n";
    struct row {
        const char* label;
        std::string bytes;
        std::string message;
    } rows[] = {
        {"empty file", "", unknown},
        {"magic line alone", "P6\n", bad_header},
        {"plain P3", "P3\n2 1\n255\n1 2 3 4 5 6\n", not_binary},
        {"plain P2", "P2\n2 1\n255\n1 2\n", not_binary},
        {"text file", "Jupiter, 2026-12-24 02:10 UT, seeing 3/5\n", unknown},
        {"negative width", "P6\n-120 100\n255\n" + raster, bad_header},
        {"negative height", "P6\n120 -100\n255\n" + raster, bad_header},
        {"zero width", "P6\n0 100\n255\n" + raster, bad_header},
        {"zero height", "P6\n120 0\n255\n" + raster, bad_header},
        {"letters as width", "P6\nabc 100\n255\n" + raster, bad_header},
        {"letters as height", "P6\n120 x\n255\n" + raster, bad_header},
        {"maxval 0", "P6\n120 100\n0\n" + raster, bad_header},
        {"maxval 70000", "P6\n120 100\n70000\n" + raster, bad_header},
        {"no maxval", "P6\n120 100\n", bad_header},
        {"no maxval before the raster", "P6\n120 100\n" + raster, bad_header},
        {"raster one byte short", "P6\n120 100\n255\n" + raster.substr(1), truncated},
        {"raster half missing", "P6\n120 100\n255\n" + raster.substr(raster.size() / 2), truncated},
        {"8-bit raster behind a 16-bit header", "P6\n120 100\n65535\n" + raster, truncated},
        {"100000 x 100000 over a small file", "P6\n100000 100000\n255\n" + raster, truncated},
        {"2147483647 x 2147483647", "P6\n2147483647 2147483647\n255\n" + raster, truncated},
        {"end of file in a comment", "P6\n# Jupiter, red filter", bad_header},
        {"end of file in a comment after the size", "P6\n120 100\n# red filter", bad_header},
    };
    for (const reader& p : every_reader()) {
        for (const row& r : rows) {
            const std::string dir = make_temp_dir();
            const std::string img = dir + "/in.ppm";
            write_file(img, r.bytes);
            const auto before = folder_contents(dir);
            const timed_result t = run_timed(p.bin, p.args(img, dir));
            char message[512];
            std::snprintf(message, sizeof message, r.message.c_str(), img.c_str());
            expect_rejected(t, p.prefix + message, dir, before, p.name + ": " + r.label);
        }
    }
}

TEST(HostileInput, EveryProgramRejectsAPathItCannotUseWithOneLine)
{
    for (const program& p : programs) {
        const std::string dir = make_temp_dir();
        const std::string img = dir + "/in.ppm";
        write_file(img, plain_disk());
        const std::string folder = dir + "/folder";
        std::filesystem::create_directory(folder);
        struct row {
            const char* label;
            std::string img, map, message;
        } rows[] = {
            {"missing IMGFILE", dir + "/missing.ppm", dir + "/map.ppm",
             "Cannot open input image file " + dir + "/missing.ppm.\n"},
            {"directory as IMGFILE", folder, dir + "/map.ppm",
             "Cannot open input image file " + folder + ".\n"},
            {"directory as MAPFILE", img, folder, "Cannot open file " + folder + " for writing.\n"},
            {"MAPFILE in a missing folder", img, dir + "/no/such/map.ppm",
             "Cannot open file " + dir + "/no/such/map.ppm for writing.\n"},
        };
        for (const row& r : rows) {
            const auto before = folder_contents(dir);
            const timed_result t = run_timed(p.bin, command(r.img, r.map, p.good));
            expect_rejected(t, r.message, dir, before, short_name(p) + ": " + r.label);
            EXPECT_TRUE(folder_contents(folder).empty()) << r.label;
        }
    }
}

TEST(HostileInput, EveryProgramReportsAFullDeviceAndLeavesTheDevice)
{
    const std::string dir = make_temp_dir();
    const std::string full = dir + "/full";
    // A private copy of /dev/full (major 1, minor 7): writes fail with ENOSPC.
    if (mknod(full.c_str(), S_IFCHR | 0666, makedev(1, 7)) != 0)
        GTEST_SKIP() << "mknod is not permitted here";
    const std::string img = dir + "/in.ppm";
    write_file(img, plain_disk());
    for (const program& p : programs) {
        const auto before = folder_contents(dir);
        const timed_result t = run_timed(p.bin, command(img, full, p.good));
        expect_rejected(t, "Cannot write map file " + full + ".\n", dir, before, short_name(p));
        struct stat st {
        };
        ASSERT_EQ(lstat(full.c_str(), &st), 0) << short_name(p) << " removed the device";
        EXPECT_TRUE(S_ISCHR(st.st_mode));
        EXPECT_EQ(st.st_rdev, makedev(1, 7));
    }
}

TEST(HostileInput, EveryProgramRejectsEveryNumericParameterThatIsNotANumber)
{
    const std::string dir = make_temp_dir();
    const std::string img = dir + "/in.ppm";
    write_file(img, plain_disk());
    const char* junk[] = {"abc", "12x", "nan", "inf", "1e999", ""};
    for (const program& p : programs) {
        for (const auto& [name, value] : p.good) {
            if (name == "N/S") continue;  // a letter flag, with its own check
            for (const char* j : junk) {
                const auto before = folder_contents(dir);
                const timed_result t =
                    run_timed(p.bin, command(img, dir + "/map.ppm", with(p.good, {{name, j}})));
                expect_rejected(t, "Parameter <" + name + "> is not a number.\n", dir, before,
                                short_name(p) + " " + name + "=\"" + j + "\"");
                EXPECT_EQ(t.r.out, "");
            }
        }
    }
}

namespace
{

// A rendered, banded, oblate planet with limb darkening, tilted and turned.
struct rendered {
    render::disk_scene scene;
    std::vector<unsigned char> rgb;
    render::limb_points limb;
};

rendered render_planet()
{
    rendered r;
    r.scene.width = 160;
    r.scene.height = 120;
    r.scene.xc = 80.3;
    r.scene.yc = 58.6;
    r.scene.ra = 48;
    r.scene.rp = 45;
    r.scene.posangle_deg = 8;
    r.scene.cm_deg = 40;
    r.scene.b0_deg = 12;
    r.scene.supersample = 2;
    r.rgb = render::render_disk(r.scene);
    r.limb = render::disk_limb_points(r.scene);
    return r;
}

std::string text(const std::vector<unsigned char>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

std::string num(double v)
{
    return std::to_string(v);
}

// The values for each program on the rendered planet.
parameter_values planet_values(const program& p, const rendered& r)
{
    const auto& l = r.limb;
    const parameter_values common = {{"CM", "40"},    {"B0", "12"}, {"ITHR", "20"},
                                     {"DELTA", "80"}, {"GPP", "2"}, {"BETA", "0.5"}};
    if (takes(p.good, "XLO"))
        return with(with(p.good, common), {{"XLO", num(l.east.x)},
                                           {"YLO", num(l.east.y)},
                                           {"XLW", num(l.west.x)},
                                           {"YLW", num(l.west.y)}});
    parameter_values values = with(with(p.good, common), {{"XLN", num(l.north.x)},
                                                          {"YLN", num(l.north.y)},
                                                          {"XLS", num(l.south.x)},
                                                          {"YLS", num(l.south.y)}});
    if (takes(p.good, "N/S")) values = with(values, {{"N/S", "N"}, {"MIN_BETA", "10"}});
    return values;
}

struct map_run {
    timed_result t;
    std::string map;
};

// The map path is in the closing line: runs to compare share it.
map_run map_of(const program& p, const std::string& bytes, const parameter_values& values,
               const std::string& map)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/in.ppm", bytes);
    std::filesystem::remove(map);
    map_run m{run_timed(p.bin, command(dir + "/in.ppm", map, values)), read_file(map)};
    std::filesystem::remove(map);
    return m;
}

std::string replace_header(const std::string& plain, const std::string& old_header,
                           const std::string& new_header)
{
    EXPECT_EQ(plain.substr(0, old_header.size()), old_header);
    return new_header + plain.substr(old_header.size());
}

}  // namespace

TEST(AcceptedVariant, EveryProgramMakesTheSameMapAsFromThePlainFile)
{
    const rendered r = render_planet();
    ASSERT_FALSE(r.rgb.empty());
    const std::string plain = text(render::encode_ppm(160, 120, r.rgb));
    const std::string h = "P6\n160 120\n255\n";

    // A grey image, and the colour image whose three channels equal it.
    std::vector<unsigned char> grey_rgb(r.rgb.size());
    for (size_t i = 0; i < r.rgb.size(); i += 3)
        grey_rgb[i] = grey_rgb[i + 1] = grey_rgb[i + 2] = r.rgb[i + 1];
    const std::string grey_as_p6 = text(render::encode_ppm(160, 120, grey_rgb));

    // The same pictures in the other lossless formats, told by their content
    // though every file is named in.ppm.
    picture colour8{160, 120, 3, {r.rgb.begin(), r.rgb.end()}};
    picture grey8{160, 120, 1, {}};
    for (size_t i = 0; i < r.rgb.size(); i += 3) grey8.samples.push_back(r.rgb[i + 1]);
    const auto scaled = [](picture p, double f) {
        for (double& v : p.samples) v = f == 1 ? v : f > 1 ? v * f : static_cast<float>(v * f);
        return p;
    };
    const picture colour16 = scaled(colour8, 257), unit = scaled(colour8, 1 / 255.0);
    const std::string dir = make_temp_dir();
    const auto encoded = [&](const std::function<bool(const std::string&)>& write) {
        EXPECT_TRUE(write(dir + "/encoded"));
        return read_file(dir + "/encoded");
    };

    struct row {
        const char* label;
        std::string bytes;
        const std::string* same_as;
    } rows[] = {
        {"header on one line", replace_header(plain, h, "P6 160 120 255\n"), &plain},
        {"comment after the size line", replace_header(plain, h, "P6\n160 120\n# Jupiter\n255\n"),
         &plain},
        {"300-character comment line",
         replace_header(plain, h, "P6\n#" + std::string(299, 'c') + "\n160 120\n255\n"), &plain},
        {"CR LF line ends", replace_header(plain, h, "P6\r\n160 120\r\n255\r\n"), &plain},
        {"trailing bytes", plain + "trailing\n" + std::string(1000, '\xff'), &plain},
        {"16 bits", text(render::encode_ppm(160, 120, r.rgb, {65535, false})), &plain},
        {"P5 grey", text(render::encode_ppm(160, 120, r.rgb, {255, true})), &grey_as_p6},
        {"P5 grey, 16 bits", text(render::encode_ppm(160, 120, r.rgb, {65535, true})), &grey_as_p6},
        {"PNG, 8 bits",
         encoded([&](const std::string& f) { return write_png_file(f, colour8, 8, false); }),
         &plain},
        // libpng warns of the text chunk's checksum and skips it: not a word
        // of that may reach the terminal.
        {"PNG with a text chunk whose checksum is wrong",
         encoded([&](const std::string& f) {
             return write_png_file(f, colour8, 8, false);
         }).insert(33, std::string("\0\0\0\x05tEXta\0bcd\x01\x02\x03\x04", 17)),
         &plain},
        {"PNG, 16 bits holding v * 257",
         encoded([&](const std::string& f) { return write_png_file(f, colour16, 16, true); }),
         &plain},
        {"PNG, 8-bit grey",
         encoded([&](const std::string& f) { return write_png_file(f, grey8, 8, false); }),
         &grey_as_p6},
        {"TIFF, 16-bit LZW", encoded([&](const std::string& f) {
             return write_tiff_file(f, colour16, {16, false, false, tiff_coding::lzw, false});
         }),
         &plain},
        {"TIFF, float 0...1 in tiles", encoded([&](const std::string& f) {
             return write_tiff_file(f, unit, {32, true, true, tiff_coding::none, true});
         }),
         &plain},
        {"FITS, BITPIX 16 bottom-up", encoded([&](const std::string& f) {
             return write_fits_file(f, colour16, {16, 32768});
         }),
         &plain},
        {"FITS, BITPIX -32 TOP-DOWN", encoded([&](const std::string& f) {
             return write_fits_file(f, unit, {-32, 0, 1, true});
         }),
         &plain},
        {"FITS, BITPIX 8 grey",
         encoded([&](const std::string& f) { return write_fits_file(f, grey8, {8}); }),
         &grey_as_p6},
    };
    for (const program& p : programs) {
        const parameter_values values = planet_values(p, r);
        const std::string map = make_temp_dir() + "/map.ppm";
        const map_run colour = map_of(p, plain, values, map);
        const map_run grey = map_of(p, grey_as_p6, values, map);
        for (const map_run* m : {&colour, &grey}) {
            ASSERT_EQ(m->t.r.status, 0) << short_name(p) << " " << m->t.r.err;
            // A map with the planet on it, not a black field.
            ASSERT_GT(
                std::count_if(m->map.begin() + 50, m->map.end(), [](char c) { return c != 0; }),
                1000)
                << short_name(p);
        }
        for (const row& v : rows) {
            const map_run& want = v.same_as == &plain ? colour : grey;
            const map_run got = map_of(p, v.bytes, values, map);
            const std::string what = short_name(p) + ": " + v.label;
            EXPECT_EQ(got.t.r.status, 0) << what << " " << got.t.r.err;
            EXPECT_EQ(got.t.r.err, "") << what;
            EXPECT_EQ(got.t.r.out, want.t.r.out) << what;
            EXPECT_TRUE(got.map == want.map) << what << ": the maps differ";
        }
    }
}

namespace
{

std::string tiny_image(int size)
{
    return ppm_bytes(size, size,
                     std::vector<unsigned char>(static_cast<size_t>(size) * size * 3, 200));
}

}  // namespace

TEST(ExtremeParameter, EveryProgramWritesAMapOrGivesItsOwnMessage)
{
    struct row {
        const char* label;
        std::vector<std::pair<std::string, std::string>>
            set;            // by name; absent names skip the program
        std::string image;  // empty: the test disk
    } rows[] = {
        {"B0 90", {{"B0", "90"}}, ""},
        {"B0 -90", {{"B0", "-90"}}, ""},
        {"DELTA 90", {{"DELTA", "90"}}, ""},
        {"B0 and DELTA 90", {{"B0", "90"}, {"DELTA", "90"}}, ""},
        {"BETA 1e6", {{"BETA", "1e6"}}, ""},
        {"ITHR 0", {{"ITHR", "0"}}, ""},
        {"ITHR 255", {{"ITHR", "255"}}, ""},
        {"east limb at +1e300", {{"XLO", "1e300"}}, ""},
        {"limb points at +-1e300",
         {{"XLO", "1e300"}, {"YLO", "-1e300"}, {"XLW", "-1e300"}, {"YLW", "1e300"}},
         ""},
        {"limb points at +-1e300",
         {{"XLN", "1e300"}, {"YLN", "-1e300"}, {"XLS", "-1e300"}, {"YLS", "1e300"}},
         ""},
        {"limb points far off on one side",
         {{"XLN", "1e300"}, {"YLN", "1e300"}, {"XLS", "1e300"}, {"YLS", "-1e300"}},
         ""},
        {"1 x 1 image", {{"XLO", "1"}, {"YLO", "0"}, {"XLW", "-1"}, {"YLW", "0"}}, tiny_image(1)},
        {"1 x 1 image", {{"XLN", "0"}, {"YLN", "-1"}, {"XLS", "0"}, {"YLS", "1"}}, tiny_image(1)},
        {"2 x 2 image",
         {{"XLO", "1.5"}, {"YLO", "0.5"}, {"XLW", "-0.5"}, {"YLW", "0.5"}},
         tiny_image(2)},
        {"2 x 2 image",
         {{"XLN", "0.5"}, {"YLN", "-0.5"}, {"XLS", "0.5"}, {"YLS", "1.5"}},
         tiny_image(2)},
    };
    for (const program& p : programs) {
        for (const row& r : rows) {
            bool applies = true;
            for (const auto& s : r.set) applies = applies && takes(p.good, s.first);
            if (!applies) continue;
            const std::string dir = make_temp_dir();
            write_file(dir + "/in.ppm", r.image.empty() ? plain_disk() : r.image);
            const auto before = folder_contents(dir);
            const std::string map = dir + "/map.ppm";
            const timed_result t =
                run_timed(p.bin, command(dir + "/in.ppm", map, with(p.good, r.set)));
            const std::string what = short_name(p) + ": " + r.label;
            ASSERT_TRUE(t.r.status == 0 || t.r.status == 1) << what << " ended by a signal";
            EXPECT_LT(t.seconds, run_limit_seconds) << what;
            if (t.r.status == 0) {
                EXPECT_EQ(t.r.err, "") << what;
                EXPECT_NE(t.r.out.find("Map written to PPM image file " + map + "\n"),
                          std::string::npos)
                    << what;
                const std::string bytes = read_file(map);
                std::FILE* f = std::fopen(map.c_str(), "rb");
                ASSERT_NE(f, nullptr) << what;
                ppm_header h;
                EXPECT_EQ(read_ppm_header(f, h), ppm_status::ok) << what;
                EXPECT_EQ(check_ppm_length(f, h), ppm_status::ok) << what;
                std::fclose(f);
            } else {
                EXPECT_NE(std::find(p.own_messages.begin(), p.own_messages.end(), t.r.err),
                          p.own_messages.end())
                    << what << ": " << t.r.err;
                EXPECT_EQ(t.r.out.find("Map written"), std::string::npos) << what;
                EXPECT_EQ(folder_contents(dir), before) << what;
            }
        }
    }
}

TEST(ExtremeParameter, EveryProgramGivesTheRangeMessageForDeltaMinus90)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/in.ppm", plain_disk());
    for (const program& p : programs) {
        const auto before = folder_contents(dir);
        const timed_result t = run_timed(
            p.bin, command(dir + "/in.ppm", dir + "/map.ppm", with(p.good, {{"DELTA", "-90"}})));
        expect_rejected(t,
                        "Maximum latitude and longitude range <DELTA> is invalid (must be in range "
                        "0...90).\n",
                        dir, before, short_name(p));
    }
}

TEST(ExtremeParameter, EveryProgramFailsAMapTooLargeOrTooSmallAtOnce)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/in.ppm", plain_disk());
    // GPP 0.0001 asks for terabytes; GPP 400 for a map with no rows.
    for (const char* gpp : {"0.0001", "400"}) {
        for (const program& p : programs) {
            const auto before = folder_contents(dir);
            const timed_result t = run_timed(
                p.bin, command(dir + "/in.ppm", dir + "/map.ppm", with(p.good, {{"GPP", gpp}})));
            const std::string what = short_name(p) + " GPP " + gpp;
            expect_rejected(t, "Memory allocation failed.\n", dir, before, what);
            EXPECT_EQ(t.r.out, "width = 120   height = 100\n") << what;
        }
    }
    // No run touched anything near a gigabyte (the sanitizers' own shadow
    // memory stays far below this).
    EXPECT_LT(largest_child_rss_kb(), 512 * 1024);
}

TEST(ExtremeParameter, LimbDarkeningClampsAtWhiteAndNeverWraps)
{
    const std::string dir = make_temp_dir();
    const std::string img = dir + "/in.ppm";
    // A textured disk, so that the correction meets every level of colour.
    write_file(
        img,
        ppm_bytes(120, 100, make_raster(120, 100, [](int x, int y, int c) -> unsigned char {
                      const double dx = x - 60, dy = y - 50;
                      if (dx * dx + dy * dy >= 40 * 40) return 0;
                      return static_cast<unsigned char>(c == 0 ? 60 + x : c == 1 ? 60 + y : 120);
                  })));
    for (const program& p : programs) {
        std::string maps[2];
        const char* betas[2] = {"0", "1e6"};
        for (int k = 0; k < 2; k++) {
            const std::string map = dir + "/map.ppm";
            const timed_result t =
                run_timed(p.bin, command(img, map, with(p.good, {{"BETA", betas[k]}})));
            ASSERT_EQ(t.r.status, 0) << short_name(p) << " " << t.r.err;
            maps[k] = read_file(map);
            std::filesystem::remove(map);
        }
        ASSERT_EQ(maps[0].size(), maps[1].size());
        // The factor (1 + BETA) / (1 + BETA mu) is at least 1: no channel can
        // come out darker than without it, and those it lifts past 255 stay white.
        size_t darker = 0, lifted_to_white = 0;
        for (size_t i = 0; i < maps[0].size(); i++) {
            const unsigned char a = maps[0][i], b = maps[1][i];
            if (b < a) darker++;
            if (b == 255 && a != 255) lifted_to_white++;
        }
        EXPECT_EQ(darker, 0u) << short_name(p);
        EXPECT_GT(lifted_to_white, 1000u) << short_name(p);
    }
}

namespace
{

// Reads a file as the programs do, checking what the fuzzer checks: every
// accepted sample is the nearest 0...255 value, a sample above maxval
// counting as maxval.
void expect_read_safely(const std::string& path)
{
    const std::string bytes = read_file(path);
    std::FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    ppm_header h;
    ppm_status status = read_ppm_header(f, h);
    if (status == ppm_status::ok) status = check_ppm_length(f, h);
    if (status == ppm_status::ok) {
        const size_t start = static_cast<size_t>(std::ftell(f));
        rgb_image img = make_rgb_image(h.width, h.height);
        ASSERT_TRUE(img) << path;
        ASSERT_EQ(read_ppm_raster(f, h, img), ppm_status::ok) << path;
        const size_t wide = h.maxval > 255 ? 2 : 1;
        const unsigned maxval = static_cast<unsigned>(h.maxval);
        const unsigned char* out = rgb_raster(img);
        for (size_t i = 0; i < static_cast<size_t>(h.width) * h.height * 3; i++) {
            const size_t s = h.channels == 3 ? i : i / 3;
            const unsigned char* in =
                reinterpret_cast<const unsigned char*>(bytes.data()) + start + s * wide;
            unsigned v = wide == 2 ? (in[0] << 8 | in[1]) : in[0];
            if (v > maxval) v = maxval;
            const unsigned want =
                static_cast<unsigned>((2ull * v * 255 + maxval) / (2ull * maxval));
            EXPECT_EQ(out[i], want) << path << " sample " << i;
        }
    }
    std::fclose(f);
}

}  // namespace

TEST(FuzzRegression, EveryInputTheFuzzerFoundIsReadRightAndRunsCleanly)
{
    const std::string dir = std::string(VELMORA_TEST_DATA) + "/fuzz";
    std::vector<std::string> inputs;
    for (const auto& e : std::filesystem::directory_iterator(dir)) inputs.push_back(e.path());
    ASSERT_FALSE(inputs.empty()) << dir;
    for (const std::string& in : inputs) {
        expect_read_safely(in);
        for (const program& p : programs) {
            const std::string out_dir = make_temp_dir();
            const timed_result t = run_timed(p.bin, command(in, out_dir + "/map.ppm", p.good));
            const std::string what = short_name(p) + " on " + in;
            ASSERT_TRUE(t.r.status == 0 || t.r.status == 1) << what;
            EXPECT_LT(t.seconds, run_limit_seconds) << what;
            const bool wrote = file_exists(out_dir + "/map.ppm");
            EXPECT_EQ(wrote, t.r.status == 0) << what;
            if (t.r.status == 1) {
                EXPECT_EQ(std::count(t.r.err.begin(), t.r.err.end(), '\n'), 1) << what << t.r.err;
            }
        }
    }
}

TEST(FuzzRegression, SamplesAboveMaxvalCountAsMaxval)
{
    // maxval 55 with samples of 137: once they wrapped round to dark values.
    const std::string dir = make_temp_dir();
    write_file(dir + "/p6.ppm", std::string("P6\n2 1\n55\n\x89\x37\x00\x37\x1c\x89", 16));
    write_file(dir + "/p5.pgm", std::string("P5\n2 1\n1000\n\xff\xff\x01\xf4", 16));
    std::FILE* f = std::fopen((dir + "/p6.ppm").c_str(), "rb");
    ppm_header h;
    ASSERT_EQ(read_ppm_header(f, h), ppm_status::ok);
    rgb_image img = make_rgb_image(h.width, h.height);
    ASSERT_EQ(read_ppm_raster(f, h, img), ppm_status::ok);
    std::fclose(f);
    EXPECT_EQ(std::vector<unsigned char>(rgb_raster(img), rgb_raster(img) + 6),
              (std::vector<unsigned char>{255, 255, 0, 255, 130, 255}));

    f = std::fopen((dir + "/p5.pgm").c_str(), "rb");
    ASSERT_EQ(read_ppm_header(f, h), ppm_status::ok);
    img = make_rgb_image(h.width, h.height);
    ASSERT_EQ(read_ppm_raster(f, h, img), ppm_status::ok);
    std::fclose(f);
    EXPECT_EQ(std::vector<unsigned char>(rgb_raster(img), rgb_raster(img) + 6),
              (std::vector<unsigned char>{255, 255, 255, 128, 128, 128}));
}

namespace
{

// The test disk as a picture of one or three channels.
picture disk_picture(int channels)
{
    const std::vector<unsigned char> rgb = disk_pixels();
    return first_channels(picture{120, 100, 3, {rgb.begin(), rgb.end()}}, channels);
}

std::string written_by(const std::function<bool(const std::string&)>& write)
{
    const std::string path = make_temp_dir() + "/file";
    EXPECT_TRUE(write(path));
    return read_file(path);
}

void put_be32(std::string& s, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; i++) s[at + i] = static_cast<char>(v >> (24 - 8 * i));
}

// PNG's chunk checksum (CRC-32 of ISO 3309).
uint32_t png_crc(const std::string& bytes)
{
    uint32_t c = 0xffffffffu;
    for (const unsigned char b : bytes) {
        c ^= b;
        for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1)));
    }
    return c ^ 0xffffffffu;
}

// The PNG with another size in its header, the header's checksum made good.
std::string png_claiming(std::string png, uint32_t width, uint32_t height)
{
    put_be32(png, 16, width);
    put_be32(png, 20, height);
    put_be32(png, 29, png_crc(png.substr(12, 17)));
    return png;
}

// A little-endian TIFF of one uncompressed 8-bit grey strip of `strip`
// bytes that claims width x height pixels.
std::string tiff_claiming(uint32_t width, uint32_t height, uint32_t strip)
{
    std::string s("II*\0\x08\0\0\0", 8);
    const auto le = [&](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; i++) s.push_back(static_cast<char>(v >> (8 * i)));
    };
    const uint32_t entries = 8, data = 8 + 2 + entries * 12 + 4;
    le(entries, 2);
    const uint32_t tags[8][3] = {{256, 4, width},  {257, 4, height}, {258, 3, 8},
                                 {259, 3, 1},      {262, 3, 1},      {273, 4, data},
                                 {278, 4, height}, {279, 4, strip}};
    for (const auto& t : tags) {
        le(t[0], 2);
        le(t[1], 2);
        le(1, 4);
        le(t[2], 4);
    }
    le(0, 4);
    s.append(strip, '\x80');
    return s;
}

// The FITS file with one header card's value replaced, and its keyword
// too when `renamed` is given.
std::string fits_with(std::string fits, const std::string& keyword, const std::string& value,
                      const std::string& renamed = "")
{
    for (size_t at = 0; at + 80 <= fits.size(); at += 80) {
        if (fits.compare(at, keyword.size(), keyword) == 0 && fits[at + 8] == '=') {
            char card[81];
            std::snprintf(card, sizeof card, "%-8s= %20s",
                          (renamed.empty() ? keyword : renamed).c_str(), value.c_str());
            std::string c(card);
            c.resize(80, ' ');
            fits.replace(at, 80, c);
            return fits;
        }
    }
    ADD_FAILURE() << "no card " << keyword;
    return fits;
}

// The JPEG with another size in its frame header.
std::string jpeg_claiming(std::string jpeg, uint16_t width, uint16_t height)
{
    const size_t sof = jpeg.find("\xff\xc0");
    if (sof == std::string::npos) {
        ADD_FAILURE() << "no baseline frame header";
        return jpeg;
    }
    jpeg[sof + 5] = static_cast<char>(height >> 8);
    jpeg[sof + 6] = static_cast<char>(height & 0xff);
    jpeg[sof + 7] = static_cast<char>(width >> 8);
    jpeg[sof + 8] = static_cast<char>(width & 0xff);
    return jpeg;
}

}  // namespace

TEST(HostileInput, EveryProgramRejectsADamagedFileOfEachFormatWithOneLine)
{
    const picture rgb = disk_picture(3);
    const std::string png =
        written_by([&](const std::string& f) { return write_png_file(f, rgb, 8, false); });
    std::string png_bad_crc = png;
    png_bad_crc[29] ^= 0x55;  // the header chunk's checksum
    const std::string tiff = written_by([&](const std::string& f) {
        return write_tiff_file(f, rgb, {8, false, false, tiff_coding::lzw, false});
    });
    // Four channels: RGBA for TIFF, CMYK for JPEG.
    picture with_alpha{rgb.width, rgb.height, 4, {}};
    for (size_t i = 0; i < rgb.samples.size(); i += 3)
        with_alpha.samples.insert(with_alpha.samples.end(),
                                  {rgb.samples[i], rgb.samples[i + 1], rgb.samples[i + 2], 255});
    const std::string fits = written_by([&](const std::string& f) {
        return write_fits_file(f, rgb, {16, 32768});
    });
    const std::string jpeg =
        written_by([&](const std::string& f) { return write_jpeg_file(f, rgb, 90); });

    const std::string damaged = "Input image file %s is damaged: ";
    const std::string layout = "Input image file %s has an unsupported layout: ";
    struct row {
        const char* label;
        std::string bytes;
        std::string message;
    } rows[] = {
        {"PNG cut in half", png.substr(0, png.size() / 2), damaged + "truncated.\n"},
        {"PNG signature alone", png.substr(0, 8), damaged + "truncated.\n"},
        {"PNG with a bad checksum", png_bad_crc, damaged + "bad checksum.\n"},
        {"PNG claiming 100000 x 100000", png_claiming(png, 100000, 100000),
         damaged + "truncated.\n"},
        {"PNG claiming 2^31 - 1 square", png_claiming(png, 0x7fffffff, 0x7fffffff),
         damaged + "truncated.\n"},
        {"TIFF cut in half", tiff.substr(0, tiff.size() / 2), damaged + "truncated.\n"},
        {"TIFF with 4 samples per pixel", written_by([&](const std::string& f) {
             return write_tiff_file(f, with_alpha, {8, false, false, tiff_coding::none, false});
         }),
         layout + "4 samples per pixel.\n"},
        {"TIFF claiming 100000 x 100000", tiff_claiming(100000, 100000, 1000),
         damaged + "truncated.\n"},
        {"FITS cut in half", fits.substr(0, fits.size() / 2), damaged + "truncated.\n"},
        {"FITS with NAXIS = 4", fits_with(fits_with(fits, "NAXIS", "4"), "EXTEND", "1", "NAXIS4"),
         layout + "NAXIS = 4.\n"},
        {"FITS claiming 100000 x 100000",
         fits_with(fits_with(fits, "NAXIS1", "100000"), "NAXIS2", "100000"),
         damaged + "truncated.\n"},
        {"FITS with 4 planes", fits_with(fits, "NAXIS3", "4"),
         layout + "NAXIS3 = 4, not 1 or 3 planes.\n"},
        {"FITS with BITPIX 64", fits_with(fits, "BITPIX", "64"), layout + "BITPIX = 64.\n"},
        {"JPEG cut in half", jpeg.substr(0, jpeg.size() / 2), damaged + "truncated.\n"},
        {"progressive JPEG cut in half", written_by([&](const std::string& f) {
                                             return write_jpeg_file(f, rgb, 90, true);
                                         }).substr(0, jpeg.size() / 2),
         damaged + "truncated.\n"},
        {"JPEG in CMYK",
         written_by([&](const std::string& f) { return write_jpeg_file(f, with_alpha, 90); }),
         layout + "4 colour components.\n"},
        {"JPEG claiming 65000 x 65000", jpeg_claiming(jpeg, 65000, 65000),
         damaged + "truncated.\n"},
        {"JPEG claiming 20000 x 6000", jpeg_claiming(jpeg, 20000, 6000), damaged + "truncated.\n"},
        {"GIF", "GIF89a\x01\0\x01\0\0\0\0;",
         "Input image file %s is not an image Velmora reads (PPM, PGM, PNG, TIFF, FITS or "
         "JPEG).\n"},
    };
    for (const reader& p : every_reader()) {
        for (const row& r : rows) {
            const std::string dir = make_temp_dir();
            const std::string img = dir + "/in.ppm";
            write_file(img, r.bytes);
            const auto before = folder_contents(dir);
            const timed_result t = run_timed(p.bin, p.args(img, dir));
            std::string message = r.message;
            message.replace(message.find("%s"), 2, img);
            const std::string what = p.name + ": " + r.label;
            expect_rejected(t, p.prefix + message, dir, before, what);
            EXPECT_LT(t.seconds, 1.0) << what;
        }
    }
    EXPECT_LT(largest_child_rss_kb(), 512 * 1024);
}

namespace
{

// The command line of `r` run on standard input, fed by a shell pipeline.
std::vector<std::string> piped(const reader& r, const std::string& feed, const std::string& dir)
{
    std::vector<std::string> args = {"-c", feed + " | exec \"$0\" \"$@\"", r.bin};
    for (const std::string& a : r.args("/dev/stdin", dir)) args.push_back(a);
    return args;
}

std::string unsupported_size(const std::string& path, int width, int height)
{
    return "Input image file " + path + " has an unsupported layout: " + std::to_string(width) +
           " x " + std::to_string(height) + " pixels, more than 134217728.\n";
}

}  // namespace

// A PPM is held to the size every format is: a frame above 2^27 pixels is
// refused before its raster is touched, though the file holds all of it
// (sparse, 134 MB that take no disk). The classic programs say it as they
// say any store they can't have.
TEST(HostileInput, EveryProgramHoldsAPpmToTheSizeOfEveryFormat)
{
    const std::string dir = make_temp_dir();
    const std::string img = dir + "/big.pgm";
    const std::string header = "P5\n11600 11600\n255\n";
    write_file(img, header);
    std::filesystem::resize_file(img, header.size() + 11600ull * 11600ull);
    for (const reader& r : every_reader()) {
        const std::string out = make_temp_dir();
        const timed_result t = run_timed(r.bin, r.args(img, out));
        const std::string message =
            r.classic ? "Memory allocation failed.\n" : unsupported_size(img, 11600, 11600);
        expect_rejected(t, r.prefix + message, out, {}, r.name);
        EXPECT_LT(t.seconds, 1.0) << r.name;
    }
    EXPECT_LT(largest_child_rss_kb(), 64 * 1024);
}

// A frame on a pipe is kept as far as its bytes arrive: a header that
// promises 396 MB with 1 MB behind it costs about that megabyte before
// "truncated", one above the size limit nothing, and a format that is
// read by name can't come from a pipe at all.
TEST(HostileInput, EveryProgramReadsAPipeOnlyAsFarAsItsBytesArrive)
{
    const std::string png_dir = make_temp_dir();
    ASSERT_TRUE(write_png_file(png_dir + "/frame.png", picture{4, 2, 3, std::vector<double>(24, 9)},
                               8, false));
    struct row {
        const char* label;
        std::string feed;
        std::string classic, other;  // the messages, "%s" the path
    } rows[] = {
        {"11000 x 12000 claimed, 1 MB sent",
         "{ printf 'P6\\n11000 12000\\n255\\n'; head -c 1000000 /dev/zero; }",
         "Input image file %s is truncated.\n", "Input image file %s is truncated.\n"},
        {"16-bit grey 11000 x 12000 claimed, 1 MB sent",
         "{ printf 'P5\\n11000 12000\\n65535\\n'; head -c 1000000 /dev/zero; }",
         "Input image file %s is truncated.\n", "Input image file %s is truncated.\n"},
        {"20000 x 20000 claimed", "{ printf 'P6\\n20000 20000\\n255\\n'; head -c 1000 /dev/zero; }",
         "Memory allocation failed.\n", unsupported_size("%s", 20000, 20000)},
        {"a PNG", "cat " + png_dir + "/frame.png",
         "Input image file %s is not a regular file: only PPM and PGM images are read from a "
         "pipe.\n",
         "Input image file %s is not a regular file: only PPM and PGM images are read from a "
         "pipe.\n"},
    };
    for (const reader& r : every_reader()) {
        if (r.name == "velmora_mosaic") continue;  // reads its maps more than once: files only
        for (const row& w : rows) {
            const std::string dir = make_temp_dir();
            const timed_result t = run_timed("/bin/sh", piped(r, w.feed, dir));
            std::string message = r.classic ? w.classic : w.other;
            const size_t at = message.find("%s");
            if (at != std::string::npos) message.replace(at, 2, "/dev/stdin");
            const std::string what = r.name + ": " + w.label;
            expect_rejected(t, r.prefix + message, dir, {}, what);
        }
    }
    EXPECT_LT(largest_child_rss_kb(), 100 * 1024);
}

// The mosaic's own inputs: a map whose header promises what its 200 bytes
// can't hold is refused from the header, before anything is sized for it;
// a map or sidecar that is a FIFO, and a sidecar beyond its bound, are
// refused without waiting.
TEST(HostileInput, MosaicRefusesForgedMapsAndSidecarsAtOnce)
{
    const std::string dir = make_temp_dir();
    const std::string png = dir + "/small.png";
    ASSERT_TRUE(write_png_file(png, picture{8, 4, 4, std::vector<double>(128, 200)}, 8, false));
    const std::string forged = dir + "/forged.png";
    write_file(forged, png_claiming(read_file(png), 20000, 20000));
    write_file(forged + ".json", "{\"cm\":10,\"b0\":0,\"gpp\":0.018}");
    const std::string fifo_map = dir + "/fifo.png";
    ASSERT_EQ(mkfifo(fifo_map.c_str(), 0600), 0);
    const std::string fifo_sidecar = dir + "/map.png";
    std::filesystem::copy_file(png, fifo_sidecar);
    ASSERT_EQ(mkfifo((fifo_sidecar + ".json").c_str(), 0600), 0);
    const std::string large = dir + "/large.png";
    std::filesystem::copy_file(png, large);
    write_file(large + ".json", "{\"cm\":10,\"b0\":0,\"gpp\":45}" + std::string(1 << 20, ' '));
    struct row {
        std::string map, message;
    } rows[] = {
        {forged, "Input image file " + forged + " is damaged: truncated.\n"},
        {fifo_map + ":0:0", "Map " + fifo_map + " is not a regular file.\n"},
        {fifo_sidecar, "Sidecar " + fifo_sidecar + ".json is not a regular file.\n"},
        {large, "Sidecar " + large + ".json is larger than 1048576 bytes.\n"},
    };
    for (const row& r : rows) {
        const std::string out = make_temp_dir();
        const timed_result t = run_timed(VELMORA_MOSAIC_BIN, {out + "/mosaic.png", r.map});
        expect_rejected(t, r.message, out, {}, r.map);
        EXPECT_LT(t.seconds, 1.0) << r.map;
    }
    EXPECT_LT(largest_child_rss_kb(), 64 * 1024);
}
