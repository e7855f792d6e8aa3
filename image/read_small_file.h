// Reading a small text file whole (a map's sidecar), without ever waiting
// on it: what the name gives is opened without blocking and read only when
// it is a regular file of bounded size, so that a FIFO, a device or a
// runaway file is refused at once instead of hanging or filling memory.
#pragma once

#include <cstddef>
#include <string>

enum class small_file_status {
    ok,
    cannot_open,  // missing, or not to be opened by this user
    not_regular,  // a FIFO, a device, a directory, a socket
    too_large,    // more than the bound, now or while it was read
    read_error,
};

// The whole of `path` into `text` when it is a regular file of at most
// `max_bytes`; otherwise `text` is empty and the status says why.
small_file_status read_small_file(const char* path, size_t max_bytes, std::string& text);
