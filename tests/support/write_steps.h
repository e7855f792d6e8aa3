// Running a program one write step at a time (x86-64 Linux, under ptrace):
// the system calls with which it creates, fills, flushes, names and renames
// the files of one directory, each a point at which a test can hold it, kill
// it, or make the call fail as a full disk would.
#pragma once

#include <sys/types.h>

#include <map>
#include <string>
#include <vector>

#include "run_program.h"

// Whether this machine can run programs step by step (x86-64, ptrace allowed).
bool write_steps_supported();

// What is done at the step a program is held at.
enum class step_action {
    go_on,      // the call is made
    kill,       // SIGKILL: the program ends before the call, nothing of it runs any more
    terminate,  // SIGTERM is sent and the program goes on (it may catch it)
    full_disk,  // the call is not made and fails with ENOSPC
};

struct traced_program {
    started_program started;
    std::string dir;  // the directory whose files count
    int steps = 0;    // write steps the program has reached
    // The step it is held at: the call ("openat", "write", "fsync", "linkat",
    // "rename") and the file inside `dir` it is about ("" for a temporary
    // without a name).
    std::string held_call, held_path;
    bool held = false;
    bool ended = false;
    int wait_status = 0;
    std::map<pid_t, bool> in_call;  // threads, and whether each is inside a call
    pid_t held_thread = -1;
};

// Starts `program` under ptrace, counting its write steps on files inside
// `dir` (an absolute path; the program's other files must lie elsewhere).
traced_program start_traced(const std::string& program, const std::vector<std::string>& args,
                            const std::string& dir);

// Runs the program on until it is about to make write step `step` (1-based)
// and holds it there. False when the program ended before that step.
bool advance_to_step(traced_program& t, int step);

// Does `action` at the held step (go_on when none is held) and runs the
// program to its end.
run_result finish_traced(traced_program& t, step_action action = step_action::go_on);

// The write steps of a whole run, in order: "call path" each.
std::vector<std::string> write_steps_of(const std::string& program,
                                        const std::vector<std::string>& args,
                                        const std::string& dir);
