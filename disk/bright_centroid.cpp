#include "bright_centroid.h"

#include "brightness.h"

bool bright_centroid(const rgb_image& img, double ithr, double& xq, double& yq)
{
    using brightness::one_third;
    const int width = img.width;
    const int height = img.height;
    // The channel sum takes 766 values: decide each one once, with the
    // very comparison the rule makes, and look the pixels up.
    bool bright[766];
    for (int s = 0; s < 766; s++) bright[s] = s * one_third > ithr;

    double xsum = 0;
    double ysum = 0;
    long long np = 0;
    const unsigned char* p = rgb_raster(img);
    for (int y = 0; y < height; y++) {
        long long row_count = 0;
        long long row_xsum = 0;
        for (int x = 0; x < width; x++, p += 3) {
            if (bright[p[0] + p[1] + p[2]]) {
                row_count++;
                row_xsum += x;
            }
        }
        // Whole numbers well below 2^53: the double sums stay exact.
        xsum += static_cast<double>(row_xsum);
        ysum += static_cast<double>(row_count) * y;
        np += row_count;
    }
    if (np == 0) return false;
    const double r = 1.0 / static_cast<double>(np);
    xq = xsum * r;
    yq = ysum * r;
    return true;
}
