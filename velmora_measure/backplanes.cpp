#include "backplanes.h"

#include <cmath>
#include <mutex>
#include <new>
#include <vector>

#include "fits_write.h"
#include "map_layout.h"
#include "parallel_rows.h"

namespace
{

const char* const plane_names[backplane_count] = {"LON",      "LAT_GRAPHIC", "LAT_CENTRIC",
                                                  "EMISSION", "INCIDENCE",   "PHASE"};
const char* const plane_keys[backplane_count] = {"PLANE1", "PLANE2", "PLANE3",
                                                 "PLANE4", "PLANE5", "PLANE6"};

std::vector<fits_keyword> header_of(const measure_geometry& g, const std::string& frame_name,
                                    const std::string& version)
{
    const observation& v = g.view;
    std::vector<fits_keyword> k;
    for (int p = 0; p < backplane_count; p++)
        k.push_back({plane_keys[p], std::string(backplane_name(g, p)),
                     p == 0 ? "degrees, NaN off the disk" : ""});
    k.push_back({"BUNIT", std::string("deg"), "every plane"});
    if (!v.planet.empty()) k.push_back({"PLANET", v.planet, ""});
    if (!v.system.empty()) k.push_back({"LONSYS", v.system, "longitude system of LON and CM"});
    k.push_back({"LATITUDE", std::string(latitude_name(g.latitude)),
                 g.latitude == latitude_kind::classic ? "the classic stretched sphere"
                                                      : "the body is the spheroid"});
    if (g.latitude != latitude_kind::classic)
        k.push_back({"FLATTEN", g.nav.body.flattening, "1 - polar / equatorial radius"});
    if (!v.time_utc.empty()) {
        k.push_back({"DATE-AVG", v.time_utc, "UTC, middle of the exposure"});
        k.push_back({"TIMESRC", v.time_source, "where the time came from"});
    }
    k.push_back({"CM", v.cm, "central meridian, west longitude, deg"});
    for (int s = 0; s < system_count; s++)
        if (g.system_offset[s] && v.system != system_names[s])
            k.push_back({std::string("CM_") + system_names[s],
                         longitude_0_360(v.cm + *g.system_offset[s]),
                         std::string("central meridian in System ") + system_names[s]});
    k.push_back({"B0", v.b0, "-(planetocentric declination of the Earth), deg"});
    k.push_back({"PA", v.pa, "north pole on the sky's frame, ccw from up, deg"});
    k.push_back({"NORTH", v.north, "celestial north on the sky's frame, deg"});
    if (v.p) k.push_back({"POLE_P", *v.p, "position angle of the pole on the sky, deg"});
    if (v.sun) {
        k.push_back({"SUN_LAT", v.sun->lat, "sub-solar planetocentric latitude, deg"});
        k.push_back({"SUN_LON", v.sun->lon, "sub-solar west longitude, deg"});
        k.push_back({"PHASEANG", phase_of(g), "phase angle, deg"});
    }
    k.push_back({"FLIP", g.flip, "the file is the sky mirrored left-right"});
    k.push_back({"DISK_X", g.disk.x, "disk centre, px, as the sky shows the frame"});
    k.push_back({"DISK_Y", g.disk.y, "pixel centres at whole numbers, y down"});
    k.push_back({"DISK_RA", g.disk.ra, "equatorial radius, px"});
    k.push_back({"DISK_RP", g.disk.rp, "apparent polar radius, px"});
    k.push_back({"DISKFIT", g.disk_fitted, "the disk was fitted to the limb"});
    if (g.disk_rms) k.push_back({"DISKRMS", *g.disk_rms, "rms of the fit, px"});
    k.push_back({"FRAME", frame_name, "the frame measured"});
    k.push_back({"CREATOR", version, ""});
    return k;
}

}  // namespace

const char* backplane_name(const measure_geometry& g, int plane)
{
    if (g.latitude == latitude_kind::classic && (plane == 1 || plane == 2)) return "LAT_CLASSIC";
    return plane_names[plane];
}

void backplane_values(const measure_geometry& g, double phase, double x, double y,
                      float out[backplane_count])
{
    surface_point s;
    if (!frame_to_planet(g.nav, sky_x(g, x), y, s)) {
        for (int p = 0; p < backplane_count; p++) out[p] = std::nanf("");
        return;
    }
    // The stretched sphere's one latitude is s.lat (describe_point's lat_classic).
    const bool classic = g.latitude == latitude_kind::classic;
    out[0] = static_cast<float>(west_longitude(s.lon));
    out[1] = static_cast<float>(s.lat);
    out[2] = static_cast<float>(classic ? s.lat : s.lat_centric);
    out[3] = static_cast<float>(angle_of(s.mu));
    out[4] = static_cast<float>(incidence_of(g, s));
    out[5] = static_cast<float>(phase);
}

bool write_backplanes(const std::string& path, const measure_geometry& g,
                      const std::string& frame_name, const std::string& version, int threads,
                      std::string& message)
{
    const std::vector<fits_keyword> keys = header_of(g, frame_name, version);
    fits_writer w;
    if (!begin_fits(w, {g.width, g.height, backplane_count, fits_sample::f32}, keys, message))
        return false;
    const size_t width = static_cast<size_t>(g.width);
    const double phase = phase_of(g);
    std::mutex writing;
    bool written = true;
    try {
        parallel_rows(g.height, default_band_rows, threads, [&](int first, int end) {
            const size_t rows = static_cast<size_t>(end - first);
            // The band's rows of every plane: plane, row, column.
            std::vector<float> band(backplane_count * rows * width);
            for (size_t r = 0; r < rows; r++) {
                const double y = static_cast<double>(first) + static_cast<double>(r);
                for (size_t x = 0; x < width; x++) {
                    float v[backplane_count];
                    backplane_values(g, phase, static_cast<double>(x), y, v);
                    for (int p = 0; p < backplane_count; p++)
                        band[(p * rows + r) * width + x] = v[p];
                }
            }
            const std::lock_guard<std::mutex> hold(writing);
            for (int p = 0; p < backplane_count; p++)
                written =
                    put_fits_rows(w, p, first, static_cast<int>(rows), &band[p * rows * width]) &&
                    written;
        });
    } catch (const std::bad_alloc&) {
        message = "Memory allocation failed.\n";
        return false;
    }
    if (!written) {
        message = "Cannot write file " + path + ".\n";
        return false;
    }
    return save_fits(w, path, message);
}
