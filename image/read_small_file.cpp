#include "read_small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace
{

struct descriptor {
    int fd;
    ~descriptor()
    {
        if (fd >= 0) close(fd);
    }
};

}  // namespace

small_file_status read_small_file(const char* path, size_t max_bytes, std::string& text)
{
    text.clear();
    // O_NONBLOCK: opening a FIFO without a writer returns at once; it is
    // refused below, before any read could wait.
    const descriptor d{open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC)};
    if (d.fd < 0) return small_file_status::cannot_open;
    struct stat st {
    };
    if (fstat(d.fd, &st) != 0) return small_file_status::read_error;
    if (!S_ISREG(st.st_mode)) return small_file_status::not_regular;
    if (static_cast<unsigned long long>(st.st_size) > max_bytes)
        return small_file_status::too_large;
    text.reserve(static_cast<size_t>(st.st_size));
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(d.fd, buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            text.clear();
            return small_file_status::read_error;
        }
        text.append(buffer, static_cast<size_t>(n));
        // A file that grew past the bound while it was read.
        if (text.size() > max_bytes) {
            text.clear();
            return small_file_status::too_large;
        }
    }
    return small_file_status::ok;
}
