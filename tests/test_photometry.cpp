// The photometric laws and the correction between two geometries, the
// --photometry values, the distance transform the fit keeps its margins with,
// and the robust common-slope fit on lines of known slope.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "channel_sky.h"
#include "common_slope_fit.h"
#include "disk_samples.h"
#include "map_angles.h"
#include "navigation.h"
#include "night_law_fit.h"
#include "photometric_law.h"

namespace
{

photometric_law minnaert(double kr, double kg, double kb)
{
    photometric_law law;
    law.kind = law_kind::minnaert;
    law.k[0] = kr;
    law.k[1] = kg;
    law.k[2] = kb;
    return law;
}

TEST(PhotometricLaw, BrightnessOfEachLaw)
{
    photometric_law linear;
    linear.kind = law_kind::linear;
    linear.beta = 0.5;
    struct law_case {
        photometric_law law;
        int channel;
        double mu, mu0, expected;
    };
    const law_case cases[] = {
        {photometric_law{}, 0, 0.3, 0.4, 1},
        {linear, 1, 0.2, 0.9, (1 + 0.5 * 0.2) / 1.5},  // the classic law ignores the Sun
        {minnaert(0.5, 1, 1.5), 0, 0.25, 0.36, std::sqrt(0.36) / std::sqrt(0.25)},
        {minnaert(0.5, 1, 1.5), 1, 0.25, 0.36, 0.36},  // k = 1: Lambert, mu0 alone
        {minnaert(0.5, 1, 1.5), 2, 0.25, 0.36, std::pow(0.36, 1.5) * std::sqrt(0.25)},
        {minnaert(0.8, 0.8, 0.8), 2, 1, 1, 1},    // the disk centre at zero phase
        {minnaert(0.8, 0.8, 0.8), 0, 0.5, 0, 0},  // the terminator
        {minnaert(0.8, 0.8, 0.8), 0, 0, 0.5, 0},  // the limb
    };
    for (const law_case& c : cases)
        EXPECT_NEAR(law_brightness(c.law, c.channel, c.mu, c.mu0), c.expected, 1e-12)
            << "mu " << c.mu << " mu0 " << c.mu0 << " channel " << c.channel;
}

// Carried from one geometry to another and back, a sample is itself again;
// carried to the disk centre it is divided by the law; below the floor it is
// not carried at all.
TEST(PhotometricLaw, CarryFactorsBothWaysAndTheFloor)
{
    const photometric_law law = minnaert(0.6, 0.9, 1.2);
    const double geometries[][2] = {{0.9, 0.8}, {0.3, 0.25}, {0.2, 0.2}, {1, 1}, {0.55, 0.95}};
    for (const auto& a : geometries) {
        for (const auto& b : geometries) {
            double there[3], back[3];
            ASSERT_TRUE(carry_factors(law, a[0], a[1], b[0], b[1], there));
            ASSERT_TRUE(carry_factors(law, b[0], b[1], a[0], a[1], back));
            for (int c = 0; c < 3; c++) {
                EXPECT_NEAR(there[c] * back[c], 1, 1e-12);
                EXPECT_NEAR(there[c],
                            law_brightness(law, c, b[0], b[1]) / law_brightness(law, c, a[0], a[1]),
                            1e-12);
            }
        }
    }
    double f[3] = {7, 7, 7};
    EXPECT_FALSE(carry_factors(law, 0.19, 0.5, 1, 1, f));  // mu below the floor
    EXPECT_FALSE(carry_factors(law, 0.5, 0.19, 1, 1, f));  // mu0 below the floor
    EXPECT_FALSE(carry_factors(law, 1, 1, 0.5, 0.1, f));   // the output's geometry too
    EXPECT_EQ(f[0], 7);

    // The classic law has no floor and corrects as the classic maps do.
    photometric_law linear;
    linear.kind = law_kind::linear;
    linear.beta = 0.6;
    ASSERT_TRUE(carry_factors(linear, 0.1, -0.5, 1, 1, f));
    EXPECT_NEAR(f[0], 1.6 / 1.06, 1e-12);
    photometric_law none;
    ASSERT_TRUE(carry_factors(none, 0.05, 0.05, 1, 1, f));
    EXPECT_EQ(f[2], 1);
    EXPECT_FALSE(carry_factors(none, 0, 0.5, 1, 1, f));  // the limb itself
}

TEST(PhotometricLaw, RequestsAsWritten)
{
    struct good {
        const char* text;
        law_kind kind;
        bool fit;
        double k[3];
        const char* spelled;
    };
    const good goods[] = {
        {"minnaert", law_kind::minnaert, true, {1, 1, 1}, "minnaert"},
        {"none", law_kind::none, false, {1, 1, 1}, "none"},
        {"minnaert:0.8", law_kind::minnaert, false, {0.8, 0.8, 0.8}, "minnaert:0.8"},
        {"minnaert:0.7,0.85,1", law_kind::minnaert, false, {0.7, 0.85, 1}, "minnaert:0.7,0.85,1"},
        {"minnaert:3", law_kind::minnaert, false, {3, 3, 3}, "minnaert:3"},
    };
    for (const good& g : goods) {
        photometry_request r;
        std::string why;
        ASSERT_TRUE(parse_photometry_request(g.text, r, why)) << g.text << ": " << why;
        EXPECT_EQ(r.kind, g.kind) << g.text;
        EXPECT_EQ(r.fit, g.fit) << g.text;
        if (!r.fit && r.kind == law_kind::minnaert) {
            for (int c = 0; c < 3; c++) EXPECT_EQ(r.k[c], g.k[c]) << g.text;
        }
        EXPECT_EQ(photometry_request_text(r), g.spelled);
    }
    for (const char* bad : {"", "Minnaert", "lambert", "minnaert:", "minnaert:0", "minnaert:-1",
                            "minnaert:3.01", "minnaert:1,1", "minnaert:1,1,1,1", "minnaert:1,,1",
                            "minnaert:nan", "minnaert:0x1", "minnaert: 1e999", "none:1"}) {
        photometry_request r;
        std::string why;
        EXPECT_FALSE(parse_photometry_request(bad, r, why)) << bad;
        EXPECT_FALSE(why.empty()) << bad;
    }
}

// The fit's pixels keep more than the margin from every pixel that is not
// the lit, open globe (limb, terminator, a ring in front or its shadow, the
// frame's border), and every pixel of the grid that does is taken: against
// the brute-force distance over the frame, on every pixel and on a coarser
// grid (a disk with more pixels than the fit takes).
TEST(DiskSamples, KeepTheirMarginAndMissNone)
{
    observation o;
    o.cm = 30;
    o.b0 = -18;
    o.pa = 12;
    o.sun = sun_point{12, 75};  // a phase of about 45 degrees
    const frame_disk d{70, 52, 40, 40 * 0.93};
    const body_model ringed = planet_body("saturn", d, o.b0);
    for (const body_model& body : {ringed, body_model{}}) {
        const frame_navigation n = make_navigation(d, o, body);
        frame f;
        f.width = 140;
        f.height = 88;  // the disk touches the bottom border
        f.rgb.assign(static_cast<size_t>(f.width) * f.height * 3, 30000);
        std::vector<uint8_t> dark(static_cast<size_t>(f.width) * f.height);
        for (int y = 0; y < f.height; y++)
            for (int x = 0; x < f.width; x++) {
                surface_point p;
                const bool open = frame_to_planet(n, x, y, p) && p.mu > 0 && p.mu0 > 0 &&
                                  !p.ring_in_front && !p.ring_shadow;
                dark[static_cast<size_t>(y) * f.width + x] = !open;
            }
        auto clear_of_dark = [&](int x, int y) {
            for (int v = y - 4; v <= y + 4; v++)
                for (int u = x - 4; u <= x + 4; u++) {
                    const bool out = u < 0 || v < 0 || u >= f.width || v >= f.height;
                    if (!out && !dark[static_cast<size_t>(v) * f.width + u]) continue;
                    if (double(u - x) * (u - x) + double(v - y) * (v - y) <= 3.5 * 3.5)
                        return false;
                }
            return true;
        };
        // Every pixel, and (some 3000 to 4000 pixels lit) every second or third.
        for (const long long cap : {200000, 800}) {
            sample_rules rules;
            rules.margin = 3.5;
            rules.floor = 0.2;
            rules.max_samples = cap;
            const disk_samples s = collect_disk_samples(f, n, estimate_channel_sky(f), rules);
            const int stride = s.stride;
            const std::string what = std::string(body.ring_outer > 0 ? "rings" : "no rings") +
                                     ", stride " + std::to_string(stride);
            ASSERT_EQ(stride > 1, cap < 1000) << what;
            ASSERT_GT(s.size(), 0u) << what;
            // The grid the samples lie on.
            const int gx = static_cast<int>(s.px[0]) % stride,
                      gy = static_cast<int>(s.py[0]) % stride;
            size_t expected = 0;
            for (int y = gy; y < f.height; y += stride)
                for (int x = gx; x < f.width; x += stride) {
                    surface_point p;
                    if (dark[static_cast<size_t>(y) * f.width + x] ||
                        !frame_to_planet(n, x, y, p) || p.mu < 0.2 || p.mu0 < 0.2 ||
                        !clear_of_dark(x, y))
                        continue;
                    expected++;
                }
            EXPECT_EQ(s.size(), expected) << what;
            EXPECT_GT(expected, 300u / (stride * stride)) << what;
            for (size_t i = 0; i < s.size(); i++) {
                const int x = static_cast<int>(s.px[i]), y = static_cast<int>(s.py[i]);
                EXPECT_TRUE(x % stride == gx && y % stride == gy) << what << ": " << x << "," << y;
                EXPECT_TRUE(clear_of_dark(x, y)) << what << ": " << x << "," << y;
            }
        }
    }
}

// Observations of y = exp(a_g + k x) on a plane: one intercept a group.
struct line_scene {
    slope_observations o;
    double k = 0.8;
};

line_scene make_line(int groups, double noise, unsigned seed)
{
    line_scene s;
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, 1);
    s.o.groups = groups;
    s.o.block = 10;
    s.o.cell = 4;
    for (int i = 0; i < 60; i++)
        for (int j = 0; j < 60; j++) {
            const int g = i * groups / 60;
            const double x = -3.0 * j / 59 - 0.2 * std::sin(i);
            const double a = 0.3 * std::cos(1.7 * g);
            s.o.x.push_back(static_cast<float>(x));
            s.o.y.push_back(
                static_cast<float>(std::exp(a + s.k * x) * (1 + noise * gauss(random))));
            s.o.group.push_back(g);
            s.o.u.push_back(static_cast<float>(j));
            s.o.v.push_back(static_cast<float>(i));
        }
    return s;
}

