// velmora_measure on frames of the true-spheroid renderer, whose geometry is
// its own: points at known longitudes and latitudes come back, the longitude
// systems agree with velmora_ephem, the backplanes equal the point queries,
// a spot measured on a frame and on its map lands in one place, and bad
// input is one line and no file.
#include <fitsio.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "json_fields.h"
#include "read_map_image.h"
#include "render_spheroid.h"
#include "run_program.h"

namespace
{

constexpr double deg = spheroid::deg;

run_result measure(const std::vector<std::string>& args)
{
    return run_program(VELMORA_MEASURE_BIN, args);
}

std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        out.push_back(text.substr(start, end - start));
    return out;
}

std::string num(double v)
{
    char t[64];
    std::snprintf(t, sizeof t, "%.17g", v);
    return t;
}

// The angle a - b brought into -180...180.
double angle_diff(double a, double b)
{
    return std::remainder(a - b, 360.0);
}

bool is_null(const std::string& json, const std::string& key)
{
    return json_field(json, key) == "null";
}

// The renderer's scene as velmora_map and velmora_measure are told it: the
// planet, CM, B0, pa and the Sun (in the scene's longitudes).
std::vector<std::string> geometry_args(const spheroid::view& v, const std::string& planet)
{
    std::vector<std::string> a = {"--planet", planet,        "--cm", num(v.cm_deg),
                                  "--b0",     num(v.b0_deg), "--pa", num(v.pa_deg)};
    const double sun_lon = v.sun_at_earth ? v.cm_deg : v.sun_lon_deg;
    const double sun_lat = v.sun_at_earth ? -v.b0_deg : v.ds_deg;
    a.push_back("--sun");
    a.push_back(num(sun_lon) + "," + num(sun_lat));
    if (v.mirror) a.push_back("--flip");
    return a;
}

// The disk exactly as the scene draws it.
std::string disk_arg(const spheroid::view& v)
{
    return num(v.x) + "," + num(v.y) + "," + num(v.ra) + "," +
           num(spheroid::apparent_polar_radius(v));
}

std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::string write_scene(const std::string& path, const spheroid::scene& s)
{
    const spheroid::frame f = spheroid::render_frame(s);
    EXPECT_GT(f.width, 0) << spheroid::scene_problem(s);
    spheroid::file_options o;
    o.depth = 16;
    EXPECT_EQ(spheroid::write_frame(path, f, o), "");
    return path;
}

// An oblate planet (Jupiter's radii) seen from 25 degrees above its equator.
spheroid::scene oblate_scene()
{
    spheroid::scene s;
    s.geo.width = 800;
    s.geo.height = 600;
    s.geo.x = 401.3;
    s.geo.y = 297.8;
    s.geo.ra = 250;
    s.geo.body = *spheroid::planet_radii("jupiter");
    s.geo.b0_deg = 25;
    s.geo.cm_deg = 140;
    s.geo.pa_deg = 18;
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = 20;
    s.geo.sun_lon_deg = 150;
    s.tex.kind = spheroid::texture_kind::banded;
    s.phot.kind = spheroid::law::minnaert;
    s.phot.k[0] = s.phot.k[1] = s.phot.k[2] = 0.8;
    s.blur_sigma = 1.2;
    s.noise_sigma = 0.002;
    return s;
}

// A round planet (Venus's radii) in phase, 70 degrees from the Sun.
spheroid::scene round_phase_scene()
{
    spheroid::scene s;
    s.geo.width = 640;
    s.geo.height = 480;
    s.geo.x = 322.4;
    s.geo.y = 236.1;
    s.geo.ra = 180;
    s.geo.body = *spheroid::planet_radii("venus");
    s.geo.b0_deg = -4;
    s.geo.cm_deg = 200;
    s.geo.pa_deg = -12;
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = 2;
    s.geo.sun_lon_deg = 270;
    s.tex.kind = spheroid::texture_kind::venus;
    s.phot.kind = spheroid::law::minnaert;
    s.phot.k[0] = s.phot.k[1] = s.phot.k[2] = 0.7;
    s.blur_sigma = 1.0;
    s.noise_sigma = 0.002;
    return s;
}

struct placed_point {
    double lon, lat;     // planetographic
    double x, y, mu;     // where the frame shows it
    double centre_dist;  // from the disk centre, equatorial radii
};

// A grid of points over the lit, visible disk, clear of the limb (mu > 0.3).
std::vector<placed_point> place_points(const spheroid::view& v)
{
    const spheroid::geometry g = spheroid::make_geometry(v);
    std::vector<placed_point> out;
    for (double lat = -60; lat <= 60; lat += 15)
        for (double dl = -75; dl <= 75; dl += 15) {
            const double lon = std::fmod(v.cm_deg + dl + 360, 360.0);
            const spheroid::point_on_frame p = spheroid::locate(g, lon, lat);
            if (!(p.mu > 0.3) || !(p.mu0 > 0.1) || !p.in_frame) continue;
            double xs, ys;
            spheroid::sky_from_file(g, p.x, p.y, xs, ys);
            out.push_back({lon, lat, p.x, p.y, p.mu, std::hypot(xs - v.x, ys - v.y) / v.ra});
        }
    return out;
}

