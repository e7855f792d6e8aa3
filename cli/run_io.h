// The input and output stages every mapping program runs, with their
// progress lines and failure messages.
#pragma once

#include <functional>

#include "rgb_image.h"

// Opens and reads IMGFILE (PPM, PGM, PNG, TIFF, FITS or JPEG, told from its
// content) into a new 8-bit image, printing the image size once the
// header is known to be good. On failure the message has been written to
// standard error, img is empty and the result is false.
bool read_input_image(const char* path, rgb_image& img);

// A new all-black map; when it can't be had, "Memory allocation failed." has
// been written to standard error and the map is empty.
rgb_image create_map(int map_width, int map_height);

// True unless MAPFILE names the very file IMGFILE names (through any path
// or link); then the message has been written, and the run must end before
// the frame is touched.
bool map_file_is_not_input(const char* imgfile, const char* mapfile);

// Writes the map to MAPFILE and prints the closing line. The map replaces
// the file only once complete; on failure the message has been written and
// the file is as it was.
bool write_map_image(const char* path, const rgb_image& map);

// Fills the map and writes it as it is filled: fill(rows) fills it and calls
// rows(first, end) with each run of rows once final, in order from the top;
// each run goes to the file at once. Otherwise as write_map_image (a file
// that can't be opened is reported before the map is filled).
using map_rows = std::function<void(int first, int end)>;
bool fill_and_write_map(const char* path, const rgb_image& map,
                        const std::function<void(const map_rows& rows)>& fill);

// The exit status of a failed run: writes the message (unless null, for a
// failure already reported) to standard error and gives 1.
int fail_run(const char* message);
