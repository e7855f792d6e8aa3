// Replacing a file: the old one stays whole until the new one is complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "replace_file.h"
#include "run_program.h"
#include "unnamed_temporaries.h"

namespace
{

mode_t permission_bits(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// A writer that puts out `bytes` bytes of `fill` and reports `result`.
std::function<bool(std::FILE*)> writer(size_t bytes, char fill, bool result = true)
{
    return [=](std::FILE* f) {
        const std::string block(bytes, fill);
        return std::fwrite(block.data(), 1, block.size(), f) == block.size() && result;
    };
}

}  // namespace

TEST(ReplaceFile, NewFileGetsItsContentsAndTheUmaskMode)
{
    const std::string dir = make_temp_dir();
    const mode_t old_mask = umask(027);
    const replace_status s = replace_file((dir + "/map.ppm").c_str(), writer(5000, 'n'));
    umask(old_mask);
    ASSERT_EQ(s, replace_status::ok);
    EXPECT_EQ(read_file(dir + "/map.ppm"), std::string(5000, 'n'));
    EXPECT_EQ(permission_bits(dir + "/map.ppm"), 0640u);
    EXPECT_EQ(directory_entries(dir), std::vector<std::string>{"map.ppm"});
}

TEST(ReplaceFile, ReplacedFileKeepsItsPermissionBits)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/map.ppm";
    write_file(path, "old map");
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    ASSERT_EQ(replace_file(path.c_str(), writer(3, 'n')), replace_status::ok);
    EXPECT_EQ(read_file(path), "nnn");
    EXPECT_EQ(permission_bits(path), 0604u);
    EXPECT_EQ(directory_entries(dir), std::vector<std::string>{"map.ppm"});
}

TEST(ReplaceFile, FailedWriteLeavesTheOldFileAndNoTemporary)
{
    struct {
        bool old_exists;
        size_t bytes_before_failure;
    } cases[] = {{true, 0}, {true, 3 << 20}, {false, 0}, {false, 3 << 20}};
    for (const auto& c : cases) {
        const std::string dir = make_temp_dir();
        const std::string path = dir + "/map.ppm";
        if (c.old_exists) write_file(path, "old map");
        EXPECT_EQ(replace_file(path.c_str(), writer(c.bytes_before_failure, 'n', false)),
                  replace_status::cannot_write);
        if (c.old_exists) {
            EXPECT_EQ(read_file(path), "old map");
            EXPECT_EQ(directory_entries(dir), std::vector<std::string>{"map.ppm"});
        } else {
            EXPECT_EQ(directory_entries(dir), std::vector<std::string>{});
        }
    }
}

TEST(ReplaceFile, CannotOpenWhereNoFileCanBeMade)
{
    const std::string dir = make_temp_dir();
    EXPECT_EQ(replace_file((dir + "/none/map.ppm").c_str(), writer(1, 'n')),
              replace_status::cannot_open);
    EXPECT_EQ(replace_file(dir.c_str(), writer(1, 'n')), replace_status::cannot_open);
    // No file name at all: nothing is created in the current directory.
    EXPECT_EQ(replace_file("", writer(1, 'n')), replace_status::cannot_open);
    EXPECT_EQ(replace_file((dir + "/new/").c_str(), writer(1, 'n')), replace_status::cannot_open);
    EXPECT_EQ(directory_entries(dir), std::vector<std::string>{});
}

TEST(ReplaceFile, SymbolicLinkKeepsPointingAtTheReplacedTarget)
{
    const std::string dir = make_temp_dir();
    std::filesystem::create_directory(dir + "/maps");
    write_file(dir + "/maps/real.ppm", "old map");
    ASSERT_EQ(chmod((dir + "/maps/real.ppm").c_str(), 0600), 0);
    // A relative link, through a second link, and one whose target is missing.
    std::filesystem::create_symlink("maps/real.ppm", dir + "/link.ppm");
    std::filesystem::create_symlink("link.ppm", dir + "/link2.ppm");
    std::filesystem::create_symlink("maps/new.ppm", dir + "/dangling.ppm");

    ASSERT_EQ(replace_file((dir + "/link2.ppm").c_str(), writer(4, 'n')), replace_status::ok);
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link.ppm"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/link2.ppm"));
    EXPECT_EQ(read_file(dir + "/maps/real.ppm"), "nnnn");
    EXPECT_EQ(permission_bits(dir + "/maps/real.ppm"), 0600u);

    ASSERT_EQ(replace_file((dir + "/dangling.ppm").c_str(), writer(2, 'd')), replace_status::ok);
    EXPECT_TRUE(std::filesystem::is_symlink(dir + "/dangling.ppm"));
    EXPECT_EQ(read_file(dir + "/maps/new.ppm"), "dd");
    EXPECT_EQ(directory_entries(dir + "/maps"), (std::vector<std::string>{"new.ppm", "real.ppm"}));
    EXPECT_EQ(directory_entries(dir),
              (std::vector<std::string>{"dangling.ppm", "link.ppm", "link2.ppm", "maps"}));

    std::filesystem::create_symlink("loop.ppm", dir + "/loop.ppm");
    EXPECT_EQ(replace_file((dir + "/loop.ppm").c_str(), writer(1, 'n')),
              replace_status::cannot_open);
}

