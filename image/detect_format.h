// Which image format a file holds, told from its first bytes, never its name.
#pragma once

#include <cstddef>

enum class image_format { unknown, netpbm, png, tiff, fits, jpeg };

// The bytes needed to tell every format apart.
inline constexpr size_t format_magic_bytes = 9;

// `head` holds the first `n` bytes of the file (fewer when it is shorter).
image_format detect_format(const unsigned char* head, size_t n);