TEST(MeasureAccuracy, PointsAtKnownPositionsComeBack)
{
    const std::string dir = make_temp_dir();
    struct scene_case {
        const char* name;
        spheroid::scene s;
        const char* planet;
    };
    const scene_case cases[] = {
        {"oblate, B0 25", oblate_scene(), "jupiter"},
        {"round, phase 70", round_phase_scene(), "venus"},
    };
    std::printf(
        "| scene | disk | points | max d_lon | max d_lat | d_ctr px | d_ra px | "
        "d_rp px | max bound |\n");
    for (const scene_case& c : cases) {
        const spheroid::view& v = c.s.geo;
        const std::string frame = write_scene(dir + "/frame.png", c.s);
        const std::vector<placed_point> points = place_points(v);
        ASSERT_GE(points.size(), 20u) << c.name;
        std::string list;
        for (const placed_point& p : points) list += num(p.x) + " " + num(p.y) + "\n";
        write_file(dir + "/points.txt", list);
        for (const bool given : {true, false}) {
            std::vector<std::string> args = geometry_args(v, c.planet);
            if (given) joined(args, {"--disk", disk_arg(v)}).swap(args);
            args = joined(args, {"--json", "--list", dir + "/points.txt", frame});
            const run_result r = measure(args);
            ASSERT_EQ(r.status, 0) << r.err;
            const std::vector<std::string> lines = lines_of(r.out);
            ASSERT_EQ(lines.size(), points.size());
            const std::string disk = json_field(lines[0], "disk");
            const double d_ctr =
                std::hypot(json_field_number(disk, "x") - v.x, json_field_number(disk, "y") - v.y);
            const double d_ra = json_field_number(disk, "ra") - v.ra;
            const double d_rp = json_field_number(disk, "rp") - spheroid::apparent_polar_radius(v);
            double worst_lon = 0, worst_lat = 0, worst_bound = 0;
            for (size_t k = 0; k < points.size(); k++) {
                const placed_point& p = points[k];
                const std::string& j = lines[k];
                ASSERT_EQ(json_field(j, "on_disk"), "true") << j;
                // The disk's error moves a point by at most the centre's error and the
                // radii's (scaled by its distance from the centre) on the frame; on the
                // planet that is foreshortened by mu.
                const double moved =
                    d_ctr + p.centre_dist * std::max(std::fabs(d_ra), std::fabs(d_rp));
                const double bound = 0.01 + moved / (v.ra * p.mu) / deg;
                const double dlon =
                    angle_diff(json_field_number(j, "lon"), p.lon) * std::cos(p.lat * deg);
                const double dlat = json_field_number(j, "lat_graphic") - p.lat;
                EXPECT_LE(std::fabs(dlon), bound) << c.name << " lon " << p.lon << " lat " << p.lat;
                EXPECT_LE(std::fabs(dlat), bound) << c.name << " lon " << p.lon << " lat " << p.lat;
                const double f = spheroid::flattening(v);
                EXPECT_NEAR(json_field_number(j, "lat_centric"),
                            spheroid::centric_from_graphic(json_field_number(j, "lat_graphic"), f),
                            1e-9);
                worst_lon = std::max(worst_lon, std::fabs(dlon));
                worst_lat = std::max(worst_lat, std::fabs(dlat));
                worst_bound = std::max(worst_bound, bound);
            }
            if (given) {
                EXPECT_LT(d_ctr + std::fabs(d_ra) + std::fabs(d_rp), 1e-9);
                EXPECT_LE(worst_bound, 0.01 + 1e-6);
            }
            std::printf("| %s | %s | %zu | %.2g | %.2g | %.3f | %+.3f | %+.3f | %.3f |\n", c.name,
                        given ? "given" : "fitted", points.size(), worst_lon, worst_lat, d_ctr,
                        d_ra, d_rp, worst_bound);
        }
    }
}

