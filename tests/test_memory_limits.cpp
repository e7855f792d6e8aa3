// Every program under a limit on its address space, swept from the least a
// program needs to be loaded at all to more than it ever takes. A run
// writes what it writes without the limit, byte for byte, or ends with its
// one line for memory it can't have, exit 1 and no file left behind; never
// an abort, whether the allocation or the start of a thread failed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "image_files.h"
#include "render.h"
#include "run_program.h"

namespace
{

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;  // the sanitizers reserve terabytes of shadow memory
#else
constexpr bool sanitized = false;
#endif

// Limits in MiB, from about the least the C and C++ libraries need to be
// mapped (the codec libraries are loaded only for a file of their format).
const int limits_mib[] = {8, 10, 12, 16, 20, 24, 28, 32, 40, 48, 64, 96, 128, 256, 512};

struct sweep_case {
    std::string name;
    std::string bin;
    std::vector<std::string> args;  // "OUT" stands for the output folder
    std::vector<std::string> outputs;
    std::string memory_line;
};

std::vector<std::string> in_folder(const std::vector<std::string>& args, const std::string& dir)
{
    std::vector<std::string> out;
    for (std::string a : args) {
        const size_t at = a.find("OUT");
        if (at != std::string::npos) a.replace(at, 3, dir);
        out.push_back(a);
    }
    return out;
}

std::set<std::string> folder_contents(const std::string& dir)
{
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// The text with every mention of the folder `dir` as "OUT".
std::string with_folder_named(std::string text, const std::string& dir)
{
    for (size_t at; (at = text.find(dir)) != std::string::npos;)
        text.replace(at, dir.size(), "OUT");
    return text;
}

// An output file as the run wrote it, the folder named "OUT" in it (the
// mosaic's sidecar names its files).
std::string output_of(const std::string& dir, const std::string& file)
{
    return with_folder_named(read_file(dir + "/" + file), dir);
}

// The run with at most `mib` MiB of address space (0: no limit), its
// output folder named "OUT" in what it prints.
run_result run_limited(const sweep_case& c, const std::string& dir, int mib)
{
    run_result r = wait_for_program(start_program(c.bin, in_folder(c.args, dir), [mib] {
        const rlim_t bytes = static_cast<rlim_t>(mib) << 20;
        const rlimit limit{bytes, bytes};
        if (mib > 0) setrlimit(RLIMIT_AS, &limit);
        alarm(60);  // a run that hangs ends by a signal, which fails the test
    }));
    r.out = with_folder_named(r.out, dir);
    return r;
}

}  // namespace

TEST(MemoryLimit, EveryProgramMapsAsWithoutOrSaysMemoryAllocationFailed)
{
    if (sanitized) GTEST_SKIP() << "an address-space limit and a sanitizer's shadow don't mix";
    render::disk_scene scene;
    scene.width = 320;
    scene.height = 240;
    scene.xc = 160.3;
    scene.yc = 119.6;
    scene.ra = 100;
    scene.rp = 94;
    scene.cm_deg = 200;
    scene.b0_deg = -3;
    scene.supersample = 1;
    const std::string in = make_temp_dir();
    const std::string frame = in + "/frame.ppm", png_frame = in + "/frame.png";
    const std::vector<unsigned char> rgb = render::render_disk(scene);
    ASSERT_TRUE(render::write_ppm_file(frame, scene.width, scene.height, rgb, {}));
    ASSERT_TRUE(write_png_file(
        png_frame, picture{scene.width, scene.height, 3, {rgb.begin(), rgb.end()}}, 8, false));
    const render::limb_points l = render::disk_limb_points(scene);
    const auto num = [](double v) { return std::to_string(v); };
    const std::vector<std::string> classic_tail = {"40", "80", "1", "0.5"};
    auto classic = [&](const char* name, const std::string& bin, std::vector<std::string> limb,
                       std::vector<std::string> tail) {
        std::vector<std::string> args = {frame, "OUT/map.ppm", "200", "-3"};
        args.insert(args.end(), limb.begin(), limb.end());
        args.insert(args.end(), tail.begin(), tail.end());
        return sweep_case{name, bin, args, {"map.ppm"}, "Memory allocation failed.\n"};
    };
    const std::vector<std::string> east_west = {num(l.east.x), num(l.east.y), num(l.west.x),
                                                num(l.west.y)};
    const std::vector<std::string> north_south = {num(l.north.x), num(l.north.y), num(l.south.x),
                                                  num(l.south.y)};
    // Two maps of the frame for the mosaic, made without a limit.
    for (const char* cm : {"200", "100"}) {
        std::vector<std::string> args = {frame, in + "/map" + cm + ".ppm", cm, "-3"};
        args.insert(args.end(), east_west.begin(), east_west.end());
        args.insert(args.end(), {"40", "80", "1", "0.5"});
        ASSERT_EQ(run_program(VELMORA_BIN, args).status, 0);
    }
    std::vector<sweep_case> cases = {
        classic("velmora", VELMORA_BIN, east_west, classic_tail),
        classic("velmora_phase", VELMORA_PHASE_BIN, north_south, classic_tail),
        classic("velmora_phase_polar", VELMORA_POLAR_BIN, north_south,
                {"40", "N", "0", "80", "1", "0.5"}),
        {"velmora_fit", VELMORA_FIT_BIN, {frame}, {}, "velmora_fit: Memory allocation failed.\n"},
        // A codec library to be loaded on the way.
        {"velmora_fit, PNG frame",
         VELMORA_FIT_BIN,
         {png_frame},
         {},
         "velmora_fit: Memory allocation failed.\n"},
        {"velmora_mosaic",
         VELMORA_MOSAIC_BIN,
         {"--balance", "--sources", "OUT/sources.png", "OUT/mosaic.png", in + "/map200.ppm:200:-3",
          in + "/map100.ppm:100:-3"},
         {"mosaic.png", "mosaic.png.json", "sources.png"},
         "Memory allocation failed.\n"},
    };
#ifdef VELMORA_MAP_BIN
    cases.push_back({"velmora_map",
                     VELMORA_MAP_BIN,
                     {"--cm", "200", "--b0", "-3", "--gpp", "0.5", frame, "OUT/map.png"},
                     {"map.png", "map.png.json"},
                     "Memory allocation failed.\n"});
    cases.push_back({"velmora_map, 8-bit PPM",
                     VELMORA_MAP_BIN,
                     {"--cm", "200", "--b0", "-3", "--projection", "north", frame, "OUT/map.ppm"},
                     {"map.ppm", "map.ppm.json"},
                     "Memory allocation failed.\n"});
#endif
#ifdef VELMORA_DEROTATE_BIN
    cases.push_back({"velmora_derotate",
                     VELMORA_DEROTATE_BIN,
                     {"--planet", "jupiter", "--north", "-10", "--balance", "OUT/derotated.png",
                      frame + "@2026-01-10T03:00", png_frame + "@2026-01-10T03:03"},
                     {"derotated.png", "derotated.png.json"},
                     "Memory allocation failed.\n"});
#endif
#ifdef VELMORA_EPHEM_BIN
    cases.push_back({"velmora_ephem",
                     VELMORA_EPHEM_BIN,
                     {"jupiter", "2024-01-01T00:00"},
                     {},
                     "Memory allocation failed.\n"});
#endif

    int ran = 0, refused = 0;
    for (const sweep_case& c : cases) {
        const std::string ref_dir = make_temp_dir();
        const run_result ref = run_limited(c, ref_dir, 0);
        ASSERT_EQ(ref.status, 0) << c.name << ": " << ref.err;
        bool succeeded = false;
        for (const int mib : limits_mib) {
            const std::string dir = make_temp_dir();
            const run_result r = run_limited(c, dir, mib);
            const std::string what = c.name + " in " + std::to_string(mib) + " MiB";
            if (r.status == 127 &&
                r.err.find("error while loading shared libraries") != std::string::npos)
                continue;  // not started: too little for the loader
            ran++;
            ASSERT_EQ(r.signal, 0) << what << " ended by signal " << r.signal << ": " << r.err;
            if (r.status == 0) {
                succeeded = true;
                EXPECT_EQ(r.out, ref.out) << what;
                for (const std::string& f : c.outputs)
                    EXPECT_TRUE(output_of(dir, f) == output_of(ref_dir, f))
                        << what << ": " << f << " differs from the run without a limit";
            } else {
                refused++;
                EXPECT_EQ(r.status, 1) << what;
                EXPECT_EQ(r.err, c.memory_line) << what;
                EXPECT_TRUE(folder_contents(dir).empty()) << what << ": a file was left behind";
            }
        }
        EXPECT_TRUE(succeeded) << c.name << " never ran to the end, even in 512 MiB";
    }
    // The sweep reached both ends: runs that could not have their memory,
    // and runs that could.
    EXPECT_GT(ran, 0);
    EXPECT_GT(refused, 0);
}
