// Centre of a fully lit disk: the mean position of all bright pixels.
#pragma once

#include "rgb_image.h"

// False when no pixel is bright; otherwise sets xq (column) and yq (row).
// The rows are counted on up to `threads` threads, in whole numbers: the
// result is the same for any.
bool bright_centroid(const rgb_image& img, double ithr, double& xq, double& yq, int threads = 1);
