// Writing files so that a reader only ever sees the old file or the whole new one, and files
// that belong together (a map and its sidecar) replaced together.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <span>
#include <string>

enum class replace_status { ok, cannot_open, cannot_write };

// One file of a replacement: its path, and what writes its contents.
// `write` returns false when it could not write everything.
struct file_output {
    std::string path;
    std::function<bool(std::FILE*)> write;
};

// How a replacement went: ok, or the status of the first file that failed.
struct replace_outcome {
    replace_status status = replace_status::ok;
    size_t failed = 0;  // index of that file
};

// Replaces the files together. Each regular file (or file that doesn't exist yet) is written
// to a temporary in its directory, completely and flushed down to the disk; only when every
// one of them is complete are they renamed onto their paths, in the order given, with SIGINT,
// SIGTERM and SIGHUP held back meanwhile. A failure to write any of them (a full disk, a
// limit) leaves every old file as it was and no temporary; so does one of those signals
// during the writes, which then ends the process with its usual status. Only a kill that
// can't be held back (SIGKILL) between two renames leaves the first files new beside the
// old rest: files that must agree carry an id that tells (maps/map_files.h).
//
// A symbolic link is followed: its final target is replaced and the link itself kept. An
// existing file that is not a regular one (a device, a FIFO) is written directly, in its
// turn among the writes. A replaced file keeps the permission bits of the old one; a new
// file gets 0666 less the umask.
//
// Temporaries have no name while they are written where the filesystem allows it
// (O_TMPFILE), and get one (.NAME.part-HOST-XXXXXX) just before their rename; elsewhere they
// are named from the start. Either way each is locked (flock) by its run while the run lives,
// and a replacement first removes the temporaries that dead runs on this host left beside
// each of its paths (an unlocked one with contents, or an empty one older than a minute).
//
// cannot_open: a file (or its temporary) could not be created or opened; cannot_write: it
// was opened but the contents could not all be written, or the renames failed. What a
// `write` throws is thrown on, the temporaries removed and the old files left as they were.
replace_outcome replace_files(std::span<const file_output> files);

// One file replaced on its own: replace_files of `path` and `write`.
replace_status replace_file(const char* path, const std::function<bool(std::FILE*)>& write);

// replace_file with the text as the contents. False with the one-line
// message: "Cannot open file PATH for writing.\n" or "Cannot write file
// PATH.\n".
bool write_text_file(const std::string& path, const std::string& text, std::string& message);

// The message of a failed replace_file of `path` ("" for ok), as
// write_text_file words it.
std::string replace_failure_message(replace_status status, const std::string& path);

// The message of a failed replace_files: that of the file that failed.
std::string replace_failure_message(const replace_outcome& outcome,
                                    std::span<const file_output> files);

// True when both paths name one existing file (same device and inode, links
// followed); false when either doesn't exist.
bool same_file(const char* a, const char* b);

// The start of the names of the temporaries this host gives `path`'s
// replacements (".NAME.part-HOST-"), a random six characters following.
std::string temporary_prefix(const std::string& path);

// Removes the temporaries that dead runs on this host left beside `path` (as
// every replacement of it does first): for a run that leaves the file alone.
void remove_stale_temporaries(const std::string& path);