TEST(CommonSlopeFit, RecoversTheSlopeBesideEachGroupsIntercept)
{
    for (const int groups : {1, 12}) {
        const line_scene s = make_line(groups, 0, 1);
        const slope_fit f = fit_common_slope(s.o);
        ASSERT_TRUE(f.ok);
        EXPECT_NEAR(f.k, s.k, 1e-5) << groups << " groups";
        EXPECT_LT(f.k_se, 1e-5);
    }
}

// Shadows and spots far off the line (a tenth of the observations) leave
// the slope where it is.
TEST(CommonSlopeFit, OutliersCarryNoWeight)
{
    line_scene s = make_line(12, 0.01, 2);
    for (size_t i = 0; i < s.o.size(); i += 10) s.o.y[i] *= (i % 20 == 0) ? 0.05f : 2.5f;
    const slope_fit f = fit_common_slope(s.o);
    ASSERT_TRUE(f.ok);
    EXPECT_NEAR(f.k, s.k, 0.003);
    EXPECT_LT(f.used, static_cast<long long>(s.o.size() * 0.95));
}

// On independent noise the standard error is of the scatter's size: over
// forty draws the squared errors average between a tenth of its square and
// once it (the three parts summed see the noise three times over).
TEST(CommonSlopeFit, StandardErrorOfIndependentNoise)
{
    double ratio = 0;
    const int draws = 40;
    for (int d = 0; d < draws; d++) {
        const line_scene s = make_line(1, 0.05, 100 + d);
        const slope_fit f = fit_common_slope(s.o);
        ASSERT_TRUE(f.ok);
        ratio += (f.k - s.k) * (f.k - s.k) / (f.k_se * f.k_se);
    }
    ratio /= draws;
    EXPECT_GT(ratio, 0.1);
    EXPECT_LT(ratio, 1.0);
}

