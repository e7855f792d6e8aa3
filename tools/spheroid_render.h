// The true-spheroid test scenes: image formation. Each frame pixel is the mean of n x n rays
// (the limb, the terminator and the ring edges anti-aliased); each ray is the sky, the globe's
// reflectance times its photometric law, or a ring in front of either; then the seeing blur,
// the exposure, the noise, and 8- or 16-bit quantisation.
#pragma once

#include <cstdint>
#include <vector>

#include "spheroid_geometry.h"
#include "spheroid_texture.h"

namespace spheroid
{

// How the lit globe's brightness depends on the angles: I = albedo * reflectance * law.
enum class law {
    none,      // 1 on the lit side
    minnaert,  // mu0^k mu^(k - 1), k per channel
    linear,    // the classic law (1 + beta mu) / (1 + beta), on the lit side
};

struct photometry {
    law kind = law::none;
    double k[3] = {1.0, 1.0, 1.0};  // Minnaert exponents, red, green, blue
    double beta = 0.0;              // the linear law's coefficient
    double albedo = 1.0;            // the scale A of every law
};

// The law's factor for one channel at cosines mu, mu0 (0 where mu0 <= 0 or mu <= 0).
double law_factor(const photometry& p, int channel, double mu, double mu0);

struct scene {
    view geo;
    texture tex;
    photometry phot;
    double ring_brightness = 1.0;       // the rings' light (spheroid_rings.h) times this
    int supersample = 3;                // n x n rays a pixel on a regular grid, their mean; 1: one
                                        // ray at the pixel's centre (a point sample, what a program
                                        // that samples a map once a pixel should match)
    double sky = 0.0;                   // the sky's level, linear 0...1, where no globe or ring is
    double sky_gx = 0.0, sky_gy = 0.0;  // its change per pixel right and down of the frame's
                                        // centre ((width - 1) / 2, (height - 1) / 2), file pixels
    double night = 0.0;                 // the night side: night * albedo * reflectance (0: black)
    double blur_sigma = 0.0;            // Gaussian seeing blur, px (kernel to 4 sigma, edges held)
    double gain = 1.0;             // exposure: the blurred frame times gain; above 1 the bright
                                   // parts pass 1 and clip when quantised
    double border_fade = 0.0;      // a stack of drifting frames: within this many px of the
                                   // frame's edge everything fades linearly to 0 at the edge
                                   // (d / border_fade, d from the pixel's centre to the
                                   // edge line half a pixel beyond the last one), after the gain
    double noise_sigma = 0.0;      // Gaussian noise added after the gain, linear units
    std::uint64_t noise_seed = 1;  // the same seed gives the same noise, for any thread count
    int threads = 0;               // 0: the machine's cores, at most 8
};

// Why a scene cannot be rendered; empty when it can.
std::string scene_problem(const scene& s);

// A rendered frame in linear units, file orientation, rows top-down.
struct frame {
    int width = 0, height = 0;
    std::vector<double> rgb;            // 3 a pixel, not clamped (noise may leave 0...1)
    std::vector<std::uint8_t> touches;  // a pixel: the bits of what its rays hold
                                        // (touch_bit(holds), touches_night, ...)
    double& at(int x, int y, int c)
    {
        return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c];
    }
    double at(int x, int y, int c) const
    {
        return rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c];
    }
    std::uint8_t touched(int x, int y) const
    {
        return touches[static_cast<std::size_t>(y) * width + x];
    }
};

// Renders the scene. Empty frame (width 0) when scene_problem is not empty or the memory
// is not there.
frame render_frame(const scene& s);

// The brightness of one ray at a file position (before blur, gain and noise), and what it
// holds: the renderer's own sample, for tests of a single point.
void ray_brightness(const scene& s, const geometry& g, double x, double y, double rgb[3],
                    std::uint8_t& touched);

// Quantised samples: round(v * 255) or round(v * 65535), clamped. grey: -1 keeps the three
// channels; 0, 1, 2 takes that channel alone; 3 the luminance 0.2126 R + 0.7152 G + 0.0722 B.
std::vector<std::uint8_t> quantise8(const frame& f, int grey = -1);
std::vector<std::uint16_t> quantise16(const frame& f, int grey = -1);

// The pixels within `radius` (Chebyshev distance, px) of one whose touches has any bit of
// `bits`: for leaving out what the blur spreads from rings or the limb.
std::vector<std::uint8_t> near_touches(const frame& f, std::uint8_t bits, int radius);

}  // namespace spheroid
