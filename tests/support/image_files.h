// Image files of every format the reader takes, written by the codec
// libraries themselves, for the reader's tests.
#pragma once

#include <string>
#include <vector>

// A picture as a file holds it: interleaved samples in the file's own range,
// rows top-down. Channels: 1 grey, 2 grey + alpha, 3 RGB, 4 RGBA.
struct picture {
    int width = 0;
    int height = 0;
    int channels = 0;
    std::vector<double> samples;
    double at(int x, int y, int c) const
    {
        return samples[(static_cast<size_t>(y) * width + x) * channels + c];
    }
};

// The picture with only its first `channels` channels (alpha dropped, or
// grey kept from the first).
picture first_channels(const picture& p, int channels);

// Binary PGM (one channel) or PPM (three) of the picture, maxval `maxval`.
std::string pnm_bytes(const picture& p, int maxval);

bool write_png_file(const std::string& path, const picture& p, int bits, bool interlaced);

// A palette PNG: `indices` into `palette` (3 bytes an entry); with
// `transparency` a tRNS chunk makes some entries see-through.
bool write_palette_png(const std::string& path, int width, int height, int bits,
                       const std::vector<unsigned char>& indices,
                       const std::vector<unsigned char>& palette, bool transparency);

enum class tiff_coding { none, lzw, deflate };
struct tiff_options {
    int bits = 8;         // 8, 16, 32
    bool real = false;    // 32-bit IEEE floating point
    bool planar = false;  // one plane a channel
    tiff_coding coding = tiff_coding::none;
    bool tiled = false;       // 16 x 16 tiles, else strips of 8 rows
    bool big_endian = false;  // "MM" byte order, else "II"
};
bool write_tiff_file(const std::string& path, const picture& p, const tiff_options& o);

struct fits_options {
    int bitpix = 8;
    double bzero = 0, bscale = 1;  // written when not 0 and 1
    bool top_down = false;         // ROWORDER = 'TOP-DOWN', else rows bottom-up
    bool planes_axis = false;      // a grey picture as NAXIS = 3 with one plane
    bool rice = false;             // unsigned 16 bits, tile-compressed (Rice) in an extension
};
// `p` holds the physical values; the file stores (v - BZERO) / BSCALE.
bool write_fits_file(const std::string& path, const picture& p, const fits_options& o);

// 8-bit grey, RGB or (four channels) CMYK JPEG at the given quality,
// baseline or progressive.
bool write_jpeg_file(const std::string& path, const picture& p, int quality,
                     bool progressive = false);

// The file decoded by libjpeg alone, as RGB bytes (grey replicated).
std::vector<unsigned char> libjpeg_rgb(const std::string& path);

// A PNG file's bytes without its text chunks (iTXt, tEXt): a map that no
// longer carries its own record, for tests of maps described by their sidecar.
std::string png_without_texts(const std::string& png);