// A signal during the write ends the process with that signal, and takes the
// temporary with it. Raised while the writer runs, the handler removes the
// temporary; raised while blocked, it is still pending when the write ends,
// and the temporary is not renamed.
TEST(ReplaceFile, SignalDuringTheWriteLeavesTheOldFile)
{
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        for (bool blocked : {false, true}) {
            const std::string dir = make_temp_dir();
            const std::string path = dir + "/map.ppm";
            write_file(path, "old map");
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                replace_file(path.c_str(), [&](std::FILE* f) {
                    std::fputs("half a map", f);
                    std::fflush(f);
                    if (blocked) {
                        sigset_t set;
                        sigemptyset(&set);
                        sigaddset(&set, sig);
                        pthread_sigmask(SIG_BLOCK, &set, nullptr);
                    }
                    raise(sig);
                    return true;
                });
                _exit(0);
            }
            int wstatus = 0;
            waitpid(pid, &wstatus, 0);
            const std::string where = std::to_string(sig) + (blocked ? " blocked" : "");
            EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == sig) << where;
            EXPECT_EQ(read_file(path), "old map") << where;
            EXPECT_EQ(directory_entries(dir), std::vector<std::string>{"map.ppm"}) << where;
        }
    }
}

TEST(ReplaceFile, IgnoredSignalStaysIgnored)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/map.ppm";
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        signal(SIGHUP, SIG_IGN);  // as under nohup
        const replace_status s = replace_file(path.c_str(), [](std::FILE* f) {
            raise(SIGHUP);
            return std::fputs("map", f) >= 0;
        });
        _exit(s == replace_status::ok ? 0 : 2);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0);
    EXPECT_EQ(read_file(path), "map");
}

TEST(SameFile, SameDeviceAndInodeWhateverThePath)
{
    const std::string dir = make_temp_dir();
    const std::string frame = dir + "/frame.ppm";
    write_file(frame, "frame");
    write_file(dir + "/copy.ppm", "frame");
    std::filesystem::create_hard_link(frame, dir + "/hard.ppm");
    std::filesystem::create_symlink("frame.ppm", dir + "/soft.ppm");
    struct {
        std::string other;
        bool same;
    } cases[] = {
        {frame, true},
        {dir + "/./frame.ppm", true},
        {dir + "/hard.ppm", true},
        {dir + "/soft.ppm", true},
        {dir + "/copy.ppm", false},
        {dir + "/missing.ppm", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(same_file(frame.c_str(), c.other.c_str()), c.same) << c.other;
        EXPECT_EQ(same_file(c.other.c_str(), frame.c_str()), c.same) << c.other;
    }
    EXPECT_FALSE(same_file((dir + "/missing.ppm").c_str(), (dir + "/missing.ppm").c_str()));
}

namespace
{

// The files of a group as they stand: name and contents, temporaries too.
std::vector<std::pair<std::string, std::string>> contents(const std::string& dir)
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const std::string& name : directory_entries(dir))
        out.emplace_back(name, read_file(dir + "/" + name));
    return out;
}

// The group of three files the tests replace: a map, its sidecar, a plane.
std::vector<file_output> group(const std::string& dir, int failing, bool throws)
{
    std::vector<file_output> files;
    const char* names[] = {"map.png", "map.png.json", "sources.png"};
    for (int k = 0; k < 3; k++) {
        std::function<bool(std::FILE*)> w = writer(static_cast<size_t>(1000 + k), 'a' + k);
        if (k == failing) {
            w = throws ? std::function<bool(std::FILE*)>([](std::FILE* f) -> bool {
                std::fputs("part", f);
                throw std::bad_alloc();
            })
                       : writer(2 << 20, 'x', false);
        }
        files.push_back({dir + "/" + names[k], w});
    }
    return files;
}

}  // namespace

// Files replaced together: a failure at any of them, before the renames,
// leaves every old file as it was (or none where there was none) and no
// temporary; with none, all are new.
TEST(ReplaceFiles, AFailureAtAnyFileLeavesEveryOldFile)
{
    for (bool old_exist : {true, false}) {
        for (int failing = -1; failing < 3; failing++) {
            for (bool throws : {false, true}) {
                if (failing < 0 && throws) continue;
                const std::string dir = make_temp_dir();
                if (old_exist)
                    for (const char* n : {"map.png", "map.png.json", "sources.png"})
                        write_file(dir + "/" + n, std::string("old ") + n);
                const auto before = contents(dir);
                const std::vector<file_output> files = group(dir, failing, throws);
                const std::string where = std::to_string(failing) + (throws ? " throws" : "") +
                                          (old_exist ? " over old files" : "");
                if (throws) {
                    EXPECT_THROW(replace_files(files), std::bad_alloc) << where;
                    EXPECT_EQ(contents(dir), before) << where;
                    continue;
                }
                const replace_outcome out = replace_files(files);
                if (failing < 0) {
                    EXPECT_EQ(out.status, replace_status::ok) << where;
                    EXPECT_EQ(read_file(dir + "/map.png"), std::string(1000, 'a'));
                    EXPECT_EQ(read_file(dir + "/map.png.json"), std::string(1001, 'b'));
                    EXPECT_EQ(read_file(dir + "/sources.png"), std::string(1002, 'c'));
                    EXPECT_EQ(directory_entries(dir).size(), 3u);
                } else {
                    EXPECT_EQ(out.status, replace_status::cannot_write) << where;
                    EXPECT_EQ(out.failed, static_cast<size_t>(failing)) << where;
                    EXPECT_EQ(replace_failure_message(out, files),
                              "Cannot write file " + files[failing].path + ".\n");
                    EXPECT_EQ(contents(dir), before) << where;
                }
            }
        }
    }
}

