// A map and its sidecar as velmora_map and velmora_mosaic leave them when a
// run is killed, meets a full disk, or races another run on the same map:
// the old pair, the new pair, or (a kill between the two renames, two runs
// interleaved) the new map beside the old sidecar, which the run id tells and
// every reader sees through.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "json_fields.h"
#include "map_files.h"
#include "read_map_image.h"
#include "roundtrip.h"
#include "run_program.h"
#include "write_steps.h"

namespace
{

// The files of a directory by name.
using file_set = std::map<std::string, std::string>;

file_set files_in(const std::string& dir)
{
    file_set f;
    for (const std::string& n : directory_entries(dir)) f[n] = read_file(dir + "/" + n);
    return f;
}

void restore(const std::string& dir, const file_set& files)
{
    for (const std::string& n : directory_entries(dir)) std::filesystem::remove(dir + "/" + n);
    for (const auto& [name, bytes] : files) write_file(dir + "/" + name, bytes);
}

// A Jupiter-like frame in a directory of its own.
std::string frame_file()
{
    render::disk_scene s;
    s.width = 240;
    s.height = 200;
    s.xc = 120.3;
    s.yc = 100.2;
    s.ra = 80;
    s.rp = 75;
    s.cm_deg = 200;
    s.b0_deg = -3;
    s.beta = 0.5;
    const std::string path = make_temp_dir() + "/frame.ppm";
    EXPECT_TRUE(write_scene(path, s));
    return path;
}

std::vector<std::string> map_args(const std::string& img, const std::string& map, const char* cm,
                                  bool skip = false)
{
    std::vector<std::string> a = {"--json", "--cm",      cm,  "--b0", "-3", "--gpp",
                                  "2",      "--threads", "1", img,    map};
    if (skip) a.insert(a.begin(), "--skip-existing");
    return a;
}

map_record record_of(const std::string& map)
{
    map_image_info info;
    std::string message;
    map_record r;
    EXPECT_TRUE(read_map_info(map.c_str(), info, message)) << message;
    EXPECT_EQ(read_map_record(map, info, r, message), record_read::found) << message;
    return r;
}

// The trials: the run held at each of its write steps in turn, and there
// killed, sent SIGTERM or given a full disk.
struct trial_counts {
    int trials = 0, old_pair = 0, new_pair = 0, mixed = 0;
};

}  // namespace

