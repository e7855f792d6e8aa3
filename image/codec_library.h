// The codec libraries, loaded when a file of their format is first read.
//
// A program that maps a PPM frame needs none of them, and loading them all
// at start (libcfitsio alone brings its network libraries, some thirty
// more) costs more than a small frame's whole run. The programs link small
// stand-ins for the codec functions the readers and writers call
// (codec_forward_*.cpp); the first call of one loads its library and every
// call goes on to the library's own function. A new call of a codec function
// that has no stand-in yet shows at the link as an undefined reference: its
// line goes into the codec's codec_forward file.
#pragma once

#include <string>

enum class codec_library { png, tiff, fits, jpeg };

enum class codec_load { loaded, no_memory, failed };

// Loads the library (once; later calls are free). On failure `error` holds
// plain words naming the library and why; no_memory when the system had no
// memory to map it.
codec_load load_codec(codec_library lib, std::string& error);

// The library's function `name`; loads the library when needed. A library
// that can't be loaded or lacks the function ends the program with one line
// on the standard error stream: the readers call load_codec first, so this
// is a library replaced by one of another version.
void* codec_function(codec_library lib, const char* name);