// Where x is one value within each group, the groups' intercepts take
// everything and no slope is left to fit.
TEST(CommonSlopeFit, NoSpreadWithinTheGroupsIsNoFit)
{
    line_scene s = make_line(1, 0, 3);
    s.o.groups = 60;
    for (size_t i = 0; i < s.o.size(); i++) {
        s.o.group[i] = static_cast<int>(i % 60);
        s.o.x[i] = -0.05f * s.o.group[i];
    }
    EXPECT_FALSE(fit_common_slope(s.o).ok);
    EXPECT_FALSE(fit_common_slope(slope_observations{}).ok);
}

// A map pixel's cosines from its record are those the navigation gives the
// same surface point of the frame: equatorial and polar, both latitudes.
TEST(MapAngles, AgreeWithTheFramesNavigation)
{
    observation o;
    o.cm = 123;
    o.b0 = -14;
    o.sun = sun_point{9, 150};
    body_model body;
    body.flattening = 0.0649;
    const frame_navigation n = make_navigation({200, 200, 150, 150 * 0.95}, o, body);
    for (const map_layout layout : {map_layout::equatorial, map_layout::south}) {
        for (const latitude_kind lat : {latitude_kind::graphic, latitude_kind::centric}) {
            const map_grid g = make_map_grid(layout, 2, 30);
            const map_angles a = make_map_angles(g, lat, body.flattening, o.cm, o.b0, *o.sun);
            std::vector<double> mu(g.width), mu0(g.width);
            int compared = 0;
            for (int i = 0; i < g.height; i += 7) {
                map_row_angles(a, i, mu.data(), mu0.data());
                for (int j = 0; j < g.width; j += 5) {
                    double lon, l;
                    if (!map_to_lonlat(g, j, i, lon, l)) {
                        EXPECT_EQ(mu[j], -1);
                        continue;
                    }
                    if (lat == latitude_kind::centric)
                        l = graphic_from_centric(l * 3.14159265358979323846 / 180,
                                                 body.flattening) *
                            180 / 3.14159265358979323846;
                    double x, y;
                    surface_point s;
                    planet_to_frame(n, lon, l, x, y, s);
                    EXPECT_NEAR(mu[j], s.mu, 1e-12) << lon << " " << l;
                    EXPECT_NEAR(mu0[j], s.mu0, 1e-12) << lon << " " << l;
                    compared++;
                }
            }
            EXPECT_GT(compared, 100);
        }
    }
}

