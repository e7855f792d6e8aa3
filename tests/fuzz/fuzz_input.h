// What the reader fuzz targets share: the input written to a file (the
// readers take a path), and the check of a refusal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Prints "TARGET: WHAT" and aborts, which libFuzzer reports as a finding.
[[noreturn]] void fuzz_fail(const char* target, const char* what);

// Writes the input to the target's file (made once in /tmp, removed at
// exit) and returns its path.
const std::string& write_fuzz_input(const char* target, const uint8_t* data, size_t size);

// A refusal (ok false) is one line naming the file at `path`, or the
// message of a failed allocation.
void check_refusal(const char* target, bool ok, const std::string& error, const std::string& path);
