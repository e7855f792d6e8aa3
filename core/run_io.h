// The input and output stages every mapping program runs, with their
// progress lines and failure messages.
#pragma once

#include "rgb_image.h"

// Opens and reads IMGFILE into a new store, printing the image size once the
// header is known to be good. On failure the message has been written to
// standard error, nothing is left allocated and the result is false.
bool read_input_image(const char* path, rgb_image& img, int& width, int& height);

// Writes the map to MAPFILE and prints the closing line. On failure the
// message has been written and an incomplete regular file removed.
bool write_map_image(const char* path, rgb_image map, int map_width, int map_height);

// Creates the map store, all black; when it can't be had, reports it,
// releases the input store and ends the run.
rgb_image create_map_or_fail(int map_width, int map_height, rgb_image img, int width, int height);

// The end of every successful run: writes the map, releases the input store,
// then the map store, and gives the exit status 0; a map that can't be
// written ends the run as a failure.
int finish_run(const char* mapfile, rgb_image img, int width, int height, rgb_image map,
               int map_width, int map_height);

// Ends a failed run after its stores exist: message to standard error,
// release of the input store, then the map store, exit status 1. A null
// message is for failures that have already been reported.
[[noreturn]] void fail_run(const char* message, rgb_image img, int width, int height, rgb_image map,
                           int map_width, int map_height);
