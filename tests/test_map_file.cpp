// The map file as the programs leave it: replaced whole or not at all, never
// the input frame.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "fixtures.h"
#include "run_program.h"

namespace
{

const std::string old_map = "P6\n# the good map of last night\n2 1\n255\n\1\2\3\4\5\6";

// The frame in a directory of its own, so that the map's directory holds
// nothing but the map and whatever a run leaves next to it.
struct scene {
    std::string frame, map_dir, map;
};

scene make_scene()
{
    scene s;
    s.frame = make_temp_dir() + "/disk.ppm";
    write_file(s.frame, ppm_bytes(120, 100, coloured_disk_raster()));
    s.map_dir = make_temp_dir();
    s.map = s.map_dir + "/map.ppm";
    return s;
}

// velmora on the frame; GPP sets the size of the map: 0.05 gives 7200 x
// 3600 pixels, 78 MB.
std::vector<std::string> velmora_args(const std::string& frame, const std::string& map,
                                      const std::string& gpp = "2", const std::string& cm = "120")
{
    return {frame, map, cm, "-5", "100", "50", "20", "51", "30", "80", gpp, "0.8"};
}

}  // namespace

// The signal comes while the map is being written: the program is stopped
// the moment it holds a file open in the map's directory (its temporary, with
// or without a name), the signal sent, and it goes on.
TEST(MapFile, KilledRunLeavesTheOldMapAndNoTemporary)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        const scene s = make_scene();
        write_file(s.map, old_map);
        const started_program p = start_program(VELMORA_BIN, velmora_args(s.frame, s.map, "0.05"));
        std::string temp;
        const bool appeared = wait_until_holding_file_in(p.pid, s.map_dir, temp);
        kill(p.pid, SIGSTOP);
        const bool still_writing = appeared && holds_file_in(p.pid, s.map_dir, temp);
        kill(p.pid, sig);
        kill(p.pid, SIGCONT);
        const run_result r = wait_for_program(p);
        ASSERT_TRUE(still_writing) << "the signal came too late to test anything: " << r.err;
        EXPECT_NE(temp, std::filesystem::canonical(s.map).string());
        EXPECT_EQ(r.signal, sig) << r.err;
        EXPECT_EQ(r.out.find("Map written"), std::string::npos);
        EXPECT_EQ(read_file(s.map), old_map) << sig;
        EXPECT_EQ(directory_entries(s.map_dir), std::vector<std::string>{"map.ppm"}) << sig;
    }
}

// A file-size limit makes the write fail part way, as a full disk would.
TEST(MapFile, FailedWriteLeavesTheOldMapAndNoTemporary)
{
    for (bool old_exists : {true, false}) {
        const scene s = make_scene();
        if (old_exists) write_file(s.map, old_map);
        const started_program p =
            start_program(VELMORA_BIN, velmora_args(s.frame, s.map, "0.25"), [] {
                const rlimit limit = {1 << 20, 1 << 20};  // the map is 3 MB
                setrlimit(RLIMIT_FSIZE, &limit);
                signal(SIGXFSZ, SIG_IGN);
            });
        const run_result r = wait_for_program(p);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, "Cannot write map file " + s.map + ".\n");
        EXPECT_EQ(r.out.find("Map written"), std::string::npos);
        if (old_exists) {
            EXPECT_EQ(read_file(s.map), old_map);
            EXPECT_EQ(directory_entries(s.map_dir), std::vector<std::string>{"map.ppm"});
        } else {
            EXPECT_EQ(directory_entries(s.map_dir), std::vector<std::string>{});
        }
    }
}

// Both runs are held the moment each holds a file open in the map's
// directory and let go together, so that their writes overlap.
TEST(MapFile, TwoRunsRacingForOneMapLeaveOneOfTheTwoWhole)
{
    const scene s = make_scene();
    // Two different maps of 78 MB each: the old way of writing mixed them
    // in two trials out of three.
    ASSERT_EQ(run_program(VELMORA_BIN, velmora_args(s.frame, s.map, "0.05", "120")).status, 0);
    const std::string first = read_file(s.map);
    ASSERT_EQ(run_program(VELMORA_BIN, velmora_args(s.frame, s.map, "0.05", "300")).status, 0);
    const std::string second = read_file(s.map);
    ASSERT_NE(first, second);
    for (int trial = 0; trial < 3; trial++) {
        started_program runs[2];
        bool held = true;
        const char* cm[2] = {"120", "300"};
        for (int k = 0; k < 2; k++) {
            runs[k] = start_program(VELMORA_BIN, velmora_args(s.frame, s.map, "0.05", cm[k]));
            std::string name;
            held = wait_until_holding_file_in(runs[k].pid, s.map_dir, name) && held;
            kill(runs[k].pid, SIGSTOP);
        }
        for (const auto& p : runs) kill(p.pid, SIGCONT);
        EXPECT_EQ(wait_for_program(runs[0]).status, 0);
        EXPECT_EQ(wait_for_program(runs[1]).status, 0);
        EXPECT_TRUE(held);
        const std::string map = read_file(s.map);
        EXPECT_TRUE(map == first || map == second) << "trial " << trial;
        EXPECT_EQ(directory_entries(s.map_dir), std::vector<std::string>{"map.ppm"});
    }
}