// velmora_map replacing a map and its sidecar, stopped at every step with
// which it writes them. Killed (SIGKILL), it leaves the old pair or the new
// one, or, killed between the two renames only, the new map beside the old
// sidecar: the map's own record then says which run made it, velmora_mosaic
// takes that record and says so, and --skip-existing makes the map again
// (and leaves a whole pair alone). A temporary left behind goes with the next
// run, skipping or not. SIGTERM leaves a whole pair
// and no temporary; a full disk at any write leaves the old pair, one line
// naming the file and status 1.
TEST(MapPair, VelmoraMapAtEveryWriteStep)
{
    if (!write_steps_supported()) GTEST_SKIP() << "needs x86-64 Linux and ptrace";
    const std::string img = frame_file();
    const std::string dir = make_temp_dir(), map = dir + "/map.png", sidecar = map + ".json";
    ASSERT_EQ(run_program(VELMORA_MAP_BIN, map_args(img, map, "200")).status, 0);
    const file_set old_pair = files_in(dir);
    const std::string scratch = make_temp_dir();
    ASSERT_EQ(run_program(VELMORA_MAP_BIN, map_args(img, scratch + "/map.png", "210")).status, 0);
    const file_set new_pair = files_in(scratch);
    ASSERT_NE(old_pair.at("map.png.json"), new_pair.at("map.png.json"));

    const std::vector<std::string> steps =
        write_steps_of(VELMORA_MAP_BIN, map_args(img, map, "210"), dir);
    restore(dir, old_pair);
    std::string listed;
    for (const std::string& s : steps) listed += s + "; ";
    // The map and the sidecar each written to a temporary without a name and
    // flushed, then both named, then renamed: the map first.
    ASSERT_GE(steps.size(), 10u) << listed;
    EXPECT_EQ(steps.front(), "openat (unnamed)") << listed;
    const std::vector<std::string> last(steps.end() - 4, steps.end());
    EXPECT_EQ(last, (std::vector<std::string>{"linkat .part", "linkat .part", "rename map.png",
                                              "rename map.png.json"}))
        << listed;

    for (const step_action action :
         {step_action::kill, step_action::terminate, step_action::full_disk}) {
        trial_counts n;
        for (int k = 1; k <= static_cast<int>(steps.size()); k++) {
            const std::string& step = steps[k - 1];
            const bool writes = step.rfind("write", 0) == 0 || step.rfind("fsync", 0) == 0;
            if (action == step_action::full_disk && !writes) continue;
            restore(dir, old_pair);
            traced_program t = start_traced(VELMORA_MAP_BIN, map_args(img, map, "210"), dir);
            ASSERT_TRUE(advance_to_step(t, k)) << step;
            const run_result r = finish_traced(t, action);
            const std::string where = step + " (step " + std::to_string(k) + ")";
            n.trials++;
            const std::string m = read_file(map), s = read_file(sidecar);
            const bool map_new = m == new_pair.at("map.png"), map_old = m == old_pair.at("map.png");
            const bool side_new = s == new_pair.at("map.png.json");
            const bool side_old = s == old_pair.at("map.png.json");
            ASSERT_TRUE(map_new || map_old) << where;
            ASSERT_TRUE(side_new || side_old) << where;
            EXPECT_FALSE(map_old && side_new) << where;
            n.old_pair += map_old && side_old;
            n.new_pair += map_new && side_new;
            if (action == step_action::kill) {
                EXPECT_EQ(r.signal, SIGKILL) << where;
                if (map_new && side_old) {
                    n.mixed++;
                    EXPECT_EQ(step, "rename map.png.json") << "mixed only between the renames";
                    const map_record rec = record_of(map);
                    EXPECT_TRUE(rec.embedded);
                    EXPECT_FALSE(rec.sidecar_agrees) << where;
                    EXPECT_EQ(rec.meta.frame->view.cm, 210);
                    const run_result mosaic =
                        run_program(VELMORA_MOSAIC_BIN, {"--json", scratch + "/mosaic.png", map});
                    EXPECT_EQ(mosaic.status, 0) << mosaic.err;
                    EXPECT_NE(mosaic.err.find("Note: sidecar " + sidecar + " is another run's"),
                              std::string::npos)
                        << mosaic.err;
                    EXPECT_NE(mosaic.err.find("the record in " + map + " itself is used."),
                              std::string::npos);
                    EXPECT_EQ(json_field_number(mosaic.out, "cm"), 210);
                }
                // The next run with --skip-existing: a whole pair (old or
                // new) is left alone, the new map beside the old sidecar made
                // again; no temporary is left either way.
                const run_result again =
                    run_program(VELMORA_MAP_BIN, map_args(img, map, "210", true));
                EXPECT_EQ(again.status, 0) << again.err;
                const bool whole = map_new == side_new;
                EXPECT_EQ(json_field(again.out, "status"), whole ? "\"skipped\"" : "\"ok\"")
                    << where;
                EXPECT_TRUE(files_in(dir) == (map_old ? old_pair : new_pair))
                    << where << ": " << directory_entries(dir).size() << " files";
            } else if (action == step_action::terminate) {
                EXPECT_EQ(r.signal, SIGTERM) << where;
                EXPECT_TRUE(map_old == side_old) << where;
                EXPECT_EQ(directory_entries(dir),
                          (std::vector<std::string>{"map.png", "map.png.json"}))
                    << where;
            } else {
                EXPECT_EQ(r.status, 1) << where;
                EXPECT_TRUE(r.err == "Cannot write file " + map + ".\n" ||
                            r.err == "Cannot write file " + sidecar + ".\n")
                    << where << ": " << r.err;
                EXPECT_TRUE(map_old && side_old) << where;
                EXPECT_EQ(directory_entries(dir),
                          (std::vector<std::string>{"map.png", "map.png.json"}))
                    << where;
            }
        }
        std::printf(
            "velmora_map, %s at each of %d write steps: old pair %d, new pair %d, new map "
            "beside the old sidecar %d\n",
            action == step_action::kill        ? "SIGKILL"
            : action == step_action::terminate ? "SIGTERM"
                                               : "a full disk",
            n.trials, n.old_pair, n.new_pair, n.mixed);
        EXPECT_EQ(n.mixed, action == step_action::kill ? 1 : 0);
    }
}

// Two runs on one map whose renames interleave: the first renames its map,
// the second its map and sidecar, the first its sidecar. The map is the
// second run's, the sidecar the first's: the map's record tells, the mosaic
// takes the map's record, and --skip-existing makes the map again.
TEST(MapPair, InterleavedRenamesOfTwoRuns)
{
    if (!write_steps_supported()) GTEST_SKIP() << "needs x86-64 Linux and ptrace";
    const std::string img = frame_file();
    const std::string dir = make_temp_dir(), map = dir + "/map.png", sidecar = map + ".json";
    traced_program first = start_traced(VELMORA_MAP_BIN, map_args(img, map, "200"), dir);
    bool held = false;
    while (advance_to_step(first, first.steps + 1))
        if (first.held_call == "rename" && first.held_path == sidecar) {
            held = true;
            break;
        }
    ASSERT_TRUE(held) << "the first run never renamed its sidecar";
    ASSERT_EQ(run_program(VELMORA_MAP_BIN, map_args(img, map, "210")).status, 0);
    const std::string second_map = read_file(map);
    EXPECT_EQ(finish_traced(first).status, 0);
    EXPECT_TRUE(read_file(map) == second_map);
    EXPECT_EQ(json_field_number(read_file(sidecar), "cm"), 200);

    const map_record rec = record_of(map);
    EXPECT_TRUE(rec.embedded);
    EXPECT_FALSE(rec.sidecar_agrees);
    EXPECT_EQ(rec.meta.frame->view.cm, 210);
    const run_result mosaic = run_program(VELMORA_MOSAIC_BIN, {"--json", dir + "/m.png", map});
    EXPECT_EQ(mosaic.status, 0) << mosaic.err;
    EXPECT_EQ(json_field_number(mosaic.out, "cm"), 210);
    EXPECT_EQ(json_field(mosaic.out, "record"), "\"map\"");
    EXPECT_NE(mosaic.err.find("is another run's"), std::string::npos) << mosaic.err;
    const run_result again = run_program(VELMORA_MAP_BIN, map_args(img, map, "210", true));
    EXPECT_EQ(json_field(again.out, "status"), "\"ok\"");
    EXPECT_TRUE(record_of(map).sidecar_agrees);
}