TEST(MeasureSystems, AgreeWithTheEphemerisAtTheDiskCentre)
{
    const std::string dir = make_temp_dir();
    spheroid::scene s;
    s.tex.kind = spheroid::texture_kind::flat;
    const std::string frame = write_scene(dir + "/frame.png", s);
    const std::string time = "2026-03-14T21:07:30";
    const std::string centre = num(s.geo.x) + "," + num(s.geo.y);
    struct system_case {
        const char* planet;
        const char* system;   // "": the planet's default
        const char* lon_key;  // the ephemeris' CM of `lon`
    };
    const system_case cases[] = {
        {"jupiter", "I", "cm_system_i"},
        {"jupiter", "II", "cm_system_ii"},
        {"jupiter", "III", "cm_system_iii"},
        {"jupiter", "", "cm_system_ii"},
        {"saturn", "", "cm_system_iii"},
        {"mars", "", "cm"},
        {"venus", "", "cm"},
    };
    for (const system_case& c : cases) {
        const run_result e = run_program(VELMORA_EPHEM_BIN, {"--json", c.planet, time});
        ASSERT_EQ(e.status, 0) << e.err;
        std::vector<std::string> args = {"--json", "--planet",      c.planet, "--time", time,
                                         "--disk", disk_arg(s.geo), frame,    centre};
        if (*c.system) args = joined({"--system", c.system}, args);
        const run_result r = measure(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string& j = r.out;
        SCOPED_TRACE(std::string(c.planet) + " " + c.system);
        EXPECT_NEAR(json_field_number(j, "lon"), json_field_number(e.out, c.lon_key), 1e-6);
        for (const char* k : {"i", "ii", "iii"}) {
            const std::string cm = std::string("cm_system_") + k;
            const std::string lon = std::string("lon_system_") + k;
            if (is_null(e.out, cm)) {
                EXPECT_TRUE(is_null(j, lon)) << j;
            } else {
                EXPECT_NEAR(json_field_number(j, lon), json_field_number(e.out, cm), 1e-6) << lon;
            }
        }
        // The disk centre lies on the sub-Earth point: planetocentric latitude DE.
        EXPECT_NEAR(json_field_number(j, "lat_centric"), json_field_number(e.out, "de"), 1e-6);
        EXPECT_NEAR(json_field_number(j, "phase"), json_field_number(e.out, "phase_angle"), 1e-6);
    }
}

TEST(MeasureLocalTime, MorningWhereTheRotationBringsTheSurfaceIntoView)
{
    const std::string dir = make_temp_dir();
    spheroid::scene s;
    s.tex.kind = spheroid::texture_kind::flat;
    const std::string frame = write_scene(dir + "/frame.png", s);
    const std::string disk = num(s.geo.x) + "," + num(s.geo.y) + "," + num(s.geo.ra);
    const std::string left = num(s.geo.x - 0.7 * s.geo.ra) + "," + num(s.geo.y);
    const std::string right = num(s.geo.x + 0.7 * s.geo.ra) + "," + num(s.geo.y);
    const std::string centre = num(s.geo.x) + "," + num(s.geo.y);
    for (const char* planet : {"jupiter", "mars", "venus", "mercury"}) {
        SCOPED_TRACE(planet);
        // Which way the surface turns: the CM a quarter of an hour later.
        const run_result e0 =
            run_program(VELMORA_EPHEM_BIN, {"--json", planet, "2026-05-01T00:00"});
        const run_result e1 =
            run_program(VELMORA_EPHEM_BIN, {"--json", planet, "2026-05-01T00:15"});
        const double turn =
            angle_diff(json_field_number(e1.out, "cm"), json_field_number(e0.out, "cm"));
        ASSERT_NE(turn, 0);
        // With the Sun behind the observer, the limb where points come into view is
        // where they see the Sun rise. A growing CM brings the larger longitudes,
        // on the left, towards the centre.
        const run_result r =
            measure({"--json", "--planet", planet, "--cm", "100", "--b0", "0", "--pa", "0", "--sun",
                     "100,0", "--disk", disk, frame, left, right, centre});
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_EQ(lines.size(), 3u);
        const double t_left = json_field_number(lines[0], "local_time_h");
        const double t_right = json_field_number(lines[1], "local_time_h");
        EXPECT_GT(json_field_number(lines[0], "lon"), json_field_number(lines[1], "lon"));
        EXPECT_LT(t_left * turn, 0) << t_left;
        EXPECT_GT(t_right * turn, 0) << t_right;
        EXPECT_NEAR(json_field_number(lines[2], "local_time_h"), 0, 1e-9);
        EXPECT_NEAR(json_field_number(lines[2], "incidence"), 0, 1e-6);
    }
}

// The planes of a FITS file, each in the frame's own order (rows top-down).
std::vector<std::vector<float>> read_backplanes(const std::string& path, int w, int h,
                                                std::vector<std::string>& names)
{
    fitsfile* f = nullptr;
    int status = 0, naxis = 0, bitpix = 0;
    long naxes[3] = {0, 0, 0};
    fits_open_diskfile(&f, path.c_str(), READONLY, &status);
    fits_get_img_param(f, 3, &bitpix, &naxis, naxes, &status);
    EXPECT_EQ(bitpix, -32);
    EXPECT_EQ(naxis, 3);
    EXPECT_EQ(naxes[0], w);
    EXPECT_EQ(naxes[1], h);
    EXPECT_EQ(naxes[2], 6);
    char text[FLEN_VALUE] = "";
    fits_read_key_str(f, "ROWORDER", text, nullptr, &status);
    EXPECT_STREQ(text, "BOTTOM-UP");
    std::vector<std::vector<float>> planes;
    for (long p = 0; p < 6 && status == 0; p++) {
        const std::string key = "PLANE" + std::to_string(p + 1);
        fits_read_key_str(f, key.c_str(), text, nullptr, &status);
        names.push_back(text);
        std::vector<float> file(static_cast<size_t>(w) * h), plane(file.size());
        long first[3] = {1, 1, p + 1};
        fits_read_pix(f, TFLOAT, first, w * h, nullptr, file.data(), nullptr, &status);
        for (int y = 0; y < h; y++)
            std::copy_n(&file[static_cast<size_t>(h - 1 - y) * w], w,
                        &plane[static_cast<size_t>(y) * w]);
        planes.push_back(plane);
    }
    fits_close_file(f, &status);
    EXPECT_EQ(status, 0);
    return planes;
}

TEST(MeasureBackplanes, EqualThePointQueriesPixelForPixel)
{
    const std::string dir = make_temp_dir();
    spheroid::scene s;
    s.geo.width = 90;
    s.geo.height = 70;
    s.geo.x = 47.3;
    s.geo.y = 33.6;
    s.geo.ra = 30;
    s.geo.b0_deg = 12;
    s.geo.cm_deg = 300;
    s.geo.pa_deg = 25;
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = 3;
    s.geo.sun_lon_deg = 250;  // the phase puts some pixels on the night side
    const int w = s.geo.width, h = s.geo.height;
    std::string every_pixel;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
            every_pixel += std::to_string(x) + " " + std::to_string(y) + "\n";
    write_file(dir + "/pixels.txt", every_pixel);

    // The same sky stored as it is and mirrored: the planes of the mirrored
    // file are the mirror image of the others. And the classic sphere's.
    struct plane_case {
        bool mirrored;
        const char* latitude;
    };
    const plane_case cases[] = {{false, "graphic"}, {true, "graphic"}, {false, "classic"}};
    std::vector<std::vector<float>> planes_of[2];
    for (const plane_case& c : cases) {
        SCOPED_TRACE(std::string(c.latitude) + (c.mirrored ? " mirrored" : ""));
        const bool classic = std::string(c.latitude) == "classic";
        s.geo.mirror = c.mirrored;
        const std::string frame = write_scene(dir + "/frame.png", s);
        const std::string out = dir + "/planes.fits";
        const run_result r =
            measure(joined(geometry_args(s.geo, "jupiter"),
                           {"--disk", disk_arg(s.geo), "--latitude", c.latitude, "--threads", "3",
                            "--json", "--list", dir + "/pixels.txt", "--backplanes", out, frame}));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_EQ(lines.size(), static_cast<size_t>(w * h) + 1);
        std::vector<std::string> names;
        const std::vector<std::vector<float>> planes = read_backplanes(out, w, h, names);
        ASSERT_EQ(planes.size(), 6u);
        if (!classic) planes_of[c.mirrored] = planes;
        const char* lat = classic ? "LAT_CLASSIC" : "LAT_GRAPHIC";
        EXPECT_EQ(names, (std::vector<std::string>{"LON", lat, classic ? lat : "LAT_CENTRIC",
                                                   "EMISSION", "INCIDENCE", "PHASE"}));
        const char* keys[6] = {"lon",
                               classic ? "lat_classic" : "lat_graphic",
                               classic ? "lat_classic" : "lat_centric",
                               "emission",
                               "incidence",
                               "phase"};
        int on_disk = 0, night = 0;
        for (int k = 0; k < w * h; k++) {
            const std::string& j = lines[k];
            const bool disk = json_field(j, "on_disk") == "true";
            on_disk += disk;
            night += json_field(j, "night") == "true";
            for (int p = 0; p < 6; p++) {
                const float v = planes[p][k];
                if (!disk) {
                    EXPECT_TRUE(std::isnan(v)) << k;
                } else {
                    EXPECT_EQ(v, static_cast<float>(json_field_number(j, keys[p]))) << keys[p] << k;
                }
            }
        }
        EXPECT_GT(on_disk, 2000);
        EXPECT_GT(night, 100);
        EXPECT_EQ(json_field(lines.back(), "backplanes"), "\"" + out + "\"");
    }
    for (int p = 0; p < 6; p++)
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const float a = planes_of[0][p][static_cast<size_t>(y) * w + x];
                const float b = planes_of[1][p][static_cast<size_t>(y) * w + (w - 1 - x)];
                if (std::isnan(a)) {
                    EXPECT_TRUE(std::isnan(b));
                } else {
                    EXPECT_EQ(a, b) << p << " " << x << " " << y;
                }
            }
}