TEST(MapFile, DeviceAndFifoAreWrittenDirectly)
{
    const scene s = make_scene();
    ASSERT_EQ(run_program(VELMORA_BIN, velmora_args(s.frame, s.map)).status, 0);
    const std::string expected = read_file(s.map);

    run_result r = run_program(VELMORA_BIN, velmora_args(s.frame, "/dev/null"));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Map written to PPM image file /dev/null\n"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

    const std::string fifo = s.map_dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] { received = read_file(fifo); });
    r = run_program(VELMORA_BIN, velmora_args(s.frame, fifo));
    // Should the program never have opened the FIFO, let the reader go.
    const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) close(fd);
    reader.join();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(received, expected);
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
    EXPECT_EQ(directory_entries(s.map_dir), (std::vector<std::string>{"fifo", "map.ppm"}));
}

TEST(MapFile, SymbolicLinkStaysAndItsTargetIsReplaced)
{
    const scene s = make_scene();
    ASSERT_EQ(run_program(VELMORA_BIN, velmora_args(s.frame, s.map)).status, 0);
    const std::string expected = read_file(s.map);

    const std::string target_dir = make_temp_dir();
    write_file(target_dir + "/real.ppm", old_map);
    const std::string link = s.map_dir + "/link.ppm";
    std::filesystem::create_symlink(target_dir + "/real.ppm", link);
    const run_result r = run_program(VELMORA_BIN, velmora_args(s.frame, link));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(read_file(target_dir + "/real.ppm"), expected);
    EXPECT_EQ(directory_entries(target_dir), std::vector<std::string>{"real.ppm"});
    EXPECT_EQ(directory_entries(s.map_dir), (std::vector<std::string>{"link.ppm", "map.ppm"}));
}

// Refused before the frame is read: nothing printed, the frame untouched.
TEST(MapFile, RefusesToWriteTheMapOverTheFrame)
{
    const scene s = make_scene();
    const std::string frame_bytes = read_file(s.frame);
    const std::string dir = std::filesystem::path(s.frame).parent_path().string();
    std::filesystem::create_hard_link(s.frame, dir + "/hard.ppm");
    std::filesystem::create_symlink("disk.ppm", dir + "/soft.ppm");
    const std::vector<std::string> phase = {"120", "-5", "60", "5", "60",
                                            "85",  "30", "80", "1", "0.8"};
    const std::vector<std::string> polar = {"120", "-20", "60", "5",  "60",  "85",
                                            "30",  "N",   "60", "80", "0.5", "0.8"};
    struct {
        std::string program, mapfile;
        std::vector<std::string> numbers;
    } cases[] = {
        {VELMORA_BIN, s.frame, {}},
        {VELMORA_BIN, dir + "/./disk.ppm", {}},
        {VELMORA_BIN, dir + "/hard.ppm", {}},
        {VELMORA_BIN, dir + "/soft.ppm", {}},
        {VELMORA_PHASE_BIN, dir + "/hard.ppm", phase},
        {VELMORA_POLAR_BIN, dir + "/soft.ppm", polar},
    };
    for (const auto& c : cases) {
        std::vector<std::string> a = velmora_args(s.frame, c.mapfile);
        if (!c.numbers.empty()) {
            a = {s.frame, c.mapfile};
            a.insert(a.end(), c.numbers.begin(), c.numbers.end());
        }
        const run_result r = run_program(c.program, a);
        EXPECT_EQ(r.status, 1) << c.mapfile;
        EXPECT_EQ(r.err, "Map file " + c.mapfile + " is the input image file.\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(read_file(s.frame), frame_bytes) << c.mapfile;
        EXPECT_TRUE(std::filesystem::is_symlink(dir + "/soft.ppm"));
    }
    EXPECT_EQ(directory_entries(dir),
              (std::vector<std::string>{"disk.ppm", "hard.ppm", "soft.ppm"}));
}
