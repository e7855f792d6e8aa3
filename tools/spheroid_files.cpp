#include "spheroid_files.h"

#include <fitsio.h>
#include <png.h>
#include <sys/stat.h>
#include <tiffio.h>
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace spheroid
{
namespace
{

std::string lower_extension(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    const std::size_t slash = path.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string e = path.substr(dot + 1);
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// The process's umask, read without changing it (umask() would, for every thread); 022 when
// the system does not say.
mode_t process_umask()
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen("/proc/self/status", "r"),
                                                      &std::fclose);
    char line[256];
    while (f && std::fgets(line, sizeof line, f.get())) {
        unsigned mask = 0;
        if (std::sscanf(line, "Umask: %o", &mask) == 1) return static_cast<mode_t>(mask);
    }
    return 022;
}

// A temporary name beside the target, so that the rename stays on one file system.
std::string temporary_beside(const std::string& path)
{
    std::string t = path + ".partial-XXXXXX";
    const int fd = mkstemp(t.data());
    if (fd < 0) return {};
    // mkstemp makes the file private; a frame is as readable as any file the user creates.
    fchmod(fd, 0666 & ~process_umask());
    close(fd);
    return t;
}

// Samples as 8- or 16-bit values, one row after another, channels interleaved.
struct samples {
    int width = 0, height = 0, channels = 3, depth = 8;
    std::vector<std::uint8_t> u8;
    std::vector<std::uint16_t> u16;
    std::uint16_t at(std::size_t i) const { return depth == 8 ? u8[i] : u16[i]; }
};

samples quantised(const frame& f, const file_options& o)
{
    samples s;
    s.width = f.width;
    s.height = f.height;
    s.channels = o.grey < 0 ? 3 : 1;
    s.depth = o.depth;
    if (o.depth == 8)
        s.u8 = quantise8(f, o.grey);
    else
        s.u16 = quantise16(f, o.grey);
    return s;
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

bool write_netpbm(const std::string& path, const samples& s)
{
    std::unique_ptr<std::FILE, file_closer> f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    std::fprintf(f.get(), "P%c\n%d %d\n%d\n", s.channels == 3 ? '6' : '5', s.width, s.height,
                 s.depth == 8 ? 255 : 65535);
    const std::size_t n = static_cast<std::size_t>(s.width) * s.height * s.channels;
    if (s.depth == 8) {
        if (std::fwrite(s.u8.data(), 1, n, f.get()) != n) return false;
    } else {
        std::vector<unsigned char> bytes(2 * n);
        for (std::size_t i = 0; i < n; ++i) {
            bytes[2 * i] = static_cast<unsigned char>(s.u16[i] >> 8);
            bytes[2 * i + 1] = static_cast<unsigned char>(s.u16[i] & 0xff);
        }
        if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size()) return false;
    }
    return std::fclose(f.release()) == 0;
}

struct png_writer {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~png_writer() { png_destroy_write_struct(&png, info ? &info : nullptr); }
};

// libpng's part, with nothing of C++ to unwind when it jumps back.
bool png_encode(png_writer& w, std::FILE* f, const samples& s, png_bytep* rows)
{
    if (setjmp(png_jmpbuf(w.png))) return false;
    png_init_io(w.png, f);
    png_set_IHDR(w.png, w.info, static_cast<png_uint_32>(s.width),
                 static_cast<png_uint_32>(s.height), s.depth,
                 s.channels == 3 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(w.png, 1);
    png_write_info(w.png, w.info);
    png_write_image(w.png, rows);
    png_write_end(w.png, w.info);
    return true;
}

bool write_png(const std::string& path, const samples& s)
{
    std::unique_ptr<std::FILE, file_closer> f(std::fopen(path.c_str(), "wb"));
    if (!f) return false;
    const std::size_t row_values = static_cast<std::size_t>(s.width) * s.channels;
    std::vector<unsigned char> bytes(row_values * s.height * (s.depth / 8));
    for (std::size_t i = 0; i < row_values * s.height; ++i) {
        if (s.depth == 8) {
            bytes[i] = s.u8[i];
        } else {
            bytes[2 * i] = static_cast<unsigned char>(s.u16[i] >> 8);
            bytes[2 * i + 1] = static_cast<unsigned char>(s.u16[i] & 0xff);
        }
    }
    std::vector<png_bytep> rows(s.height);
    for (int y = 0; y < s.height; ++y) rows[y] = bytes.data() + row_values * (s.depth / 8) * y;
    png_writer w;
    w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!w.png) return false;
    w.info = png_create_info_struct(w.png);
    if (!w.info) return false;
    if (!png_encode(w, f.get(), s, rows.data())) return false;
    return std::fclose(f.release()) == 0;
}

bool write_tiff(const std::string& path, const samples& s)
{
    TIFFSetWarningHandler(nullptr);
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(s.width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(s.height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(s.channels));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(s.depth));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
                 s.channels == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(t, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
    const std::size_t row_values = static_cast<std::size_t>(s.width) * s.channels;
    bool ok = true;
    for (int y = 0; y < s.height && ok; ++y) {
        void* row = s.depth == 8
                        ? static_cast<void*>(const_cast<std::uint8_t*>(&s.u8[row_values * y]))
                        : static_cast<void*>(const_cast<std::uint16_t*>(&s.u16[row_values * y]));
        ok = TIFFWriteScanline(t, row, static_cast<uint32_t>(y), 0) == 1;
    }
    TIFFClose(t);
    return ok;
}

bool write_fits(const std::string& path, const frame& f, const samples& s, const file_options& o)
{
    fitsfile* fits = nullptr;
    int status = 0;
    const std::string name = "!" + path;  // cfitsio's "replace it"
    if (fits_create_file(&fits, name.c_str(), &status) != 0) return false;
    const int channels = o.grey < 0 ? 3 : 1;
    long naxes[3] = {f.width, f.height, channels};
    fits_create_img(fits,
                    o.fits_float   ? FLOAT_IMG
                    : o.depth == 8 ? BYTE_IMG
                                   : USHORT_IMG,
                    channels == 3 ? 3 : 2, naxes, &status);
    const char* order = o.fits_bottom_up ? "BOTTOM-UP" : "TOP-DOWN";
    fits_update_key(fits, TSTRING, "ROWORDER", const_cast<char*>(order), "order of the rows",
                    &status);
    if (!o.date_obs.empty())
        fits_update_key(fits, TSTRING, "DATE-OBS", const_cast<char*>(o.date_obs.c_str()),
                        "start of the exposure, UTC", &status);
    if (o.exptime >= 0.0) {
        double e = o.exptime;
        fits_update_key(fits, TDOUBLE, "EXPTIME", &e, "exposure, seconds", &status);
    }
    std::vector<float> frow(f.width);
    std::vector<unsigned short> urow(f.width);
    for (int p = 0; p < channels && status == 0; ++p)
        for (int r = 0; r < f.height && status == 0; ++r) {
            const int y = o.fits_bottom_up ? f.height - 1 - r : r;
            for (int x = 0; x < f.width; ++x) {
                const std::size_t px = static_cast<std::size_t>(y) * f.width + x;
                if (o.fits_float) {
                    const double* v = &f.rgb[px * 3];
                    const double g = o.grey < 0   ? v[p]
                                     : o.grey < 3 ? v[o.grey]
                                                  : 0.2126 * v[0] + 0.7152 * v[1] + 0.0722 * v[2];
                    frow[x] = static_cast<float>(g);
                } else {
                    urow[x] = s.at(px * channels + p);
                }
            }
            long first[3] = {1, r + 1, p + 1};
            // Integer samples go as unsigned shorts; cfitsio stores them as the image's type.
            if (o.fits_float)
                fits_write_pix(fits, TFLOAT, first, f.width, frow.data(), &status);
            else
                fits_write_pix(fits, TUSHORT, first, f.width, urow.data(), &status);
        }
    int close_status = 0;
    fits_close_file(fits, &close_status);
    return status == 0 && close_status == 0;
}

// Days from 1970-01-01 of a proleptic Gregorian date, and back (H. Hinnant's algorithms).
long long days_from_civil(long long y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civil_from_days(long long z, int& y, int& m, int& d)
{
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<long long>(yoe) + era * 400 + (m <= 2));
}

}  // namespace

bool format_from_name(const std::string& path, file_format& out)
{
    const std::string e = lower_extension(path);
    if (e == "ppm" || e == "pgm" || e == "pnm")
        out = file_format::netpbm;
    else if (e == "png")
        out = file_format::png;
    else if (e == "tif" || e == "tiff")
        out = file_format::tiff;
    else if (e == "fits" || e == "fit" || e == "fts")
        out = file_format::fits;
    else
        return false;
    return true;
}

std::string write_frame(const std::string& path, const frame& f, const file_options& o)
{
    file_format format{};
    if (!format_from_name(path, format))
        return path + ": unknown extension (ppm, pgm, png, tif, tiff, fits, fit)";
    if (o.depth != 8 && o.depth != 16) return path + ": the depth must be 8 or 16";
    if (o.grey < -1 || o.grey > 3) return path + ": no such grey conversion";
    if (f.width < 1 || f.height < 1 ||
        f.rgb.size() != static_cast<std::size_t>(f.width) * f.height * 3)
        return path + ": nothing to write";
    const std::string tmp = temporary_beside(path);
    if (tmp.empty()) return path + ": cannot create a file in its folder";
    const samples s = quantised(f, o);
    bool ok = false;
    switch (format) {
        case file_format::netpbm:
            ok = write_netpbm(tmp, s);
            break;
        case file_format::png:
            ok = write_png(tmp, s);
            break;
        case file_format::tiff:
            ok = write_tiff(tmp, s);
            break;
        case file_format::fits:
            ok = write_fits(tmp, f, s, o);
            break;
    }
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return path + ": writing failed";
    }
    return {};
}