// velmora_mosaic replacing a mosaic, its sidecar and its source plane: a kill
// at any write step leaves each old or new, the three renamed in that order;
// a full disk at any of them leaves all three old.
TEST(MapPair, VelmoraMosaicAtEveryWriteStep)
{
    if (!write_steps_supported()) GTEST_SKIP() << "needs x86-64 Linux and ptrace";
    const std::string img = frame_file();
    const std::string maps = make_temp_dir();
    std::vector<std::string> inputs;
    for (const char* cm : {"200", "320", "80"}) {
        const std::string m = maps + "/map" + cm + ".png";
        ASSERT_EQ(run_program(VELMORA_MAP_BIN, map_args(img, m, cm)).status, 0);
        inputs.push_back(m);
    }
    const std::string dir = make_temp_dir(), out = dir + "/mosaic.png";
    // The old files made in another mode with the maps in the other order
    // (which numbers them differently in the source plane): all three
    // differ from the new.
    const auto args = [&](const char* mode, const std::string& to) {
        std::vector<std::string> a = {
            "--mode", mode, "--threads", "1", "--sources", to + ".sources.png", to};
        if (mode[0] == 'b')
            a.insert(a.end(), inputs.rbegin(), inputs.rend());
        else
            a.insert(a.end(), inputs.begin(), inputs.end());
        return a;
    };
    ASSERT_EQ(run_program(VELMORA_MOSAIC_BIN, args("best", out)).status, 0);
    const file_set old_files = files_in(dir);
    // The sidecar names the output: the new files are made under the same names.
    ASSERT_EQ(run_program(VELMORA_MOSAIC_BIN, args("mean", out)).status, 0);
    const file_set new_files = files_in(dir);
    for (const auto& [name, bytes] : new_files) ASSERT_NE(bytes, old_files.at(name)) << name;
    restore(dir, old_files);
    const std::vector<std::string> steps =
        write_steps_of(VELMORA_MOSAIC_BIN, args("mean", out), dir);
    restore(dir, old_files);
    std::string listed;
    for (const std::string& s : steps) listed += s + "; ";
    const std::vector<std::string> last(steps.end() - 3, steps.end());
    EXPECT_EQ(last, (std::vector<std::string>{"rename mosaic.png", "rename mosaic.png.json",
                                              "rename mosaic.png.sources.png"}))
        << listed;
    for (const step_action action : {step_action::kill, step_action::full_disk}) {
        int mixed = 0;
        for (int k = 1; k <= static_cast<int>(steps.size()); k++) {
            const std::string& step = steps[k - 1];
            const bool writes = step.rfind("write", 0) == 0 || step.rfind("fsync", 0) == 0;
            if (action == step_action::full_disk && !writes) continue;
            restore(dir, old_files);
            traced_program t = start_traced(VELMORA_MOSAIC_BIN, args("mean", out), dir);
            ASSERT_TRUE(advance_to_step(t, k));
            const run_result r = finish_traced(t, action);
            std::vector<bool> is_new;
            for (const char* name : {"mosaic.png", "mosaic.png.json", "mosaic.png.sources.png"}) {
                const std::string now = read_file(dir + "/" + name);
                ASSERT_TRUE(now == old_files.at(name) || now == new_files.at(name))
                    << step << " " << name;
                is_new.push_back(now == new_files.at(name));
            }
            // Renamed in order: a new file never follows an old one.
            EXPECT_TRUE(is_new[0] >= is_new[1] && is_new[1] >= is_new[2]) << step;
            mixed += is_new[0] != is_new[2];
            if (action == step_action::full_disk) {
                EXPECT_EQ(r.status, 1) << step;
                EXPECT_FALSE(is_new[0]) << step;
                EXPECT_EQ(directory_entries(dir).size(), 3u) << step;
            } else if (is_new[0] && !is_new[1]) {
                const map_record rec = record_of(out);
                EXPECT_FALSE(rec.sidecar_agrees) << step;
            }
        }
        EXPECT_EQ(mixed, action == step_action::kill ? 2 : 0);
    }
}
