#include "replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <exception>
#include <string>
#include <vector>

namespace
{

// The most files one replacement takes: a map, its sidecar and a plane or two.
constexpr size_t max_files = 8;

// The named temporaries being written, for the signal handler to remove. A
// handler can reach nothing but static state, so these pointers are the one
// piece of it; they are set and cleared only while the signals are blocked.
std::atomic<const char*> temps_being_written[max_files];
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int cleanup_signals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int cleanup_signal_count = sizeof cleanup_signals / sizeof cleanup_signals[0];

// A temporary nobody holds is a dead run's when it has contents (a run locks
// its temporary before it writes a byte), or when it has stayed empty this
// long (it may be a run's in the instant between creating and locking it).
constexpr time_t empty_temporary_age_s = 60;

// Async-signal-safe: removes the temporaries, then lets the signal end the
// process as it would have without the handler.
void remove_temps_and_reraise(int sig)
{
    for (auto& t : temps_being_written) {
        const char* temp = t.load();
        if (temp != nullptr) unlink(temp);
    }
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

// While temporaries exist, the three signals remove them before they end the
// process. A signal the caller ignores (nohup) stays ignored.
struct temp_cleanup {
    struct sigaction previous[cleanup_signal_count];
    bool installed[cleanup_signal_count] = {};
};

void install_cleanup(temp_cleanup& c)
{
    struct sigaction action {
    };
    action.sa_handler = remove_temps_and_reraise;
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

// The three signals held back in this thread for as long as it lives.
struct held_signals {
    sigset_t before;
    held_signals()
    {
        const sigset_t set = cleanup_signal_set();
        pthread_sigmask(SIG_BLOCK, &set, &before);
    }
    ~held_signals() { pthread_sigmask(SIG_SETMASK, &before, nullptr); }
    held_signals(const held_signals&) = delete;
    held_signals& operator=(const held_signals&) = delete;
};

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

std::string name_of(const std::string& file)
{
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

// The permission bits of a new file: 0666 less the umask, which can only be
// read by setting it.
mode_t new_file_mode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// This host's name as it may stand in a file name: letters, digits, '.', '-'
// and '_', at most 64 of them.
std::string host_tag()
{
    char host[256] = {};
    if (gethostname(host, sizeof host - 1) != 0 || host[0] == '\0') return "host";
    std::string tag;
    for (const char* c = host; *c != '\0' && tag.size() < 64; c++) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') ||
                           (*c >= '0' && *c <= '9') || *c == '.' || *c == '-' || *c == '_';
        tag += plain ? *c : '_';
    }
    return tag;
}

// Six random letters and digits.
std::string random_suffix()
{
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        unsigned long long x = static_cast<unsigned long long>(now.tv_nsec) ^
                               (static_cast<unsigned long long>(getpid()) << 20);
        for (unsigned char& b : bytes) {
            x = x * 6364136223846793005ULL + 1442695040888963407ULL;
            b = static_cast<unsigned char>(x >> 56);
        }
    }
    std::string s;
    for (unsigned char b : bytes) s += alphabet[b % 62];
    return s;
}

// One file of the replacement on its way.
struct pending_file {
    std::string target;  // the final target, links followed
    std::string dir;
    std::string prefix;  // of its temporaries' names, with the directory
    std::string temp;    // the temporary's name once it has one
    mode_t mode = 0666;
    bool direct = false;   // a device or FIFO, written in place
    bool unnamed = false;  // an O_TMPFILE temporary, no name yet
    int fd = -1;
};

// Removes the temporaries of `path`'s replacements that dead runs on this
// host left in `dir`: regular files of this user whose lock nobody holds.
void remove_dead_temporaries(const std::string& dir, const std::string& prefix_name)
{
    DIR* d = opendir(dir.c_str());
    if (d == nullptr) return;
    const int dfd = dirfd(d);
    const size_t length = prefix_name.size() + 6;
    const time_t now = time(nullptr);
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() != length || name.compare(0, prefix_name.size(), prefix_name) != 0)
            continue;
        struct stat named;
        if (fstatat(dfd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(named.st_mode) || named.st_uid != geteuid())
            continue;
        const int fd = openat(dfd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat opened;
        if (fstat(fd, &opened) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            (opened.st_size > 0 || now - opened.st_mtime > empty_temporary_age_s)) {
            struct stat still;
            if (fstatat(dfd, name.c_str(), &still, AT_SYMLINK_NOFOLLOW) == 0 &&
                still.st_ino == opened.st_ino)
                unlinkat(dfd, name.c_str(), 0);
        }
        close(fd);
    }
    closedir(d);
}

// The /proc path of an open file, through which an O_TMPFILE temporary is
// given a name; false when /proc does not show it (then it never could be).
bool proc_path(int fd, std::string& path)
{
    path = "/proc/self/fd/" + std::to_string(fd);
    struct stat via_proc, direct;
    return stat(path.c_str(), &via_proc) == 0 && fstat(fd, &direct) == 0 &&
           via_proc.st_ino == direct.st_ino && via_proc.st_dev == direct.st_dev;
}

// Where the file goes and what its temporary is. False with cannot_open.
bool plan_file(const std::string& path, pending_file& p)
{
    if (!final_target(path.c_str(), p.target)) return false;
    struct stat st;
    if (stat(p.target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) {
            p.direct = true;
            return true;
        }
        // A file this user may not write stays refused, as opening it would be.
        if (access(p.target.c_str(), W_OK) != 0) return false;
        p.mode = st.st_mode & 07777;
    } else {
        p.mode = new_file_mode();
    }
    const std::string name = name_of(p.target);
    if (name.empty()) return false;  // no file name
    p.dir = directory_of(p.target);
    p.prefix = p.dir + "/" + temporary_prefix(p.target);
    return true;
}

// Opens the temporary: unnamed where the filesystem allows, else named (and
// then known to the signal handler, slot `slot`). Locked either way.
bool open_temp(pending_file& p, size_t slot)
{
    remove_dead_temporaries(p.dir, name_of(p.prefix));
    p.fd = open(p.dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    std::string via;
    if (p.fd >= 0 && !proc_path(p.fd, via)) {
        close(p.fd);
        p.fd = -1;
    }
    if (p.fd >= 0) {
        p.unnamed = true;
    } else {
        const held_signals hold;
        p.temp = p.prefix + "XXXXXX";
        p.fd = mkostemp(p.temp.data(), O_CLOEXEC);
        if (p.fd < 0) {
            p.temp.clear();
            return false;
        }
        temps_being_written[slot].store(p.temp.c_str());
    }
    return flock(p.fd, LOCK_EX) == 0;
}

replace_status write_directly(const pending_file& p, const std::function<bool(std::FILE*)>& write)
{
    std::FILE* f = std::fopen(p.target.c_str(), "wb");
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

// Fills the open temporary: contents, then flushed down to the disk. The
// temporary stays open (and locked) through its own descriptor.
replace_status fill_temp(const pending_file& p, const std::function<bool(std::FILE*)>& write)
{
    if (fchmod(p.fd, p.mode) != 0) return replace_status::cannot_open;
    const int copy = fcntl(p.fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return replace_status::cannot_open;
    std::FILE* f = fdopen(copy, "wb");
    if (f == nullptr) {
        close(copy);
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

// Gives an unnamed temporary its name beside the target.
bool name_temp(pending_file& p)
{
    std::string via;
    if (!proc_path(p.fd, via)) return false;
    for (int attempt = 0; attempt < 100; attempt++) {
        std::string name = p.prefix + random_suffix();
        if (linkat(AT_FDCWD, via.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            p.temp = std::move(name);
            return true;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void sync_directory(const std::string& dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Every temporary gone (the named ones removed, the unnamed ones with their
// descriptors), every descriptor closed.
void discard(std::vector<pending_file>& files)
{
    for (pending_file& p : files) {
        if (!p.temp.empty()) unlink(p.temp.c_str());
        if (p.fd >= 0) close(p.fd);
        p.fd = -1;
        p.temp.clear();
    }
}

void forget_temps()
{
    for (auto& t : temps_being_written) t.store(nullptr);
}

// The renames, with the signals held back: either every temporary becomes
// its file or they all go (but for a failing rename, which leaves the files
// before it new), and a signal that came meanwhile still ends the run.
replace_outcome commit(std::vector<pending_file>& files)
{
    const held_signals hold;
    replace_outcome out;
    if (cleanup_signal_pending()) out.status = replace_status::cannot_write;
    for (size_t k = 0; k < files.size() && out.status == replace_status::ok; k++) {
        pending_file& p = files[k];
        if (p.unnamed && !name_temp(p)) out = {replace_status::cannot_write, k};
    }
    for (size_t k = 0; k < files.size() && out.status == replace_status::ok; k++) {
        pending_file& p = files[k];
        if (p.direct) continue;
        if (std::rename(p.temp.c_str(), p.target.c_str()) != 0) {
            out = {replace_status::cannot_write, k};
            break;
        }
        p.temp.clear();
    }
    discard(files);
    forget_temps();
    return out;
}

}  // namespace

std::string temporary_prefix(const std::string& path)
{
    std::string tail = ".part-";
    tail += host_tag();
    tail += '-';
    std::string name = ".";
    name += name_of(path);
    // The name and its six random characters within a file name's 255 bytes.
    if (name.size() + tail.size() + 6 > NAME_MAX) name.resize(NAME_MAX - tail.size() - 6);
    return name + tail;
}

void remove_stale_temporaries(const std::string& path)
{
    std::string target;
    if (!final_target(path.c_str(), target) || name_of(target).empty()) return;
    remove_dead_temporaries(directory_of(target), temporary_prefix(target));
}

replace_outcome replace_files(std::span<const file_output> files)
{
    if (files.size() > max_files) return {replace_status::cannot_open, max_files};
    std::vector<pending_file> pending(files.size());
    for (size_t k = 0; k < files.size(); k++)
        if (!plan_file(files[k].path, pending[k])) return {replace_status::cannot_open, k};

    // The signal mask as the caller had it, set again at the end: a signal
    // that came while held back (by the writes or by `write` itself) is then
    // delivered, without the handler, and ends the run as it would have.
    const sigset_t signals = cleanup_signal_set();
    sigset_t entry_mask;
    pthread_sigmask(SIG_BLOCK, &signals, &entry_mask);
    temp_cleanup cleanup;
    install_cleanup(cleanup);
    pthread_sigmask(SIG_SETMASK, &entry_mask, nullptr);
    replace_outcome out;
    std::exception_ptr thrown;
    try {
        for (size_t k = 0; k < files.size() && out.status == replace_status::ok; k++) {
            pending_file& p = pending[k];
            if (p.direct) {
                out.status = write_directly(p, files[k].write);
            } else {
                out.status =
                    open_temp(p, k) ? fill_temp(p, files[k].write) : replace_status::cannot_open;
            }
            out.failed = k;
        }
    } catch (...) {
        thrown = std::current_exception();
        out.status = replace_status::cannot_write;
    }
    if (out.status == replace_status::ok) {
        out = commit(pending);
    } else {
        const held_signals hold;
        discard(pending);
        forget_temps();
    }
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    remove_cleanup(cleanup);
    pthread_sigmask(SIG_SETMASK, &entry_mask, nullptr);
    if (thrown) std::rethrow_exception(thrown);
    if (out.status == replace_status::ok) {
        std::vector<std::string> synced;
        for (const pending_file& p : pending) {
            if (p.direct) continue;
            bool seen = false;
            for (const std::string& d : synced) seen = seen || d == p.dir;
            if (!seen) {
                sync_directory(p.dir);
                synced.push_back(p.dir);
            }
        }
    }
    return out;
}

replace_status replace_file(const char* path, const std::function<bool(std::FILE*)>& write)
{
    const file_output one[] = {{path, write}};
    return replace_files(one).status;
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

std::string replace_failure_message(const replace_outcome& outcome,
                                    std::span<const file_output> files)
{
    if (outcome.status == replace_status::ok) return "";
    const std::string path = outcome.failed < files.size() ? files[outcome.failed].path : "";
    return replace_failure_message(outcome.status, path);
}

bool write_text_file(const std::string& path, const std::string& text, std::string& message)
{
    const replace_status status = replace_file(path.c_str(), [&](std::FILE* f) {
        return std::fwrite(text.data(), 1, text.size(), f) == text.size();
    });
    message = replace_failure_message(status, path);
    return status == replace_status::ok;
}
