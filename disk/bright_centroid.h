// Centre of a fully lit disk: the mean position of all bright pixels.
#pragma once

#include "rgb_image.h"

// False when no pixel is bright; otherwise sets xq (column) and yq (row).
bool bright_centroid(const rgb_image& img, double ithr, double& xq, double& yq);