// The centre of a dark spot: the darkness below the level around it, weighted,
// over a square of half-side `reach` about (x0, y0); `level(x, y)` is NaN where
// there is no sample.
template <class Level>
void dark_centroid(double x0, double y0, int reach, const Level& level, double& cx, double& cy)
{
    double border = 0;
    int n = 0;
    const int xa = static_cast<int>(std::lround(x0)), ya = static_cast<int>(std::lround(y0));
    for (int y = ya - reach; y <= ya + reach; y++)
        for (int x = xa - reach; x <= xa + reach; x++) {
            const double v = level(x, y);
            const bool edge = std::abs(x - xa) == reach || std::abs(y - ya) == reach;
            if (edge && std::isfinite(v)) {
                border += v;
                n++;
            }
        }
    border /= n;
    double sw = 0, sx = 0, sy = 0;
    for (int y = ya - reach; y <= ya + reach; y++)
        for (int x = xa - reach; x <= xa + reach; x++) {
            const double v = level(x, y);
            if (!std::isfinite(v) || !(v < border)) continue;
            sw += border - v;
            sx += (border - v) * x;
            sy += (border - v) * y;
        }
    cx = sx / sw;
    cy = sy / sw;
}

TEST(MeasureSpot, FrameAndMapOfItGiveOnePosition)
{
    const std::string dir = make_temp_dir();
    spheroid::scene s;
    s.geo.x = 318.7;
    s.geo.y = 241.2;
    s.geo.ra = 200;
    s.geo.b0_deg = -3;
    s.geo.cm_deg = 30;
    s.geo.pa_deg = 10;
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = -2.8;
    s.geo.sun_lon_deg = 36;
    s.tex.kind = spheroid::texture_kind::flat;
    const double spot_lat = 22, spot_lon = 45, sigma = 1.2;
    s.tex.spots.push_back({spot_lat, spot_lon, sigma, 0.3});
    s.blur_sigma = 0.8;
    s.noise_sigma = 0.001;
    const std::string frame = write_scene(dir + "/frame.png", s);
    const std::vector<std::string> geometry = geometry_args(s.geo, "jupiter");

    // On the frame.
    std::string message;
    struct frame_pixels {
        int width = 0, height = 0;
        std::vector<double> grey;
    } px;
    {
        map_raster m;
        ASSERT_TRUE(read_map_image(frame.c_str(), m, message)) << message;
        px.width = m.width;
        px.height = m.height;
        for (size_t k = 0; k < static_cast<size_t>(m.width) * m.height; k++)
            px.grey.push_back(m.sample(3 * k + 1));
    }
    const spheroid::point_on_frame truth =
        spheroid::locate(spheroid::make_geometry(s.geo), spot_lon, spot_lat);
    const int frame_reach = static_cast<int>(4 * sigma * deg * s.geo.ra) + 1;
    double fx, fy;
    dark_centroid(
        truth.x, truth.y, frame_reach,
        [&](int x, int y) {
            return x < 0 || y < 0 || x >= px.width || y >= px.height
                       ? std::nan("")
                       : px.grey[static_cast<size_t>(y) * px.width + x];
        },
        fx, fy);
    const run_result on_frame =
        measure(joined(geometry, {"--json", frame, num(fx) + "," + num(fy)}));
    ASSERT_EQ(on_frame.status, 0) << on_frame.err;

    // On the map of the frame.
    const std::string map = dir + "/map.png";
    const run_result mapped = run_program(
        VELMORA_MAP_BIN, joined(geometry, {"--gpp", "0.1", "--photometry", "none", frame, map}));
    ASSERT_EQ(mapped.status, 0) << mapped.err;
    map_raster m;
    ASSERT_TRUE(read_map_image(map.c_str(), m, message)) << message;
    const double gpp = 0.1;
    const double mj = m.width - spot_lon / gpp, mi = m.height / 2 - spot_lat / gpp;
    double cj, ci;
    dark_centroid(
        mj, mi, static_cast<int>(4 * sigma / gpp / std::cos(spot_lat * deg)) + 1,
        [&](int x, int y) {
            if (x < 0 || y < 0 || x >= m.width || y >= m.height) return std::nan("");
            const size_t k = static_cast<size_t>(y) * m.width + x;
            return m.data[k] ? static_cast<double>(m.sample(3 * k + 1)) : std::nan("");
        },
        cj, ci);
    const run_result on_map =
        measure({"--json", "--map", map, "--frame", frame, num(cj) + "," + num(ci)});
    ASSERT_EQ(on_map.status, 0) << on_map.err;

    const std::string& a = on_frame.out;
    const std::string& b = on_map.out;
    const double dlon = angle_diff(json_field_number(a, "lon"), json_field_number(b, "lon"));
    const double dlat = json_field_number(a, "lat_graphic") - json_field_number(b, "lat_graphic");
    std::printf("spot at %.2f, %.2f: frame %.4f, %.4f; map %.4f, %.4f; frame - map %+.4f, %+.4f\n",
                spot_lon, spot_lat, json_field_number(a, "lon"),
                json_field_number(a, "lat_graphic"), json_field_number(b, "lon"),
                json_field_number(b, "lat_graphic"), dlon, dlat);
    EXPECT_LE(std::fabs(dlon * std::cos(spot_lat * deg)), 0.05);
    EXPECT_LE(std::fabs(dlat), 0.05);
    // The map's spot centre leads back to the frame's, within a pixel's fraction.
    EXPECT_NEAR(json_field_number(b, "frame_x"), fx, 0.3);
    EXPECT_NEAR(json_field_number(b, "frame_y"), fy, 0.3);
    EXPECT_EQ(json_field(b, "in_frame"), "true");
}

