// Sequences of frames for the derotation's tests and benchmark: frames of
// the true-spheroid renderer (tools/render_spheroid.h) minutes apart, each
// drawn with the geometry the ephemeris gives at its time (CM, B0, P and the
// Sun), so that the program's ephemeris and the scenes agree; the disk
// wandering over the frame from one to the next, seeing blur and noise;
// written as the files an imager has, named by their times.
//
// Beside them the answers: the truth at the instant (the planet rendered
// at the instant's geometry on the reference frame's disk, the same blur,
// no noise), and the derotation that knows the true geometry of every
// frame, from the renderer's own geometry.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "render_spheroid.h"

struct sequence_spec {
    std::string planet = "jupiter";
    std::string system;  // the longitude system the features turn with; empty: the planet's
    spheroid::texture tex;
    spheroid::photometry phot;
    spheroid::utc start;  // the first frame's time (whole tenths of a minute)
    double minutes = 20;  // from the first frame to the last
    int count = 12;
    int width = 260, height = 220;
    double ra = 80;     // px
    double drift = 15;  // px: each disk centre within +-drift of the frame's centre
    double blur = 1.2;  // px
    double noise = 0.02;
    int supersample = 3;  // rays a pixel, across
    bool rings = false;
    int grey = -1;  // as spheroid::file_options: -1 colour, 0/1/2 a channel, 3 luminance
    std::string extension = ".tif";
    unsigned seed = 7;  // the drift's and the noise's
};

struct sequence_frame {
    std::string time_utc;  // ISO 8601
    spheroid::utc time;
    spheroid::scene scene;
    std::vector<uint16_t> samples;  // as the file holds them (quantise16 of the frame)
    std::string path;
};

// The geometry of the planet at a UTC time from the suite's ephemeris,
// into v (cm in `system`, b0, pa = P, the Sun): false when the time or
// planet is not one the ephemeris takes.
bool ephemeris_view(const std::string& planet, const std::string& system,
                    const std::string& time_utc, spheroid::view& v);

// Renders and writes the frames into `dir`, named YYYY-MM-DD-HHMM_T_K.EXT
// (the frames' times to the tenth of a minute, as the names tell them).
// Empty on failure, with `problem` saying why.
std::vector<sequence_frame> render_sequence(const sequence_spec& plan, const std::string& dir,
                                            std::string& problem);

// The time half way between the first and the last frame, ISO 8601.
std::string sequence_middle(const sequence_spec& plan);

// The planet at `time_utc` on the disk of `reference` (its centre and
// radius), rendered as the frames are but without noise: what a frame
// taken at the instant would have shown. False when the ephemeris doesn't
// take the time.
bool truth_scene(const sequence_spec& plan, const sequence_frame& reference,
                 const std::string& time_utc, spheroid::scene& out);

// An RGB image on 0...1, 3 values a pixel.
struct rgb_plane {
    int width = 0, height = 0;
    std::vector<double> rgb;
};

// The frames derotated with their true geometry: each pixel of the truth
// scene's disk is the point truth_at finds there, each frame samples it
// (bilinearly, its 16-bit samples) where `locate` puts it, if it sees it lit
// and clear of the rings within the emission limit, with weight mu^power;
// the weighted mean. Where no frame sees the point, the reference frame's
// pixel.
rgb_plane ideal_derotation(const std::vector<sequence_frame>& frames, size_t reference,
                           const spheroid::scene& truth, double power, double max_emission_deg);

// The pixels compared: on the globe within `within_deg` of the disk centre
// (mu at least its cosine), lit (mu0 above 0.05) and, on Saturn, a pixel
// clear of anything that touches a ring or its shadow.
std::vector<uint8_t> compared_region(const spheroid::scene& truth, const spheroid::frame& image,
                                     double within_deg);

// A frame's samples (0...65535) as 0...1.
rgb_plane plane_of(int width, int height, const std::vector<uint16_t>& samples);

// The shift (dx, dy) in pixels that best lays `a` over `b` over the region
// (green channel): the peak of their cross-correlation over whole-pixel
// shifts, refined by a parabola through it and its neighbours along each
// axis. Positive dx: a's features lie right of b's.
void registration_shift(const rgb_plane& a, const rgb_plane& b, const std::vector<uint8_t>& region,
                        int channel, double& dx, double& dy);
