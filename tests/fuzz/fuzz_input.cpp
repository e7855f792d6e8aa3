#include "fuzz_input.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace
{

// The name of the file, kept for the removal at exit.
std::vector<char>& input_name()
{
    static std::vector<char> name;
    return name;
}

void remove_input()
{
    unlink(input_name().data());
}

}  // namespace

void fuzz_fail(const char* target, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

const std::string& write_fuzz_input(const char* target, const uint8_t* data, size_t size)
{
    static const std::string path = [target] {
        const std::string pattern = std::string("/tmp/") + target + ".XXXXXX";
        std::vector<char>& name = input_name();
        name.assign(pattern.begin(), pattern.end());
        name.push_back('\0');
        const int fd = mkstemp(name.data());
        if (fd < 0) fuzz_fail(target, "no temporary file");
        close(fd);
        std::atexit(remove_input);
        return std::string(name.data());
    }();
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) fuzz_fail(target, "cannot write the input file");
    if (size > 0 && std::fwrite(data, 1, size, f) != size)
        fuzz_fail(target, "cannot write the input file");
    std::fclose(f);
    return path;
}

void check_refusal(const char* target, bool ok, const std::string& error, const std::string& path)
{
    if (ok) return;
    if (error == "Memory allocation failed.\n") return;
    if (error.empty() || error.back() != '\n' || error.find('\n') != error.size() - 1)
        fuzz_fail(target, "refusal is not one line");
    if (error.find(path) == std::string::npos) fuzz_fail(target, "refusal does not name the file");
}
