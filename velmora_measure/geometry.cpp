#include "geometry.h"

#include <optional>
#include <utility>

#include "ephemeris.h"
#include "find_disk.h"
#include "frame_time.h"
#include "planet_constants.h"
#include "resolve_observation.h"
#include "time_scales.h"
#include "utc_time.h"

namespace
{

// The frame mirrored left-right in place: as the sky shows it.
void mirror(frame& f)
{
    const size_t w = static_cast<size_t>(f.width);
    for (int y = 0; y < f.height; y++) {
        uint16_t* row = f.rgb.data() + static_cast<size_t>(y) * w * 3;
        for (size_t a = 0, b = w - 1; a < b; a++, b--)
            for (int c = 0; c < 3; c++) std::swap(row[a * 3 + c], row[b * 3 + c]);
    }
}

bool has_system(const ephem::planet_constants& planet, std::string_view name)
{
    for (const ephem::meridian_system& s : planet.systems)
        if (s.name == name) return true;
    return false;
}

// The offsets of the planet's longitude systems from the one of the view:
// 0 for its own, CM_k - CM from the ephemeris for the others.
void set_systems(measure_geometry& g, const ephem::planet_constants* planet,
                 const std::optional<ephem::ephemeris>& e)
{
    if (planet == nullptr) return;
    // The Sun's longitude moves as the planet turns under it: every planet
    // but Venus turns faster than it goes round the Sun, and Venus turns
    // backwards, so the sense is that of the rotation.
    g.solar_sense = planet->prime_meridian.rate < 0 ? -1 : 1;
    for (int k = 0; k < system_count; k++) {
        if (!has_system(*planet, system_names[k])) continue;
        if (g.view.system == system_names[k]) {
            g.system_offset[k] = 0;
        } else if (e) {
            const std::optional<double> cm = ephem::system_cm(*e, system_names[k]);
            const std::optional<double> own = ephem::system_cm(*e, g.view.system);
            if (cm && own) g.system_offset[k] = *cm - *own;
        }
    }
}

// The body of the planet, or the classic stretched sphere.
body_model body_of(const measure_geometry& g, std::optional<double> flattening)
{
    body_model body = planet_body(g.view.planet, g.disk, g.view.b0);
    if (flattening) body.flattening = *flattening;
    if (g.latitude == latitude_kind::classic) body.shape = body_shape::stretched_sphere;
    return body;
}

}  // namespace

bool frame_geometry(const measure_options& opt, frame& f, measure_geometry& g,
                    std::vector<std::string>& warnings, std::string& message)
{
    g = measure_geometry{};
    const observation_request& request = opt.geometry.request;
    const frame_clock clock{opt.frame, f.date_obs, f.exptime};
    if (!resolve_observation(request, clock, g.view, message)) return false;

    const disk_request wanted = disk_request_of(opt.geometry, opt.frame);
    // The fit reads the frame as the sky shows it; a given disk reads nothing.
    if (opt.geometry.flip && !opt.geometry.disk) mirror(f);
    located_disk disk;
    if (!find_disk(f, g.view, wanted, disk, message)) return false;
    warnings = disk.warnings;
    g.disk = disk.disk;
    g.disk_fitted = disk.fitted;
    g.disk_rms = disk.rms;
    g.latitude = opt.geometry.latitude;
    g.nav = make_navigation(g.disk, g.view, body_of(g, std::nullopt));
    g.flip = opt.geometry.flip;
    g.width = f.width;
    g.height = f.height;

    // The other systems' CMs at the frame's time, as resolve_observation
    // found the time.
    const ephem::planet_constants* planet = requested_planet(request);
    std::optional<ephem::ephemeris> e;
    if (planet && !g.view.time_utc.empty()) {
        std::optional<ephem::time_scales> time;
        std::string source;
        if (!frame_time(request.time, clock, time, source, message)) return false;
        if (time) e = ephem::compute_ephemeris(*planet, *time);
    }
    set_systems(g, planet, e);
    return true;
}

void record_geometry(const map_metadata& m, measure_geometry& g)
{
    g = measure_geometry{};
    const frame_record& f = *m.frame;
    g.view = f.view;
    g.view.planet = m.planet;
    g.view.system = m.system;
    g.disk = {f.disk.x, f.disk.y, f.disk.ra, f.disk.rp};
    g.disk_fitted = f.disk.fitted;
    g.disk_rms = f.disk.rms;
    g.latitude = m.latitude;
    g.nav = make_navigation(g.disk, g.view, body_of(g, m.flattening));
    g.flip = f.flip;

    const ephem::planet_constants* planet = ephem::find_planet(m.planet);
    std::optional<ephem::ephemeris> e;
    if (planet && !f.view.time_utc.empty()) {
        const std::optional<ephem::utc_time> utc = ephem::parse_utc_time(f.view.time_utc);
        const std::optional<ephem::time_scales> time =
            utc ? ephem::to_time_scales(*utc) : std::nullopt;
        if (time) e = ephem::compute_ephemeris(*planet, *time);
    }
    set_systems(g, planet, e);
}
