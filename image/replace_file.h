// Writing a file so that a reader only ever sees the old file or the whole new one.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

enum class replace_status { ok, cannot_open, cannot_write };

// Writes the contents that `write` produces to `path`. A regular file (or a
// file that doesn't exist yet) is replaced atomically: the contents go to a
// new temporary file in the same directory, are flushed to the disk, and the
// temporary is renamed onto the path only when complete. A symbolic link is
// followed: its final target is replaced and the link itself kept. An
// existing file that is not a regular one (a device, a FIFO) is written
// directly. The replaced file keeps the permission bits of the old one; a
// new file gets 0666 less the umask.
//
// `write` returns false when it could not write everything. On any failure,
// and when SIGINT, SIGTERM or SIGHUP arrives during the write, the old file
// is left as it was and the temporary is removed (a signal then ends the
// process with its usual status).
//
// cannot_open: the file (or its temporary) could not be created or opened;
// cannot_write: it was opened but the contents could not all be written.
// What `write` throws is thrown on, the temporary removed and the old file
// left as it was.
replace_status replace_file(const char* path, const std::function<bool(std::FILE*)>& write);

// replace_file with the text as the contents. False with the one-line
// message: "Cannot open file PATH for writing.\n" or "Cannot write file
// PATH.\n".
bool write_text_file(const std::string& path, const std::string& text, std::string& message);

// The message of a failed replace_file of `path` ("" for ok), as
// write_text_file words it.
std::string replace_failure_message(replace_status status, const std::string& path);

// True when both paths name one existing file (same device and inode, links
// followed); false when either doesn't exist.
bool same_file(const char* a, const char* b);
