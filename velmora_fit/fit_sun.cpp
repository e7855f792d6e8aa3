#include "fit_sun.h"

#ifdef VELMORA_FIT_EPHEMERIS
#include "find_disk.h"
#include "resolve_observation.h"
#endif

bool sun_from_ephemeris(const fit_command_line& cl, const frame& f, fit_options& o,
                        std::string& message)
{
    if (cl.planet.empty()) return true;
#ifdef VELMORA_FIT_EPHEMERIS
    observation_request request;
    request.planet = cl.planet;
    request.time = cl.time;
    request.pa = cl.pa;
    request.north = cl.north;
    request.b0 = cl.b0;
    // The tilt and the axis without a time: the central meridian plays no
    // part in the outline.
    if (cl.b0 && cl.pa && cl.time.empty()) request.cm = 0;
    observation g;
    if (!resolve_observation(request, {cl.image, f.date_obs, f.exptime}, g, message)) {
        message = "velmora_fit: " + message;
        return false;
    }
    // Saturn: the globe fitted beside its rings, its shape fixed by the body.
    if (!prepare_ringed_fit(f, g, o)) {
        message = "velmora_fit: " + cl.image + ": no planet disk found in the frame\n";
        return false;
    }
    if (!g.sun) return true;
    // The Sun on the frame, as velmora_map works it out.
    const sun_on_frame sun = sun_on_frame_of(g);
    o.sun_dx = sun.dx;
    o.sun_dy = sun.dy;
    o.sun_dz = sun.dz;
    return true;
#else
    (void)f;
    (void)o;
    message = "velmora_fit: --planet needs the ephemeris, and this build has none (liberfa-dev)\n";
    return false;
#endif
}
