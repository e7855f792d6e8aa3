// Making a process see a filesystem without unnamed temporaries (O_TMPFILE),
// so that the tests reach the way files are replaced there.
#pragma once

// From now on, in this process and the programs it executes, every open with
// O_TMPFILE fails with EOPNOTSUPP, as on a filesystem that has none. False
// where this can't be arranged (not x86-64 Linux, or seccomp refused): the
// caller skips then.
bool refuse_unnamed_temporaries();
