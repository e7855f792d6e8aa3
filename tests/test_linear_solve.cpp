// The one small dense solver: systems that need pivoting, singular ones, and the two forms.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

#include "linear_solve.h"

namespace
{

TEST(LinearSolve, SolvesWhatNeedsPivotingAndRefusesSingularSystems)
{
    const struct {
        const char* name;
        std::vector<double> a, b, x;  // x empty: singular
    } cases[] = {
        {"one unknown", {4}, {2}, {0.5}},
        {"zero in the first pivot", {0, 2, 1, 1, 1, 1, 2, 1, 0}, {7, 6, 4}, {1, 2, 3}},
        {"a tiny first pivot", {1e-20, 1, 1, 1}, {1, 2}, {1, 1}},
        {"a row twice", {1, 2, 3, 2, 4, 6, 1, 0, 1}, {1, 2, 3}, {}},
        {"a zero column", {1, 0, 2, 0}, {1, 2}, {}},
        {"a NaN", {1, 0, 0, NAN}, {1, 1}, {}},
    };
    for (const auto& c : cases) {
        std::vector<double> x = {7};
        const bool ok = solve_linear(c.a, c.b, x);
        EXPECT_EQ(ok, !c.x.empty()) << c.name;
        if (!ok) {
            EXPECT_EQ(x, std::vector<double>{7}) << c.name << ": x unchanged";
            continue;
        }
        ASSERT_EQ(x.size(), c.x.size()) << c.name;
        for (std::size_t i = 0; i < x.size(); ++i) EXPECT_NEAR(x[i], c.x[i], 1e-12) << c.name;
    }
    std::vector<double> x;
    EXPECT_FALSE(solve_linear({1, 2, 3}, {1, 2}, x)) << "a matrix of the wrong size";
}

// The fixed-size form solves the first n unknowns and gives the same bits as the other.
TEST(LinearSolve, FixedSizeFormSolvesTheLeadingBlock)
{
    std::array<std::array<double, 4>, 4> a{};
    a[0] = {2, 1, 0, 99};
    a[1] = {1, 3, 1, 99};
    a[2] = {0, 1, 4, 99};
    std::array<double, 4> x{0, 0, 0, -1};
    ASSERT_TRUE(solve_linear(a, {3, 5, 5, 99}, 3, x));
    std::vector<double> y;
    ASSERT_TRUE(solve_linear({2, 1, 0, 1, 3, 1, 0, 1, 4}, {3, 5, 5}, y));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(x[i], 1, 1e-12);
        EXPECT_EQ(x[i], y[i]);
    }
    EXPECT_EQ(x[3], -1) << "the unknowns past n are left alone";
    EXPECT_FALSE(solve_linear(a, {}, 5, x)) << "n past the size";
}

}  // namespace