utc add_seconds(const utc& t, double seconds)
{
    const long long days =
        days_from_civil(t.year, static_cast<unsigned>(t.month), static_cast<unsigned>(t.day));
    double total = static_cast<double>(days) * 86400.0 + t.hour * 3600.0 + t.minute * 60.0 +
                   t.second + seconds;
    const double day = std::floor(total / 86400.0);
    double rest = total - day * 86400.0;
    utc out;
    civil_from_days(static_cast<long long>(day), out.year, out.month, out.day);
    out.hour = static_cast<int>(rest / 3600.0);
    rest -= out.hour * 3600.0;
    out.minute = static_cast<int>(rest / 60.0);
    out.second = rest - out.minute * 60.0;
    return out;
}

std::string iso_text(const utc& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%06.3f", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

std::string time_stamp(const utc& t)
{
    // To the nearest tenth of a minute (6 s), carried into the minutes, hours and days.
    const double tenths = std::floor(t.second / 6.0 + 0.5);
    const utc r = add_seconds(utc{t.year, t.month, t.day, t.hour, t.minute, 0.0}, tenths * 6.0);
    const int tenth = static_cast<int>(std::floor(r.second / 6.0 + 0.5));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d%02d_%d", r.year, r.month, r.day, r.hour,
                  r.minute, tenth);
    return text;
}

}  // namespace spheroid
