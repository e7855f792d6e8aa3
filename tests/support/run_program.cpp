#include "run_program.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace
{

struct temp_dirs {
    std::vector<std::string> paths;
    ~temp_dirs()
    {
        std::error_code ec;
        for (const auto& p : paths) std::filesystem::remove_all(p, ec);
    }
};

temp_dirs& all_temp_dirs()
{
    static temp_dirs dirs;
    return dirs;
}

// Under AddressSanitizer a refused huge allocation also makes the runtime
// print a warning of its own; it isn't the program's output.
std::string without_sanitizer_warnings(const std::string& text)
{
    std::string kept;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        end = end == std::string::npos ? text.size() : end + 1;
        const std::string line = text.substr(start, end - start);
        const bool warning =
            line.rfind("==", 0) == 0 &&
            line.find("==WARNING: AddressSanitizer failed to allocate") != std::string::npos;
        if (!warning) kept += line;
        start = end;
    }
    return kept;
}

}  // namespace

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool file_exists(const std::string& path)
{
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string make_temp_dir()
{
    std::string templ = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    all_temp_dirs().paths.push_back(templ);
    return templ;
}

std::vector<std::string> directory_entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

started_program start_program(const std::string& program, const std::vector<std::string>& args,
                              const std::function<void()>& in_child)
{
    const std::string dir = make_temp_dir();
    started_program p;
    p.out_path = dir + "/stdout";
    p.err_path = dir + "/stderr";
    p.pid = fork();
    if (p.pid < 0) throw std::runtime_error("fork failed");
    if (p.pid == 0) {
        const int out = open(p.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(p.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int in = open("/dev/null", O_RDONLY);
        if (out < 0 || err < 0 || in < 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        if (in_child) in_child();
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    return p;
}

run_result wait_for_program(const started_program& p)
{
    int wstatus = 0;
    waitpid(p.pid, &wstatus, 0);
    run_result r;
    r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    r.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
    r.out = read_file(p.out_path);
    r.err = without_sanitizer_warnings(read_file(p.err_path));
    return r;
}

bool holds_file_in(pid_t pid, const std::string& dir, std::string& link)
{
    std::error_code ec;
    const std::string inside = std::filesystem::canonical(dir, ec).string() + "/";
    const std::filesystem::path fds = "/proc/" + std::to_string(pid) + "/fd";
    for (const auto& e : std::filesystem::directory_iterator(fds, ec)) {
        const std::string target = std::filesystem::read_symlink(e.path(), ec).string();
        if (!ec && target.compare(0, inside.size(), inside) == 0) {
            link = target;
            return true;
        }
    }
    return false;
}

bool wait_until_holding_file_in(pid_t pid, const std::string& dir, std::string& link)
{
    for (int ms = 0; ms < 60000; ms++) {
        if (holds_file_in(pid, dir, link)) return true;
        siginfo_t info{};
        if (waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
            info.si_pid == pid)
            return false;
        usleep(1000);
    }
    return false;
}

run_result run_program(const std::string& program, const std::vector<std::string>& args)
{
    return wait_for_program(start_program(program, args));
}
