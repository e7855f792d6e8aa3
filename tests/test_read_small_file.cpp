// The small-file reader of the sidecars: the whole of a regular file within
// its bound, and at once a refusal for anything else, never a wait.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "read_small_file.h"
#include "run_program.h"

TEST(SmallFile, ReadsARegularFileWithinItsBoundAndRefusesTheRestAtOnce)
{
    const std::string dir = make_temp_dir();
    write_file(dir + "/sidecar.json", "{\"cm\":10}\n");
    write_file(dir + "/empty.json", "");
    write_file(dir + "/bound.json", std::string(100, 'x'));
    write_file(dir + "/over.json", std::string(101, 'x'));
    ASSERT_EQ(mkfifo((dir + "/fifo.json").c_str(), 0600), 0);
    std::filesystem::create_directory(dir + "/folder.json");
    std::filesystem::create_symlink(dir + "/sidecar.json", dir + "/link.json");
    struct row {
        std::string path;
        small_file_status status;
        std::string text;
    } rows[] = {
        {dir + "/sidecar.json", small_file_status::ok, "{\"cm\":10}\n"},
        {dir + "/link.json", small_file_status::ok, "{\"cm\":10}\n"},
        {dir + "/empty.json", small_file_status::ok, ""},
        {dir + "/bound.json", small_file_status::ok, std::string(100, 'x')},
        {dir + "/over.json", small_file_status::too_large, ""},
        {dir + "/fifo.json", small_file_status::not_regular, ""},  // no writer: would wait
        {dir + "/folder.json", small_file_status::not_regular, ""},
        {"/dev/zero", small_file_status::not_regular, ""},  // endless
        {dir + "/missing.json", small_file_status::cannot_open, ""},
    };
    // A read that waits (on the FIFO) ends the test by SIGALRM.
    alarm(10);
    for (const row& r : rows) {
        std::string text = "left over";
        EXPECT_EQ(read_small_file(r.path.c_str(), 100, text), r.status) << r.path;
        EXPECT_EQ(text, r.text) << r.path;
    }
    alarm(0);
}