// The temporaries that dead runs on this host left beside a file go with its
// next replacement: an unlocked one with contents, an empty one older than a
// minute. A run's live temporary (locked), a fresh empty one, another host's,
// another file's and anything that is not a regular file stay.
TEST(ReplaceFiles, TemporariesOfDeadRunsGoWithTheNextReplacement)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/map.ppm";
    const std::string prefix = temporary_prefix(path);
    ASSERT_EQ(prefix.rfind(".map.ppm.part-", 0), 0u) << prefix;
    const std::string dead = prefix + "dead01", old_empty = prefix + "empty1";
    const std::string live = prefix + "live01", fresh = prefix + "fresh1";
    const std::string other_host = ".map.ppm.part-elsewhere-abcdef";
    const std::string other_file = temporary_prefix(dir + "/other.ppm") + "dead01";
    const std::string link = prefix + "link01";
    write_file(dir + "/" + dead, "half a map");
    write_file(dir + "/" + old_empty, "");
    const timespec long_ago[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir + "/" + old_empty).c_str(), long_ago, 0), 0);
    write_file(dir + "/" + fresh, "");
    write_file(dir + "/" + other_host, "another host's map");
    write_file(dir + "/" + other_file, "another map");
    write_file(dir + "/" + live, "a map being written");
    std::filesystem::create_symlink(dead, dir + "/" + link);

    // The live one is held by a process of its own, as a running writer holds it.
    int ready[2], done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        const int fd = open((dir + "/" + live).c_str(), O_RDWR);
        const bool locked = fd >= 0 && flock(fd, LOCK_EX) == 0;
        char c = locked ? 'y' : 'n';
        if (write(ready[1], &c, 1) != 1) _exit(1);
        if (read(done[0], &c, 1) < 0) _exit(1);
        _exit(0);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    ASSERT_EQ(replace_file(path.c_str(), writer(3, 'n')), replace_status::ok);
    if (write(done[1], &c, 1) != 1) ADD_FAILURE();
    waitpid(holder, nullptr, 0);
    std::vector<std::string> left = {"map.ppm", fresh, live, other_host, other_file, link};
    std::sort(left.begin(), left.end());
    EXPECT_EQ(directory_entries(dir), left);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) close(fd);
}

// A run killed while it writes (SIGKILL: nothing of it runs any more) leaves
// no file where temporaries have no name; where they have one (a filesystem
// without O_TMPFILE), it leaves the temporary, and the next replacement of
// the file removes it. Signals it can catch leave nothing either way.
TEST(ReplaceFiles, KilledRunsLeaveNothingForLong)
{
    for (bool unnamed : {true, false}) {
        for (int sig : {SIGKILL, SIGTERM}) {
            const std::string dir = make_temp_dir();
            const std::string path = dir + "/map.png";
            write_file(path, "old map");
            write_file(path + ".json", "old sidecar");
            const pid_t pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                if (!unnamed && !refuse_unnamed_temporaries()) _exit(3);
                const file_output files[] = {{path, writer(5000, 'm')},
                                             {path + ".json", [sig](std::FILE* f) {
                                                  std::fputs("half a sidecar", f);
                                                  std::fflush(f);
                                                  raise(sig);
                                                  return true;
                                              }}};
                replace_files(files);
                _exit(0);
            }
            int wstatus = 0;
            waitpid(pid, &wstatus, 0);
            if (WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 3)
                GTEST_SKIP() << "this system can't refuse O_TMPFILE to a process";
            const std::string where =
                std::string(unnamed ? "unnamed" : "named") + " " + std::to_string(sig);
            EXPECT_TRUE(WIFSIGNALED(wstatus) && WTERMSIG(wstatus) == sig) << where;
            EXPECT_EQ(read_file(path), "old map") << where;
            EXPECT_EQ(read_file(path + ".json"), "old sidecar") << where;
            const size_t left = directory_entries(dir).size() - 2;
            EXPECT_EQ(left, !unnamed && sig == SIGKILL ? 2u : 0u) << where;
            const file_output again[] = {{path, writer(3, 'n')}, {path + ".json", writer(2, 's')}};
            ASSERT_EQ(replace_files(again).status, replace_status::ok);
            EXPECT_EQ(directory_entries(dir), (std::vector<std::string>{"map.png", "map.png.json"}))
                << where;
        }
    }
}
