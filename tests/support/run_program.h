// Running a built program from a test: arguments, captured streams, status.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

struct run_result {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    int signal = 0;   // the signal that ended it, 0 when it exited
    std::string out;
    std::string err;
};

run_result run_program(const std::string& program, const std::vector<std::string>& args);

// A program started and not yet waited for; `in_child` runs in the child
// just before the program is executed (limits, signal dispositions).
struct started_program {
    pid_t pid = -1;
    std::string out_path;
    std::string err_path;
};
started_program start_program(const std::string& program, const std::vector<std::string>& args,
                              const std::function<void()>& in_child = {});
run_result wait_for_program(const started_program& p);

// Whether process `pid` holds a file open inside directory `dir` (a map being
// written there, its temporary named or not); `link` the file as /proc shows
// it ("DIR/#123 (deleted)" for a temporary without a name).
bool holds_file_in(pid_t pid, const std::string& dir, std::string& link);

// Waits until it does; false after a minute or when the process has ended.
bool wait_until_holding_file_in(pid_t pid, const std::string& dir, std::string& link);

// A fresh, empty directory for one test, removed with its contents at exit.
std::string make_temp_dir();

// The names of the entries of directory `dir`, sorted.
std::vector<std::string> directory_entries(const std::string& dir);

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
