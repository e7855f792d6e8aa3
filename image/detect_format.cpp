#include "detect_format.h"

#include <cstring>

namespace
{

bool starts_with(const unsigned char* head, size_t n, const char* magic, size_t length)
{
    return n >= length && std::memcmp(head, magic, length) == 0;
}

}  // namespace

image_format detect_format(const unsigned char* head, size_t n)
{
    if (starts_with(head, n, "\x89PNG\r\n\x1a\n", 8)) return image_format::png;
    if (starts_with(head, n, "II*\0", 4) || starts_with(head, n, "MM\0*", 4) ||
        starts_with(head, n, "II+\0", 4) || starts_with(head, n, "MM\0+", 4))
        return image_format::tiff;
    if (starts_with(head, n, "SIMPLE  =", 9)) return image_format::fits;
    if (starts_with(head, n, "\xff\xd8\xff", 3)) return image_format::jpeg;
    // Netpbm files start with P and a digit, P1 to P7; a first P is enough
    // to hand the file to the Netpbm reader, which names the ones it doesn't
    // take.
    if (n >= 1 && head[0] == 'P') return image_format::netpbm;
    return image_format::unknown;
}