// A map carried from one law to another: each pixel times the first law
// over the second at its own cosines, and no data below the second's floor.
TEST(RecorrectMap, CarriesEachPixelToTheWantedLaw)
{
    const map_grid g = make_map_grid(map_layout::equatorial, 10, 45);
    const map_angles a = make_map_angles(g, latitude_kind::graphic, 0, 40, 0, sun_point{0, 20});
    map_raster m;
    m.width = g.width;
    m.height = g.height;
    m.depth = 16;
    m.rgb16.assign(static_cast<size_t>(g.width) * g.height * 3, 20000);
    m.data.assign(static_cast<size_t>(g.width) * g.height, 1);
    const photometric_law none;
    const photometric_law wanted = minnaert(0.8, 0.9, 1.0);
    map_raster out = m;
    recorrect_map(out, a, none, wanted);
    std::vector<double> mu(g.width), mu0(g.width);
    int kept = 0, dropped = 0;
    for (int i = 0; i < g.height; i++) {
        map_row_angles(a, i, mu.data(), mu0.data());
        for (int j = 0; j < g.width; j++) {
            const size_t k = static_cast<size_t>(i) * g.width + j;
            if (!law_applies(wanted, mu[j], mu0[j])) {
                EXPECT_EQ(out.data[k], 0);
                dropped++;
                continue;
            }
            kept++;
            ASSERT_EQ(out.data[k], 1);
            for (int c = 0; c < 3; c++) {
                const double expected =
                    std::min(65535.0, 20000 / law_brightness(wanted, c, mu[j], mu0[j]));
                EXPECT_NEAR(out.rgb16[3 * k + c], expected, 0.5);
            }
        }
    }
    EXPECT_GT(kept, 50);
    EXPECT_GT(dropped, 50);
    // And back: the first law again (the floor's pixels stay without data).
    map_raster back = out;
    recorrect_map(back, a, wanted, none);
    for (size_t k = 0; k < back.data.size(); k++)
        if (back.data[k]) {
            EXPECT_NEAR(back.rgb16[3 * k], 20000, 1.0);
        }
}

}  // namespace
