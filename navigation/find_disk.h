// The planet's disk on a frame: given on the command line, or fitted to the
// limb with what the observation knows of it (the axis, the planet's
// apparent flattening, the Sun's side).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "fit_disk.h"
#include "frame.h"
#include "navigation.h"
#include "observation.h"

// What the command line says of the disk.
struct disk_request {
    std::string image;                // the frame's name, for the messages
    std::optional<frame_disk> given;  // --disk X,Y,RA[,RP]
    bool rp_given = false;            // RP given; otherwise RA times the planet's ratio
    std::optional<double> ithr;       // the fit's brightness threshold, 0...255
};

struct located_disk {
    frame_disk disk;  // on the frame as the sky shows it (mirrored back)
    bool fitted = false;
    std::optional<double> rms;          // of the fit, pixels
    std::vector<std::string> warnings;  // one line each, without a line end
    // An oblate disk's axis as its outline shows it, degrees, when that lies
    // more than 3 degrees (modulo 180) from the position angle used (the
    // frame turned by another angle than the one given, or mirrored); a
    // warning says so too.
    std::optional<double> fitted_axis_pa;
};

// The Sun as the disk fit takes it: the unit vector towards it from the disk
// centre, x to the right of the frame, y down, z towards the viewer, and the
// phase angle in degrees; all 0 when the observation has no Sun.
struct sun_on_frame {
    double dx = 0, dy = 0, dz = 0;
    double phase_deg = 0;
};
sun_on_frame sun_on_frame_of(const observation& o);

// A ringed planet's fit (Saturn): the axis and the apparent flattening fixed,
// the start outline of the globe from the ring system's extent, the rays
// whose limb a ring covers or touches left out. True, with `fo` as it was,
// for a planet without rings; false when the frame shows no bright region
// to start from.
bool prepare_ringed_fit(const frame& f, const observation& o, fit_options& fo);

// The given disk, or the fit with the pa fixed and the planet's apparent
// flattening, at a phase on the lit side alone. An oblate disk is also
// fitted with its axis free, and a warning names both axes when they
// disagree. False with the one-line message when no disk is found.
bool find_disk(const frame& f, const observation& o, const disk_request& r, located_disk& out,
               std::string& message);
