#include "write_steps.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace
{

#if defined(__x86_64__) && defined(__linux__)
constexpr bool supported_arch = true;
#else
constexpr bool supported_arch = false;
#endif

std::string inside(const std::string& dir)
{
    std::error_code ec;
    return std::filesystem::canonical(dir, ec).string() + "/";
}

bool starts_with(const std::string& s, const std::string& prefix)
{
    return s.compare(0, prefix.size(), prefix) == 0;
}

// The file an open descriptor of the tracee names.
std::string fd_path(pid_t pid, long long fd)
{
    std::error_code ec;
    return std::filesystem::read_symlink(
               "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), ec)
        .string();
}

// A NUL-terminated string of the tracee's memory.
std::string tracee_string(pid_t pid, unsigned long long address)
{
    std::string out;
    char buffer[256];
    while (out.size() < 4096) {
        iovec local{buffer, sizeof buffer};
        iovec remote{reinterpret_cast<void*>(address + out.size()), sizeof buffer};
        const ssize_t n = process_vm_readv(pid, &local, 1, &remote, 1, 0);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; i++) {
            if (buffer[i] == '\0') return out;
            out += buffer[i];
        }
    }
    return out;
}

// A path argument as the tracee means it: relative ones from its working
// directory (the tests give absolute paths).
std::string path_argument(pid_t pid, unsigned long long address)
{
    std::string p = tracee_string(pid, address);
    if (!p.empty() && p[0] != '/') {
        std::error_code ec;
        p = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/cwd", ec).string() +
            "/" + p;
    }
    return p;
}

// Whether the call about to be made is a write step on `dir`'s files, and
// which: the call's name and the file.
bool is_write_step(pid_t tid, const uint64_t nr, const uint64_t* a, const std::string& dir,
                   std::string& call, std::string& path)
{
#if defined(__x86_64__) && defined(__linux__)
    switch (nr) {
        case SYS_write:
        case SYS_pwrite64:
        case SYS_writev:
        case SYS_fsync:
        case SYS_fdatasync: {
            path = fd_path(tid, static_cast<long long>(a[0]));
            call = nr == SYS_fsync || nr == SYS_fdatasync ? "fsync" : "write";
            if (!starts_with(path, dir)) return false;
            break;
        }
        case SYS_openat: {
            const int flags = static_cast<int>(a[2]);
            path = path_argument(tid, a[1]);
            call = "openat";
            if ((flags & O_TMPFILE) == O_TMPFILE) {
                if (path + "/" != dir && path != dir) return false;
                path.clear();
            } else if (!(flags & O_CREAT) || !starts_with(path, dir)) {
                return false;
            }
            break;
        }
        case SYS_linkat:
            call = "linkat";
            path = path_argument(tid, a[3]);
            if (!starts_with(path, dir)) return false;
            break;
        case SYS_rename:
            call = "rename";
            path = path_argument(tid, a[1]);
            if (!starts_with(path, dir)) return false;
            break;
        case SYS_renameat:
        case SYS_renameat2:
            call = "rename";
            path = path_argument(tid, a[3]);
            if (!starts_with(path, dir)) return false;
            break;
        default:
            return false;
    }
    // Temporaries are told by their place, not their random names; one
    // without a name shows as "DIR/#INODE (deleted)".
    const std::string name = path.substr(path.rfind('/') + 1);
    if (name.rfind('.', 0) == 0 && name.find(".part-") != std::string::npos) path = dir + ".part";
    if (name.rfind('#', 0) == 0 && name.find(" (deleted)") != std::string::npos) path.clear();
    return true;
#else
    (void)tid, (void)nr, (void)a, (void)dir, (void)call, (void)path;
    return false;
#endif
}

// Resumes a thread from a stop, passing on the signal of a signal stop.
void resume(pid_t tid, int sig = 0)
{
    ptrace(PTRACE_SYSCALL, tid, nullptr, reinterpret_cast<void*>(static_cast<long>(sig)));
}

}  // namespace

bool write_steps_supported()
{
    return supported_arch;
}

