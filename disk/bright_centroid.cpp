#include "bright_centroid.h"

#include <vector>

#include "brightness.h"
#include "parallel_rows.h"

bool bright_centroid(const rgb_image& img, double ithr, double& xq, double& yq, int threads)
{
    using brightness::one_third;
    const int width = img.width;
    // The channel sum takes 766 values: decide each one once, with the
    // very comparison the rule makes, and look the pixels up.
    bool bright[766];
    for (int s = 0; s < 766; s++) bright[s] = s * one_third > ithr;

    // Per row the count and the sum of columns of its bright pixels.
    std::vector<long long> row_count(static_cast<size_t>(img.height));
    std::vector<long long> row_xsum(static_cast<size_t>(img.height));
    parallel_rows(img.height, default_band_rows, threads, [&](int first, int end) {
        for (int y = first; y < end; y++) {
            const unsigned char* p = img[y][0];
            long long count = 0, xsum = 0;
            for (int x = 0; x < width; x++, p += 3) {
                if (bright[p[0] + p[1] + p[2]]) {
                    count++;
                    xsum += x;
                }
            }
            row_count[static_cast<size_t>(y)] = count;
            row_xsum[static_cast<size_t>(y)] = xsum;
        }
    });

    double xsum = 0;
    double ysum = 0;
    long long np = 0;
    for (int y = 0; y < img.height; y++) {
        // Whole numbers well below 2^53: the double sums stay exact.
        xsum += static_cast<double>(row_xsum[static_cast<size_t>(y)]);
        ysum += static_cast<double>(row_count[static_cast<size_t>(y)]) * y;
        np += row_count[static_cast<size_t>(y)];
    }
    if (np == 0) return false;
    const double r = 1.0 / static_cast<double>(np);
    xq = xsum * r;
    yq = ysum * r;
    return true;
}
