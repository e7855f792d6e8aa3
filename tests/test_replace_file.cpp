// Replacing a file: the old one stays whole until the new one is complete.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "replace_file.h"
#include "run_program.h"

namespace
{

std::vector<std::string> entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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
    EXPECT_EQ(entries(dir), std::vector<std::string>{"map.ppm"});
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
    EXPECT_EQ(entries(dir), std::vector<std::string>{"map.ppm"});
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
            EXPECT_EQ(entries(dir), std::vector<std::string>{"map.ppm"});
        } else {
            EXPECT_EQ(entries(dir), std::vector<std::string>{});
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
    EXPECT_EQ(entries(dir), std::vector<std::string>{});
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
    EXPECT_EQ(entries(dir + "/maps"), (std::vector<std::string>{"new.ppm", "real.ppm"}));
    EXPECT_EQ(entries(dir),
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
            EXPECT_EQ(entries(dir), std::vector<std::string>{"map.ppm"}) << where;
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