traced_program start_traced(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir)
{
    traced_program t;
    t.dir = inside(dir);
    t.started = start_program(program, args, [] {
        // LeakSanitizer stops a program's threads with ptrace at its end,
        // which a traced program can't: it is left out here.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const std::string options = std::string(asan ? asan : "") + ":detect_leaks=0";
        setenv("ASAN_OPTIONS", options.c_str(), 1);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        raise(SIGSTOP);
    });
    int status = 0;
    if (waitpid(t.started.pid, &status, __WALL) != t.started.pid || !WIFSTOPPED(status))
        throw std::runtime_error("the traced program did not stop");
    ptrace(PTRACE_SETOPTIONS, t.started.pid, nullptr,
           reinterpret_cast<void*>(
               static_cast<long>(PTRACE_O_TRACESYSGOOD | PTRACE_O_TRACECLONE | PTRACE_O_EXITKILL)));
    t.in_call[t.started.pid] = false;
    resume(t.started.pid);
    return t;
}

bool advance_to_step(traced_program& t, int step)
{
    if (t.ended) return false;
    if (t.held) {
        t.held = false;
        resume(t.held_thread);
    }
    for (;;) {
        int status = 0;
        const pid_t tid = waitpid(-1, &status, __WALL);
        if (tid < 0) throw std::runtime_error("waitpid failed");
        if (WIFEXITED(status) || WIFSIGNALED(status)) {
            t.in_call.erase(tid);
            if (tid == t.started.pid) {
                t.ended = true;
                t.wait_status = status;
                return false;
            }
            continue;
        }
        if (!WIFSTOPPED(status)) continue;
        const int sig = WSTOPSIG(status);
        if (sig == (SIGTRAP | 0x80)) {
            __ptrace_syscall_info info{};
            ptrace(PTRACE_GET_SYSCALL_INFO, tid, reinterpret_cast<void*>(sizeof info), &info);
            if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
                std::string call, path;
                if (is_write_step(tid, info.entry.nr, info.entry.args, t.dir, call, path) &&
                    ++t.steps == step) {
                    t.held = true;
                    t.held_thread = tid;
                    t.held_call = call;
                    t.held_path = path;
                    return true;
                }
            }
            resume(tid);
        } else if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_CLONE << 8))) {
            resume(tid);
        } else if (sig == SIGSTOP && !t.in_call.count(tid)) {
            t.in_call[tid] = false;  // a new thread's first stop
            resume(tid);
        } else {
            resume(tid, sig == SIGTRAP ? 0 : sig);
        }
    }
}

run_result finish_traced(traced_program& t, step_action action)
{
    if (t.held) {
        switch (action) {
            case step_action::go_on:
                break;
            case step_action::kill:
                kill(t.started.pid, SIGKILL);
                break;
            case step_action::terminate:
                kill(t.started.pid, SIGTERM);
                break;
            case step_action::full_disk: {
#if defined(__x86_64__) && defined(__linux__)
                // The call is skipped (no call -1) and its result made ENOSPC
                // at its exit stop.
                user_regs_struct regs{};
                ptrace(PTRACE_GETREGS, t.held_thread, nullptr, &regs);
                regs.orig_rax = static_cast<unsigned long long>(-1);
                ptrace(PTRACE_SETREGS, t.held_thread, nullptr, &regs);
                resume(t.held_thread);
                int status = 0;
                waitpid(t.held_thread, &status, __WALL);
                ptrace(PTRACE_GETREGS, t.held_thread, nullptr, &regs);
                regs.rax = static_cast<unsigned long long>(-ENOSPC);
                ptrace(PTRACE_SETREGS, t.held_thread, nullptr, &regs);
#endif
                break;
            }
        }
    }
    while (advance_to_step(t, INT_MAX)) {
    }
    run_result r;
    r.status = WIFEXITED(t.wait_status) ? WEXITSTATUS(t.wait_status) : -1;
    r.signal = WIFSIGNALED(t.wait_status) ? WTERMSIG(t.wait_status) : 0;
    r.out = read_file(t.started.out_path);
    r.err = read_file(t.started.err_path);
    return r;
}

std::vector<std::string> write_steps_of(const std::string& program,
                                        const std::vector<std::string>& args,
                                        const std::string& dir)
{
    std::vector<std::string> steps;
    traced_program t = start_traced(program, args, dir);
    while (advance_to_step(t, t.steps + 1)) {
        const std::string rel = t.held_path.empty()               ? "(unnamed)"
                                : starts_with(t.held_path, t.dir) ? t.held_path.substr(t.dir.size())
                                                                  : t.held_path;
        steps.push_back(t.held_call + " " + rel);
    }
    finish_traced(t);
    return steps;
}
