// Writing the test scenes as the files imagers have: binary Netpbm (PPM/PGM, 8 or 16 bits),
// PNG (8 or 16), TIFF (8 or 16, libtiff), FITS (cfitsio; 16-bit unsigned or 32-bit float,
// DATE-OBS, EXPTIME, ROWORDER), and the time-stamped names of a sequence
// (YYYY-MM-DD-HHMM_T...). These writers are the scenes' own, not the suite's, whose readers
// they feed.
#pragma once

#include <string>

#include "spheroid_render.h"

namespace spheroid
{

enum class file_format { netpbm, png, tiff, fits };

// By the name's extension: .ppm .pgm .pnm, .png, .tif .tiff, .fits .fit .fts (any case).
// False when none of them.
bool format_from_name(const std::string& path, file_format& out);

struct file_options {
    int depth = 16;               // 8 or 16 bits a sample (FITS: 16 = BITPIX 16 with BZERO 32768)
    int grey = -1;                // as quantise8: -1 colour, 0/1/2 one channel, 3 luminance
    bool fits_float = false;      // FITS as BITPIX -32, samples 0...1 (not clamped)
    bool fits_bottom_up = false;  // FITS rows from the bottom up, ROWORDER 'BOTTOM-UP';
                                  // otherwise top down, ROWORDER 'TOP-DOWN'
    std::string date_obs;         // FITS DATE-OBS (the exposure's start), written when not empty
    double exptime = -1.0;        // FITS EXPTIME, seconds, written when >= 0
};

// Writes the frame (quantised as quantise8 / quantise16) in the format its name says,
// through a temporary file renamed into place. Empty when it worked, otherwise one line
// naming the file; then nothing is left behind.
std::string write_frame(const std::string& path, const frame& f, const file_options& o);

// A UTC time of day and date.
struct utc {
    int year = 2000, month = 1, day = 1, hour = 0, minute = 0;
    double second = 0.0;
};

// t plus seconds (either sign), across days, months and years (no leap seconds).
utc add_seconds(const utc& t, double seconds);

// "YYYY-MM-DDTHH:MM:SS.sss".
std::string iso_text(const utc& t);

// "YYYY-MM-DD-HHMM_T": the time to the nearest tenth of a minute, as the suite reads frame
// names (T tenths of a minute). Append "_name.png" or the like for a file name.
std::string time_stamp(const utc& t);

}  // namespace spheroid
