// A decoded frame at full precision, as every program receives it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "raster_memory.h"

struct frame {
    int width = 0, height = 0;
    int depth = 8;  // 8 or 16: the depth of the source, default depth of a map of it
    raster_vector<uint16_t>
        rgb;               // width*height*3 samples, rows top-down, 0...65535 = black...white
                           // (an 8-bit value v is stored as v*257; grey is replicated)
    std::string date_obs;  // FITS DATE-OBS when present, else empty
    double exptime = -1;   // FITS EXPTIME in seconds, -1 when absent
};
