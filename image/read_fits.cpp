// FITS files through cfitsio: the first image, BITPIX 8, 16, 32, -32 or -64,
// one grey plane or three planes red, green, blue, BZERO and BSCALE applied.
// Rows are stored bottom-up unless ROWORDER says 'TOP-DOWN'.
#include <fitsio.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "decoders.h"

namespace
{

// A tile-compressed image expands its coded bytes at most this much.
constexpr uint64_t compressed_expansion = 4096;

decode_result fits_failure(int status)
{
    fits_clear_errmsg();
    if (status == END_OF_FILE) return damaged("truncated");
    if (status == MEMORY_ALLOCATION) return {decode_failure::no_memory, ""};
    char text[FLEN_STATUS] = "";
    fits_get_errstatus(status, text);
    return damaged(text);
}

struct fits_layout {
    int bitpix = 0;
    int naxis = 0;
    LONGLONG naxes[3] = {0, 0, 0};
    double bzero = 0, bscale = 1;
    bool top_down = false;
};

// The optional keywords: absent ones keep their defaults.
void read_keywords(fitsfile* fits, fits_layout& l, decoded_image& out)
{
    int status = 0;
    if (fits_read_key_dbl(fits, "BZERO", &l.bzero, nullptr, &status) != 0) l.bzero = 0;
    status = 0;
    if (fits_read_key_dbl(fits, "BSCALE", &l.bscale, nullptr, &status) != 0) l.bscale = 1;
    status = 0;
    char text[FLEN_VALUE] = "";
    if (fits_read_key_str(fits, "ROWORDER", text, nullptr, &status) == 0)
        l.top_down = std::strcmp(text, "TOP-DOWN") == 0;
    status = 0;
    if (fits_read_key_str(fits, "DATE-OBS", text, nullptr, &status) == 0) out.date_obs = text;
    status = 0;
    double exptime = -1;
    if (fits_read_key_dbl(fits, "EXPTIME", &exptime, nullptr, &status) == 0 && exptime >= 0)
        out.exptime = exptime;
    fits_clear_errmsg();
}

decode_result check_layout(const fits_layout& l)
{
    if (l.naxis != 2 && l.naxis != 3) return unsupported("NAXIS = " + std::to_string(l.naxis));
    if (l.naxis == 3 && l.naxes[2] != 1 && l.naxes[2] != 3)
        return unsupported("NAXIS3 = " + std::to_string(l.naxes[2]) + ", not 1 or 3 planes");
    if (l.bitpix != 8 && l.bitpix != 16 && l.bitpix != 32 && l.bitpix != -32 && l.bitpix != -64)
        return unsupported("BITPIX = " + std::to_string(l.bitpix));
    if (!(l.bscale != 0 && std::isfinite(l.bscale) && std::isfinite(l.bzero)))
        return damaged("BSCALE or BZERO is not a usable number");
    return decoded_ok();
}

// Integer samples stay integers when BZERO and BSCALE only shift them by
// a whole number; the value that is white follows the data's range.
bool integer_samples(const fits_layout& l)
{
    return l.bitpix > 0 && l.bscale == 1 && l.bzero == std::floor(l.bzero);
}

uint64_t white_of(const fits_layout& l)
{
    if (l.bitpix == 8) return 255;
    if (l.bitpix == 16) return l.bzero == 32768 ? 65535 : 32767;
    return l.bzero == 2147483648.0 ? 4294967295u : 2147483647u;
}

// The type and range of the samples as they are kept.
void set_sample_type(const fits_layout& l, decoded_image& out)
{
    const bool integers = integer_samples(l);
    out.type = !integers        ? sample_type::real
               : l.bitpix == 8  ? sample_type::u8
               : l.bitpix == 16 ? sample_type::u16
                                : sample_type::u32;
    out.max = integers ? white_of(l) : 0;
}

template <typename T>
void store_integers(const double* row, size_t n, int channels, uint64_t max, T* out)
{
    const double top = static_cast<double>(max);
    for (size_t x = 0; x < n; x++) {
        const double v = row[x];
        out[x * channels] = static_cast<T>(v > 0 ? (v < top ? v : top) : 0);
    }
}

// Reads plane by plane, row by row, each row to its place in the picture.
decode_result read_planes(fitsfile* fits, const fits_layout& l, decoded_image& out)
{
    const size_t w = static_cast<size_t>(l.naxes[0]);
    const size_t h = static_cast<size_t>(l.naxes[1]);
    const int planes = l.naxis == 3 ? static_cast<int>(l.naxes[2]) : 1;
    const size_t count = w * h * planes;
    if (out.type == sample_type::real) {
        out.real.resize(count);
    } else if (out.type == sample_type::u8) {
        out.u8.resize(count);
    } else if (out.type == sample_type::u16) {
        out.u16.resize(count);
    } else {
        out.u32.resize(count);
    }
    std::vector<double> row(w);
    for (int p = 0; p < planes; p++) {
        for (size_t r = 0; r < h; r++) {
            LONGLONG first[3] = {1, static_cast<LONGLONG>(r) + 1, p + 1};
            int status = 0;
            if (fits_read_pixll(fits, TDOUBLE, first, static_cast<LONGLONG>(w), nullptr, row.data(),
                                nullptr, &status) != 0)
                return fits_failure(status);
            const size_t y = l.top_down ? r : h - 1 - r;
            const size_t at = y * w * planes + p;
            if (out.type == sample_type::real) {
                for (size_t x = 0; x < w; x++) out.real[at + x * planes] = row[x];
            } else if (out.type == sample_type::u8) {
                store_integers(row.data(), w, planes, out.max, out.u8.data() + at);
            } else if (out.type == sample_type::u16) {
                store_integers(row.data(), w, planes, out.max, out.u16.data() + at);
            } else {
                store_integers(row.data(), w, planes, out.max, out.u32.data() + at);
            }
        }
    }
    return decoded_ok();
}

uint64_t file_size(const char* path)
{
    struct stat st {
    };
    return stat(path, &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The coded bytes the image's data may take from the file.
uint64_t data_available(fitsfile* fits, const char* path, bool& compressed)
{
    int status = 0;
    compressed = fits_is_compressed_image(fits, &status) != 0;
    LONGLONG header = 0, data = 0, end = 0;
    status = 0;
    if (fits_get_hduaddrll(fits, &header, &data, &end, &status) != 0) return 0;
    const uint64_t size = file_size(path);
    return static_cast<uint64_t>(data) < size ? size - static_cast<uint64_t>(data) : 0;
}

// Moves to the first HDU that holds an image: the primary one, or the first
// extension when the primary HDU has no data (as tile-compressed files do).
int find_image(fitsfile* fits, fits_layout& l)
{
    int status = 0;
    fits_get_img_paramll(fits, 3, &l.bitpix, &l.naxis, l.naxes, &status);
    if (status != 0 || l.naxis != 0) return status;
    int type = 0;
    if (fits_movabs_hdu(fits, 2, &type, &status) != 0 || type != IMAGE_HDU) {
        fits_clear_errmsg();
        l.naxis = 0;
        return 0;
    }
    fits_get_img_paramll(fits, 3, &l.bitpix, &l.naxis, l.naxes, &status);
    return status;
}

}  // namespace

decode_result decode_fits(const char* path, decoded_image& out, const decode_request& request)
{
    fitsfile* fits = nullptr;
    int status = 0;
    // The disk-file open takes the name as it is, with no extended syntax.
    if (fits_open_diskfile(&fits, path, READONLY, &status) != 0) return fits_failure(status);
    fits_layout l;
    status = find_image(fits, l);
    decode_result result = status != 0 ? fits_failure(status) : decoded_ok();
    if (result.failure == decode_failure::none) {
        read_keywords(fits, l, out);
        result = check_layout(l);
    }
    if (result.failure == decode_failure::none) {
        bool compressed = false;
        const uint64_t available = data_available(fits, path, compressed);
        const uint64_t planes = l.naxis == 3 ? static_cast<uint64_t>(l.naxes[2]) : 1;
        const uint64_t bytes =
            planes * static_cast<uint64_t>(l.bitpix < 0 ? -l.bitpix : l.bitpix) / 8;
        if (l.naxes[0] < 0 || l.naxes[1] < 0) {
            result = damaged("negative NAXIS1 or NAXIS2");
        } else {
            result =
                check_size(static_cast<uint64_t>(l.naxes[0]), static_cast<uint64_t>(l.naxes[1]),
                           bytes, available, compressed ? compressed_expansion : 1);
        }
    }
    if (result.failure == decode_failure::none) {
        if (request.notice)
            request.notice(static_cast<int>(l.naxes[0]), static_cast<int>(l.naxes[1]));
        out.width = static_cast<int>(l.naxes[0]);
        out.height = static_cast<int>(l.naxes[1]);
        out.channels = l.naxis == 3 && l.naxes[2] == 3 ? 3 : 1;
        set_sample_type(l, out);
        try {
            if (!request.header_only) result = read_planes(fits, l, out);
        } catch (const std::bad_alloc&) {
            out = decoded_image{};
            result = {decode_failure::no_memory, ""};
        }
    }
    status = 0;
    fits_close_file(fits, &status);
    fits_clear_errmsg();
    return result;
}
