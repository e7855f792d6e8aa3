// Assertions on a finished run of one of the programs.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "run_program.h"

// Rejected on its command line: exit 1, exactly `err` on the standard error
// stream, nothing on the standard output stream, no map file.
inline void expect_rejected(const run_result& r, const std::string& err, const std::string& map)
{
    EXPECT_EQ(r.status, 1) << err;
    EXPECT_EQ(r.err, err);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(file_exists(map)) << err;
}
