#include "replace_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <string>

namespace
{

// The temporary file being written, for the signal handler to remove. A
// handler can reach nothing but static state, so this pointer is the one
// piece of it; it is set and cleared only while the signals are blocked.
std::atomic<const char*> temp_being_written{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int cleanup_signal_count = sizeof cleanup_signals / sizeof cleanup_signals[0];

// Async-signal-safe: removes the temporary, then lets the signal end the
// process as it would have without the handler.
void remove_temp_and_reraise(int sig)
{
    const char* temp = temp_being_written.load();
    if (temp != nullptr) unlink(temp);
    struct sigaction default_action {
    };
    default_action.sa_handler = SIG_DFL;
    sigemptyset(&default_action.sa_mask);
    sigaction(sig, &default_action, nullptr);
    raise(sig);  // delivered when the handler returns and the signal is unblocked
}

sigset_t cleanup_signal_set()
{
    sigset_t set;
    sigemptyset(&set);
    for (int sig : cleanup_signals) sigaddset(&set, sig);
    return set;
}

// While a temporary exists, the three signals remove it before they end the
// process. A signal the caller ignores (nohup) stays ignored.
struct temp_cleanup {
    struct sigaction previous[cleanup_signal_count];
    bool installed[cleanup_signal_count] = {};
};

void install_cleanup(temp_cleanup& c)
{
    struct sigaction action {
    };
    action.sa_handler = remove_temp_and_reraise;
    action.sa_mask = cleanup_signal_set();
    for (int i = 0; i < cleanup_signal_count; i++) {
        if (sigaction(cleanup_signals[i], nullptr, &c.previous[i]) != 0) continue;
        if (c.previous[i].sa_handler == SIG_IGN) continue;
        c.installed[i] = sigaction(cleanup_signals[i], &action, nullptr) == 0;
    }
}

void remove_cleanup(const temp_cleanup& c)
{
    for (int i = 0; i < cleanup_signal_count; i++)
        if (c.installed[i]) sigaction(cleanup_signals[i], &c.previous[i], nullptr);
}

bool cleanup_signal_pending()
{
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (int sig : cleanup_signals)
        if (sigismember(&pending, sig) == 1) return true;
    return false;
}

// The file a path finally names, symbolic links followed (a relative link
// from the directory holding it); false for a loop or an unreadable link.
bool final_target(const char* path, std::string& target)
{
    target = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        char dest[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), dest, sizeof dest);
        if (n <= 0 || n == static_cast<ssize_t>(sizeof dest)) return false;
        if (dest[0] == '/') {
            target.assign(dest, static_cast<size_t>(n));
        } else {
            const size_t slash = target.rfind('/');
            target.resize(slash == std::string::npos ? 0 : slash + 1);
            target.append(dest, static_cast<size_t>(n));
        }
    }
    return false;
}

std::string directory_of(const std::string& file)
{
    const size_t slash = file.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : file.substr(0, slash);
}

// The permission bits of a new file: 0666 less the umask, which can only be
// read by setting it.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

replace_status write_directly(const char* path, const std::function<bool(std::FILE*)>& write)
{
    std::FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return replace_status::cannot_open;
    bool ok = false;
    try {
        ok = write(f);
    } catch (...) {
        std::fclose(f);
        throw;
    }
    ok = std::fclose(f) == 0 && ok;
    return ok ? replace_status::ok : replace_status::cannot_write;
}

// Fills the open temporary: contents, then flushed down to the disk.
replace_status fill_temp(int fd, mode_t mode, const std::function<bool(std::FILE*)>& write)
{
    if (fchmod(fd, mode) != 0) {
        close(fd);
        return replace_status::cannot_open;
    }
    std::FILE* f = fdopen(fd, "wb");
    if (f == nullptr) {
        close(fd);
        return replace_status::cannot_open;
    }
    bool ok = false;
    try {
        ok = write(f);
    } catch (...) {
        std::fclose(f);
        throw;
    }
    ok = std::fflush(f) == 0 && ok;
    ok = ok && fsync(fileno(f)) == 0;
    ok = std::fclose(f) == 0 && ok;
    return ok ? replace_status::ok : replace_status::cannot_write;
}

void sync_directory(const std::string& dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

replace_status replace_through_temp(const std::string& target, mode_t mode,
                                    const std::function<bool(std::FILE*)>& write)
{
    const size_t slash = target.rfind('/');
    const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    if (name_start == target.size()) return replace_status::cannot_open;  // no file name
    std::string temp = target.substr(0, name_start) + "." + target.substr(name_start) + ".XXXXXX";

    const sigset_t signals = cleanup_signal_set();
    sigset_t unblocked;
    pthread_sigmask(SIG_BLOCK, &signals, &unblocked);
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);
        return replace_status::cannot_open;
    }
    temp_cleanup cleanup;
    temp_being_written.store(temp.c_str());
    install_cleanup(cleanup);
    pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);

    // What `write` throws (memory it can't have) goes on to the caller once
    // the temporary has gone.
    replace_status status = replace_status::cannot_write;
    std::exception_ptr thrown;
    try {
        status = fill_temp(fd, mode, write);
    } catch (...) {
        thrown = std::current_exception();
    }

    // From here the signals wait: either the temporary becomes the file or it
    // goes, and a signal that came meanwhile still ends the run without it.
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    if (thrown) status = replace_status::cannot_write;
    if (status == replace_status::ok && cleanup_signal_pending())
        status = replace_status::cannot_write;
    if (status == replace_status::ok && std::rename(temp.c_str(), target.c_str()) != 0)
        status = replace_status::cannot_write;
    if (status != replace_status::ok) unlink(temp.c_str());
    temp_being_written.store(nullptr);
    remove_cleanup(cleanup);
    pthread_sigmask(SIG_SETMASK, &unblocked, nullptr);

    if (thrown) std::rethrow_exception(thrown);
    if (status == replace_status::ok) sync_directory(directory_of(target));
    return status;
}

}  // namespace

replace_status replace_file(const char* path, const std::function<bool(std::FILE*)>& write)
{
    std::string target;
    if (!final_target(path, target)) return replace_status::cannot_open;
    struct stat st;
    if (stat(target.c_str(), &st) != 0) return replace_through_temp(target, new_file_mode(), write);
    if (!S_ISREG(st.st_mode)) return write_directly(path, write);
    // A file this user may not write stays refused, as opening it would be.
    if (access(target.c_str(), W_OK) != 0) return replace_status::cannot_open;
    return replace_through_temp(target, st.st_mode & 07777, write);
}

bool same_file(const char* a, const char* b)
{
    struct stat sa, sb;
    if (stat(a, &sa) != 0 || stat(b, &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string replace_failure_message(replace_status status, const std::string& path)
{
    switch (status) {
        case replace_status::ok:
            return "";
        case replace_status::cannot_open:
            return "Cannot open file " + path + " for writing.\n";
        default:
            return "Cannot write file " + path + ".\n";
    }
}

bool write_text_file(const std::string& path, const std::string& text, std::string& message)
{
    const replace_status status = replace_file(path.c_str(), [&](std::FILE* f) {
        return std::fwrite(text.data(), 1, text.size(), f) == text.size();
    });
    message = replace_failure_message(status, path);
    return status == replace_status::ok;
}
