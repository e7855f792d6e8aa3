// Running a built program from a test: arguments, captured streams, status.
#pragma once

#include <string>
#include <vector>

struct run_result {
    int status = -1;  // exit status, or -1 when the program did not exit normally
    std::string out;
    std::string err;
};

run_result run_program(const std::string& program, const std::vector<std::string>& args);

// A fresh, empty directory for one test, removed with its contents at exit.
std::string make_temp_dir();

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);
bool file_exists(const std::string& path);
