#include <gtest/gtest.h>

#include <string>

#include "file_extension.h"

namespace
{

struct extension_case {
    const char* path;
    const char* extension;
};

// The output formats are chosen by these: a dot in a folder's name is not
// the file's extension, capitals are the same letters.
const extension_case extension_cases[] = {
    {"map.png", "png"},
    {"night/Map.PNG", "png"},
    {"OUT.TiFf", "tiff"},
    {"a.b.fits", "fits"},
    {"maps.d/out", ""},
    {"maps.d/out.ppm", "ppm"},
    {"out", ""},
    {"out.", ""},
    {".png", "png"},
    {"dir/.PGM", "pgm"},
    {"", ""},
};

TEST(FileExtension, IsTheLastDotOfTheNamesLastPartLowerCased)
{
    for (const extension_case& c : extension_cases)
        EXPECT_EQ(lower_extension(c.path), c.extension) << c.path;
}

}  // namespace
