// The samplers a map projection takes its pixels with: at full precision
// from a frame, or from the classic 8-bit store with the classic sampler;
// both multiply by the limb-darkening factor cl, clamp and truncate as the
// classic store rule does, into samples of the map's storage (16-bit, or
// bytes for an 8-bit map). False where the sampler can't reach the position.
#pragma once

#include <cstdint>

#include "frame.h"
#include "frame_sample.h"
#include "limb_darkening.h"
#include "rgb_image.h"

// The classic store rule at full precision: times cl, clamped, truncated.
struct sampler16 {
    const frame& f;
    static constexpr uint16_t full = 65535;
    bool operator()(double x, double y, double cl, uint16_t* out) const
    {
        uint16_t s[3];
        if (!frame_bilinear(f, x, y, s)) return false;
        for (int k = 0; k < 3; k++) {
            double h = s[k] * cl;
            if (h > 65535) h = 65535;
            out[k] = static_cast<uint16_t>(static_cast<int>(h));
        }
        return true;
    }
};

// The classic sampler and store rule on the 8-bit store.
struct sampler8 {
    const rgb_image& img;
    static constexpr uint16_t full = 255;
    template <class Sample>
    bool operator()(double x, double y, double cl, Sample* out) const
    {
        unsigned char s[3];
        if (!bilin_intp(img, x, y, s)) return false;
        unsigned char o[3];
        store_corrected(o, s, cl);
        for (int k = 0; k < 3; k++) out[k] = o[k];
        return true;
    }
};