TEST(MeasureMap, MapPixelsLeadToTheFramePixelsTheyCameFrom)
{
    const std::string dir = make_temp_dir();
    spheroid::scene s = oblate_scene();
    s.geo.width = 400;
    s.geo.height = 300;
    s.geo.x = 201.3;
    s.geo.y = 148.2;
    s.geo.ra = 120;
    s.geo.b0_deg = -20;  // the north pole towards us
    s.geo.ds_deg = -17;
    s.blur_sigma = 0;
    struct map_case {
        const char* projection;
        const char* latitude;
        bool mirror;
    };
    const map_case cases[] = {
        {"equatorial", "graphic", false}, {"equatorial", "centric", true},
        {"north", "graphic", true},       {"south", "centric", false},
        {"equatorial", "classic", false},
    };
    const double gpp = 0.5;
    for (const map_case& c : cases) {
        SCOPED_TRACE(std::string(c.projection) + " " + c.latitude + (c.mirror ? " mirrored" : ""));
        s.geo.mirror = c.mirror;
        const std::string frame = write_scene(dir + "/frame.png", s);
        const std::vector<std::string> geometry =
            joined(geometry_args(s.geo, "jupiter"), {"--disk", disk_arg(s.geo)});
        const std::string map = dir + "/map.png";
        const run_result mapped =
            run_program(VELMORA_MAP_BIN,
                        joined(geometry, {"--latitude", c.latitude, "--projection", c.projection,
                                          "--gpp", num(gpp), "--min-lat", "0", frame, map}));
        ASSERT_EQ(mapped.status, 0) << mapped.err;
        const int width = static_cast<int>(json_field_number(read_file(map + ".json"), "width"));
        const spheroid::map_layout layout =
            std::string(c.projection) == "equatorial"
                ? spheroid::equatorial_layout(gpp)
                : spheroid::polar_layout(std::string(c.projection) == "north"
                                             ? spheroid::map_kind::north_polar
                                             : spheroid::map_kind::south_polar,
                                         gpp, width);
        // Points on the side of the planet the frame shows, in the map's latitude.
        const spheroid::geometry g = spheroid::make_geometry(s.geo);
        const bool centric = std::string(c.latitude) == "centric";
        std::vector<double> lons, lats, xs, ys;
        std::vector<std::string> pixels;
        for (double lat = -50; lat <= 70; lat += 20)
            for (double dl = -50; dl <= 50; dl += 25) {
                const double lon = std::fmod(s.geo.cm_deg + dl + 360, 360.0);
                const spheroid::point_on_frame p =
                    centric ? spheroid::locate_centric(g, lon, lat) : spheroid::locate(g, lon, lat);
                double j, i;
                if (!p.near_side || !spheroid::map_position(layout, lon, lat, j, i)) continue;
                if (!(j >= 0 && j <= layout.width - 1 && i >= 0 && i <= layout.height - 1))
                    continue;
                lons.push_back(lon);
                lats.push_back(lat);
                xs.push_back(p.x);
                ys.push_back(p.y);
                pixels.push_back(num(j) + "," + num(i));
            }
        ASSERT_GE(pixels.size(), 8u);
        const run_result r = measure(joined({"--json", "--map", map, "--frame", frame}, pixels));
        ASSERT_EQ(r.status, 0) << r.err;
        const std::vector<std::string> lines = lines_of(r.out);
        ASSERT_EQ(lines.size(), pixels.size());
        std::vector<std::string> frame_pixels;
        for (size_t k = 0; k < lines.size(); k++) {
            const std::string& j = lines[k];
            EXPECT_EQ(json_field(j, "on_map"), "true") << j;
            EXPECT_EQ(json_field(j, "visible"), "true") << j;
            EXPECT_NEAR(angle_diff(json_field_number(j, "lon"), lons[k]), 0, 1e-9) << j;
            const std::string own = std::string("lat_") + c.latitude;
            EXPECT_NEAR(json_field_number(j, own), lats[k], 1e-9) << j;
            if (std::string(c.latitude) != "classic") {
                // Where the frame shows the point, as its file stores it.
                EXPECT_NEAR(json_field_number(j, "frame_x"), xs[k], 1e-6) << j;
                EXPECT_NEAR(json_field_number(j, "frame_y"), ys[k], 1e-6) << j;
            }
            frame_pixels.push_back(num(json_field_number(j, "frame_x")) + "," +
                                   num(json_field_number(j, "frame_y")));
        }
        // And the frame's pixel measured on the frame gives the map's point back.
        const run_result back = measure(
            joined(joined(geometry, {"--latitude", c.latitude, "--json", frame}), frame_pixels));
        ASSERT_EQ(back.status, 0) << back.err;
        const std::vector<std::string> again = lines_of(back.out);
        ASSERT_EQ(again.size(), lines.size());
        for (size_t k = 0; k < again.size(); k++)
            for (const char* key : {"lon", "lat_graphic", "lat_centric", "lat_classic", "emission",
                                    "incidence", "local_time_h"}) {
                const double a = json_field_number(lines[k], key);
                const double b = json_field_number(again[k], key);
                if (std::isnan(a)) {
                    EXPECT_TRUE(std::isnan(b)) << key;
                } else {
                    EXPECT_NEAR(std::string(key) == "lon" ? angle_diff(a, b) : a - b, 0, 1e-6)
                        << key << " " << again[k];
                }
            }
    }
}

TEST(MeasureMap, AMosaicTellsLongitudeAndLatitudeAlone)
{
    const std::string dir = make_temp_dir();
    spheroid::scene s = round_phase_scene();
    s.geo.body = *spheroid::planet_radii("jupiter");
    const std::string frame = write_scene(dir + "/frame.png", s);
    const std::string map = dir + "/map.png", mosaic = dir + "/mosaic.png";
    ASSERT_EQ(
        run_program(VELMORA_MAP_BIN, joined(geometry_args(s.geo, "jupiter"),
                                            {"--disk", disk_arg(s.geo), "--gpp", "1", frame, map}))
            .status,
        0);
    const run_result mosaicked = run_program(VELMORA_MOSAIC_BIN, {mosaic, map});
    ASSERT_EQ(mosaicked.status, 0) << mosaicked.err;
    // Column 160 of a 1-degree map is west longitude 200, row 60 latitude 30.
    const run_result r = measure({"--json", "--map", mosaic, "160,60", "400,60"});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NEAR(json_field_number(lines[0], "lon"), 200, 1e-12);
    EXPECT_NEAR(json_field_number(lines[0], "lon_system_ii"), 200, 1e-12);
    EXPECT_TRUE(is_null(lines[0], "lon_system_i"));
    EXPECT_NEAR(json_field_number(lines[0], "lat_graphic"), 30, 1e-12);
    EXPECT_NEAR(json_field_number(lines[0], "lat_centric"),
                spheroid::centric_from_graphic(30, spheroid::flattening(s.geo)), 1e-9);
    EXPECT_TRUE(is_null(lines[0], "emission"));
    EXPECT_TRUE(is_null(lines[0], "frame_x"));
    EXPECT_EQ(json_field(lines[1], "on_map"), "false");
    EXPECT_TRUE(is_null(lines[1], "lon"));

    const run_result refused = measure({"--map", mosaic, "--frame", frame, "160,60"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.err, "Map " + mosaic +
                               " is not of one frame (its record has no frame geometry): --frame "
                               "has no pixel to give.\n");
}

TEST(MeasureCommandLine, TextLinesAndLabelsFromAList)
{
    const std::string dir = make_temp_dir();
    spheroid::scene s;
    s.geo.sun_at_earth = false;
    s.geo.sun_lon_deg = 60;  // the east (right) limb in the night
    const std::string frame = write_scene(dir + "/frame.png", s);
    write_file(dir + "/list.txt",
               "# features\r\n\r\n319.5 239.5 the centre\r\n  10 10   sky  \n500 239.5 night\n");
    const std::vector<std::string> geometry = {"--cm",     "0",       "--b0",   "0",
                                               "--pa",     "0",       "--sun",  "60,0",
                                               "--planet", "jupiter", "--disk", disk_arg(s.geo)};
    const run_result text =
        measure(joined(geometry, {"--list", dir + "/list.txt", frame, "150,239.5"}));
    ASSERT_EQ(text.status, 0) << text.err;
    const std::vector<std::string> lines = lines_of(text.out);
    ASSERT_EQ(lines.size(), 5u) << text.out;
    EXPECT_EQ(lines[0].rfind("Jupiter: CM II 0.000, B0 0.000, pa 0.000; disk 319.50 239.50, ra "
                             "200.00, rp 187.03 (given)",
                             0),
              0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind("150 239.5: System II 5", 0), 0u) << lines[1];
    EXPECT_NE(lines[2].find("319.5 239.5 the centre: System II 0.000; lat 0.000 graphic, 0.000 "
                            "centric; emission 0.00, incidence 60.00, phase 60.00; local time "
                            "+4.00 h"),
              std::string::npos)
        << lines[2];
    EXPECT_EQ(lines[3], "10 10 sky: off the disk");
    EXPECT_NE(lines[4].find("; on the night side"), std::string::npos) << lines[4];

    const run_result json =
        measure(joined(geometry, {"--json", "--list", dir + "/list.txt", frame}));
    ASSERT_EQ(json.status, 0) << json.err;
    const std::vector<std::string> objects = lines_of(json.out);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(json_field(objects[0], "label"), "\"the centre\"");
    EXPECT_EQ(json_field(objects[1], "on_disk"), "false");
    EXPECT_TRUE(is_null(objects[1], "emission"));
    EXPECT_NEAR(json_field_number(objects[1], "phase"), 60, 1e-9);
    EXPECT_EQ(json_field(objects[2], "night"), "true");
    EXPECT_GT(json_field_number(objects[2], "incidence"), 90);
}

TEST(MeasureCommandLine, BadInputIsOneLineAndNoFile)
{
    const std::string dir = make_temp_dir();
    spheroid::scene s;
    const std::string frame = write_scene(dir + "/frame.png", s);
    write_file(dir + "/bad.txt", "1 2 first\n\n3 4\n5 x nope\n");
    write_file(dir + "/map.png", "not looked at");
    const std::string out = dir + "/out.fits";
    const std::vector<std::string> g = {"--cm", "10", "--b0", "0", "--disk", disk_arg(s.geo)};
    struct bad_case {
        std::vector<std::string> args;
        std::string err;
    };
    const bad_case cases[] = {
        {joined(g, {frame, "12;40"}), "Point 12;40 is not two numbers X,Y.\n"},
        {joined(g, {frame, "1,2,3"}), "Point 1,2,3 is not two numbers X,Y.\n"},
        {joined(g, {frame, "0x10,4"}), "Point 0x10,4 is not two numbers X,Y.\n"},
        {joined(g, {"--list", dir + "/bad.txt", frame}),
         "List " + dir + "/bad.txt, line 4 is not X Y [label].\n"},
        {joined(g, {"--list", dir + "/none.txt", frame}),
         "Cannot read list " + dir + "/none.txt.\n"},
        {{"--map", dir + "/map.png", "1,1"},
         "Map " + dir + "/map.png has no sidecar " + dir +
             "/map.png.json: its record is needed to measure it.\n"},
        {{"--map", dir + "/map.png", "--planet", "mars", "1,1"},
         "Option --planet does not go with --map: the map's sidecar holds its geometry.\n"},
        {{"--map", dir + "/map.png", "--backplanes", out, "1,1"},
         "Option --backplanes does not go with --map: the map's sidecar holds its geometry.\n"},
        {joined(g, {"--frame", frame, frame, "1,1"}),
         "Option --frame goes with --map (the frame a map was made of).\n"},
        {joined(g, {frame}),
         "Nothing to measure: give points X,Y, --list FILE or --backplanes OUT.fits.\n"},
        {{"--map", dir + "/map.png"},
         "Nothing to measure: give the map's points X,Y or --list FILE.\n"},
        {{"--planet", "pluto", "--backplanes", out, frame},
         "Unknown planet pluto (must be mercury, venus, mars, jupiter or saturn).\n"},
        {{"--planet", "jupiter", "--backplanes", out, frame},
         "The time of " + frame +
             " is needed: give --time UTC (the frame has no DATE-OBS and its name does not start "
             "with YYYY-MM-DD-HHMM_T).\n"},
        {{"--cm", "400", "--b0", "0", frame, "1,1"},
         "Central meridian --cm 400 is invalid (must be in range 0...360).\n"},
        {joined(g, {"--backplanes", frame, frame}),
         "Backplanes file " + frame + " would overwrite the frame " + frame + ".\n"},
        {joined(g, {"--backplanes", out, dir + "/missing.png"}), ""},
    };
    for (const bad_case& c : cases) {
        const run_result r = measure(c.args);
        EXPECT_EQ(r.status, 1) << c.err;
        if (!c.err.empty()) {
            EXPECT_EQ(r.err, c.err);
        }
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(file_exists(out)) << c.err;
    }
    // With --json the failure is a JSON line as well.
    const run_result j = measure({"--json", "--cm", "10", "--b0", "0", frame, "a,b"});
    EXPECT_EQ(j.status, 1);
    EXPECT_EQ(j.out,
              "{\"status\": \"failed\", \"error\": \"Point a,b is not two numbers X,Y.\"}\n");
    const run_result none = measure({});
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("Syntax: "), std::string::npos);
    const run_result help = measure({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("--backplanes OUT.fits"), std::string::npos);
}

TEST(MeasureFrame, AMirroredFrameIsFittedAsTheSkyShowsIt)
{
    const std::string dir = make_temp_dir();
    spheroid::scene s = oblate_scene();
    s.geo.b0_deg = -3;
    s.geo.ds_deg = -2;
    s.noise_sigma = 0;  // the noise is drawn for the file's pixels, not the sky's
    std::string fitted[2];
    double lon[2];
    for (const bool mirrored : {false, true}) {
        s.geo.mirror = mirrored;
        const std::string frame = write_scene(dir + "/frame.png", s);
        // One point of the sky, at its pixel of each file.
        double x = s.geo.x + 90, y = s.geo.y - 40;
        if (mirrored) x = s.geo.width - 1 - x;
        const run_result r = measure(
            joined(geometry_args(s.geo, "jupiter"), {"--json", frame, num(x) + "," + num(y)}));
        ASSERT_EQ(r.status, 0) << r.err;
        fitted[mirrored] = json_field(r.out, "disk");
        lon[mirrored] = json_field_number(r.out, "lon");
    }
    // The fit sees the same sky either way: the disk as the sky shows it.
    for (const char* k : {"x", "y", "ra", "rp"})
        EXPECT_NEAR(json_field_number(fitted[0], k), json_field_number(fitted[1], k), 1e-3) << k;
    // Not at the mirror image of the centre, 3.6 px away.
    EXPECT_NEAR(json_field_number(fitted[0], "x"), s.geo.x, 1.0);
    EXPECT_NEAR(lon[0], lon[1], 1e-3);
}

TEST(MeasureFrame, SaturnsRingsInFrontAndTheirShadowAreToldAsTheRendererSeesThem)
{
    const std::string dir = make_temp_dir();
    spheroid::scene s;
    s.geo.width = 800;
    s.geo.height = 600;
    s.geo.x = 399.5;
    s.geo.y = 299.5;
    s.geo.ra = 150;
    s.geo.body = *spheroid::planet_radii("saturn");
    s.geo.b0_deg = -20;
    s.geo.cm_deg = 120;
    s.geo.pa_deg = 5;
    s.geo.rings = true;
    s.geo.sun_at_earth = false;
    s.geo.ds_deg = 23;
    s.geo.sun_lon_deg = 126;
    s.tex.kind = spheroid::texture_kind::saturn;
    const std::string frame = write_scene(dir + "/frame.png", s);
    // Pixels whose whole neighbourhood holds one thing, by the renderer's truth.
    const spheroid::geometry g = spheroid::make_geometry(s.geo);
    struct wanted {
        spheroid::holds what;
        std::string pixel;
    };
    wanted cases[] = {{spheroid::holds::globe, ""},
                      {spheroid::holds::ring_over_globe, ""},
                      {spheroid::holds::globe_in_ring_shadow, ""},
                      {spheroid::holds::ring_over_sky, ""}};
    for (int y = 2; y < s.geo.height - 2; y += 3)
        for (int x = 2; x < s.geo.width - 2; x += 3)
            for (wanted& c : cases) {
                if (!c.pixel.empty()) continue;
                bool all = true;
                for (int d = 0; d < 9 && all; d++)
                    all = spheroid::truth_at(g, x + d % 3 - 1, y + d / 3 - 1).what == c.what;
                if (all) c.pixel = std::to_string(x) + "," + std::to_string(y);
            }
    std::vector<std::string> pixels;
    for (const wanted& c : cases) {
        ASSERT_FALSE(c.pixel.empty()) << static_cast<int>(c.what);
        pixels.push_back(c.pixel);
    }
    const run_result r = measure(
        joined(joined(geometry_args(s.geo, "saturn"), {"--disk", disk_arg(s.geo), "--json", frame}),
               pixels));
    ASSERT_EQ(r.status, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 4u);
    const char* expected[4][3] = {{"true", "false", "false"},
                                  {"true", "true", "false"},
                                  {"true", "false", "true"},
                                  {"false", "false", "false"}};
    for (int k = 0; k < 4; k++) {
        EXPECT_EQ(json_field(lines[k], "on_disk"), expected[k][0]) << lines[k];
        EXPECT_EQ(json_field(lines[k], "ring_in_front"), expected[k][1]) << lines[k];
        EXPECT_EQ(json_field(lines[k], "ring_shadow"), expected[k][2]) << lines[k];
    }
}

}  // namespace
