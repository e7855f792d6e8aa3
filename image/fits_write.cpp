#include "fits_write.h"

#include <fitsio.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "replace_file.h"

namespace
{

// A FITS file is a sequence of 2880-byte blocks; a header card is 80 bytes.
constexpr uint64_t fits_block = 2880;
constexpr uint64_t cards_per_block = fits_block / 80;
// The cards the writer adds itself: SIMPLE, BITPIX, NAXIS, NAXIS1...3,
// EXTEND, BZERO, BSCALE, ROWORDER, LONGSTRN, END, with room to spare.
constexpr uint64_t own_cards = 16;
// Rows handed to cfitsio at once: enough for its direct write of large runs.
constexpr int band_rows = 64;
// A long text's value goes on 67 characters a card.
constexpr uint64_t text_per_card = 67;

const char* const reserved_names[] = {"SIMPLE", "BITPIX",   "NAXIS",   "NAXIS1", "NAXIS2",
                                      "NAXIS3", "EXTEND",   "BZERO",   "BSCALE", "ROWORDER",
                                      "END",    "CONTINUE", "LONGSTRN"};

int sample_bytes(fits_sample s)
{
    return s == fits_sample::u8 ? 1 : s == fits_sample::u16 ? 2 : 4;
}

int image_type(fits_sample s)
{
    return s == fits_sample::u8 ? BYTE_IMG : s == fits_sample::u16 ? USHORT_IMG : FLOAT_IMG;
}

int data_type(fits_sample s)
{
    return s == fits_sample::u8 ? TBYTE : s == fits_sample::u16 ? TUSHORT : TFLOAT;
}

uint64_t whole_blocks(uint64_t bytes)
{
    return (bytes + fits_block - 1) / fits_block * fits_block;
}

std::string cfitsio_reason(int status)
{
    char text[FLEN_STATUS] = "";
    fits_get_errstatus(status, text);
    fits_clear_errmsg();
    return text;
}

bool valid_name(const std::string& name)
{
    if (name.empty() || name.size() > 8) return false;
    for (char c : name)
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return false;
    for (const char* r : reserved_names)
        if (name == r) return false;
    return true;
}

// A header holds printable ASCII only; any other byte becomes '?'.
std::string header_text(const std::string& text)
{
    std::string out = text;
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7e) c = '?';
    return out;
}

uint64_t header_bytes(std::span<const fits_keyword> keywords)
{
    uint64_t cards = own_cards;
    for (const fits_keyword& k : keywords) {
        cards++;
        if (const std::string* text = std::get_if<std::string>(&k.value))
            cards += (text->size() + k.comment.size()) / text_per_card + 1;
    }
    return (cards + cards_per_block - 1) / cards_per_block * fits_block;
}

// Writes one keyword card (or a long text's cards). cfitsio's status.
int write_keyword(fitsfile* fits, const fits_keyword& k)
{
    int status = 0;
    const std::string comment = header_text(k.comment);
    const char* c = comment.empty() ? nullptr : comment.c_str();
    const char* name = k.name.c_str();
    if (const std::string* text = std::get_if<std::string>(&k.value)) {
        fits_write_key_longstr(fits, name, header_text(*text).c_str(), c, &status);
    } else if (const double* v = std::get_if<double>(&k.value)) {
        // 17 significant digits read back as the same double.
        fits_write_key_dbl(fits, name, *v, -17, c, &status);
    } else if (const long long* n = std::get_if<long long>(&k.value)) {
        fits_write_key_lng(fits, name, *n, c, &status);
    } else {
        fits_write_key_log(fits, name, std::get<bool>(k.value) ? 1 : 0, c, &status);
    }
    return status;
}

bool fail(std::string& message, const std::string& text)
{
    message = text + "\n";
    return false;
}

}  // namespace

struct fits_writer::state {
    fitsfile* fits = nullptr;
    void* memory = nullptr;  // cfitsio's memory file; it may move it (realloc)
    size_t memory_size = 0;
    fits_layout layout;
    std::vector<bool> row_done;  // planes x height
    size_t rows_left = 0;
    std::vector<unsigned char> row;  // rows' samples as cfitsio takes them
    size_t length = 0;               // of the finished file

    ~state()
    {
        if (fits != nullptr) {
            int status = 0;
            fits_close_file(fits, &status);
            fits_clear_errmsg();
        }
        std::free(memory);
    }
};

fits_writer::fits_writer() = default;
fits_writer::fits_writer(fits_writer&&) noexcept = default;
fits_writer& fits_writer::operator=(fits_writer&&) noexcept = default;
fits_writer::~fits_writer() = default;

bool begin_fits(fits_writer& w, const fits_layout& layout, std::span<const fits_keyword> keywords,
                std::string& message)
{
    w.s.reset();
    if (layout.width < 1 || layout.height < 1 || layout.planes < 1)
        return fail(message, "A FITS image needs at least one pixel and one plane.");
    for (const fits_keyword& k : keywords) {
        if (!valid_name(k.name))
            return fail(message,
                        "FITS keyword " + header_text(k.name) + " is not a name to write.");
        if (const double* v = std::get_if<double>(&k.value); v && !std::isfinite(*v))
            return fail(message, "FITS keyword " + k.name + " is not a finite number.");
    }
    const uint64_t samples = static_cast<uint64_t>(layout.width) *
                             static_cast<uint64_t>(layout.height) *
                             static_cast<uint64_t>(layout.planes);
    const uint64_t bytes =
        header_bytes(keywords) + whole_blocks(samples * sample_bytes(layout.sample));
    if (bytes > SIZE_MAX / 2) return fail(message, "Memory allocation failed.");

    auto s = std::make_unique<fits_writer::state>();
    s->layout = layout;
    s->memory_size = static_cast<size_t>(bytes);
    // Zeroed: cfitsio reads back the blocks it is about to fill.
    s->memory = std::calloc(s->memory_size, 1);
    if (s->memory == nullptr) return fail(message, "Memory allocation failed.");
    try {
        s->row_done.assign(static_cast<size_t>(layout.planes) * layout.height, false);
    } catch (const std::bad_alloc&) {
        return fail(message, "Memory allocation failed.");
    }
    s->rows_left = s->row_done.size();

    int status = 0;
    fits_create_memfile(&s->fits, &s->memory, &s->memory_size, fits_block, std::realloc, &status);
    const int naxis = layout.planes > 1 ? 3 : 2;
    long naxes[3] = {layout.width, layout.height, layout.planes};
    if (status == 0) fits_create_img(s->fits, image_type(layout.sample), naxis, naxes, &status);
    if (status == 0)
        fits_write_key_str(s->fits, "ROWORDER", "BOTTOM-UP",
                           "first row of the data is the bottom one", &status);
    for (size_t i = 0; status == 0 && i < keywords.size(); i++) {
        status = write_keyword(s->fits, keywords[i]);
        if (status != 0)
            return fail(message,
                        "FITS keyword " + keywords[i].name + ": " + cfitsio_reason(status) + ".");
    }
    if (status != 0) return fail(message, "FITS image: " + cfitsio_reason(status) + ".");
    w.s = std::move(s);
    return true;
}

bool put_fits_rows(fits_writer& w, int plane, int y, int rows, const void* samples)
{
    if (!w.s || w.s->fits == nullptr) return false;
    fits_writer::state& s = *w.s;
    if (plane < 0 || plane >= s.layout.planes || y < 0 || rows < 1 || rows > s.layout.height - y)
        return false;
    // The rows in the file's order, bottom-up: a copy, so that the caller's
    // samples are read and never touched (cfitsio swaps the bytes in place).
    const size_t row_bytes = static_cast<size_t>(s.layout.width) * sample_bytes(s.layout.sample);
    try {
        if (s.row.size() < row_bytes * rows) s.row.resize(row_bytes * rows);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const auto* in = static_cast<const unsigned char*>(samples);
    for (int r = 0; r < rows; r++)
        std::memcpy(s.row.data() + static_cast<size_t>(rows - 1 - r) * row_bytes,
                    in + static_cast<size_t>(r) * row_bytes, row_bytes);
    LONGLONG first[3] = {1, s.layout.height - (y + rows - 1), plane + 1};
    int status = 0;
    if (fits_write_pixll(s.fits, data_type(s.layout.sample), first,
                         static_cast<LONGLONG>(s.layout.width) * rows, s.row.data(),
                         &status) != 0) {
        fits_clear_errmsg();
        return false;
    }
    for (int r = 0; r < rows; r++) {
        const size_t at = static_cast<size_t>(plane) * s.layout.height + y + r;
        if (!s.row_done[at]) {
            s.row_done[at] = true;
            s.rows_left--;
        }
    }
    return true;
}

bool put_fits_row(fits_writer& w, int plane, int y, const void* samples)
{
    return put_fits_rows(w, plane, y, 1, samples);
}

bool finish_fits(fits_writer& w, const std::string& path, std::string& message)
{
    if (!w.s || w.s->fits == nullptr) return fail(message, "Cannot write file " + path + ".");
    fits_writer::state& s = *w.s;
    if (s.rows_left != 0) {
        size_t at = 0;
        while (s.row_done[at]) at++;
        return fail(message, "FITS file " + path + ": row " + std::to_string(at % s.layout.height) +
                                 " of plane " + std::to_string(at / s.layout.height + 1) +
                                 " was never written.");
    }
    int status = 0;
    LONGLONG header = 0, data = 0, end = 0;
    fits_get_hduaddrll(s.fits, &header, &data, &end, &status);
    fits_close_file(s.fits, &status);  // pads the data to its last block
    s.fits = nullptr;
    if (status != 0)
        return fail(message, "FITS file " + path + ": " + cfitsio_reason(status) + ".");
    s.length = static_cast<size_t>(end);
    if (s.length > s.memory_size) return fail(message, "Cannot write file " + path + ".");
    return true;
}

bool write_fits_contents(const fits_writer& w, std::FILE* f)
{
    if (!w.s || w.s->fits != nullptr || w.s->length == 0) return false;
    return std::fwrite(w.s->memory, 1, w.s->length, f) == w.s->length;
}

bool save_fits(fits_writer& w, const std::string& path, std::string& message)
{
    if (!finish_fits(w, path, message)) return false;
    const replace_status r =
        replace_file(path.c_str(), [&](std::FILE* f) { return write_fits_contents(w, f); });
    w.s.reset();
    message = replace_failure_message(r, path);
    return r == replace_status::ok;
}

bool write_fits(const std::string& path, const fits_layout& layout, const void* samples,
                bool interleaved, std::span<const fits_keyword> keywords, std::string& message)
{
    fits_writer w;
    if (!begin_fits(w, layout, keywords, message)) return false;
    const size_t bytes = static_cast<size_t>(sample_bytes(layout.sample));
    const size_t width = static_cast<size_t>(layout.width);
    const size_t planes = static_cast<size_t>(layout.planes);
    const auto* in = static_cast<const unsigned char*>(samples);
    std::vector<unsigned char> band;
    try {
        if (interleaved) band.resize(band_rows * width * bytes);
    } catch (const std::bad_alloc&) {
        return fail(message, "Memory allocation failed.");
    }
    for (size_t p = 0; p < planes; p++) {
        for (int y = 0; y < layout.height; y += band_rows) {
            const int rows = layout.height - y < band_rows ? layout.height - y : band_rows;
            const unsigned char* from;
            if (interleaved) {
                // One plane's samples out of each pixel's.
                const unsigned char* line = in + static_cast<size_t>(y) * width * planes * bytes;
                for (size_t k = 0; k < static_cast<size_t>(rows) * width; k++)
                    std::memcpy(&band[k * bytes], line + (k * planes + p) * bytes, bytes);
                from = band.data();
            } else {
                from = in + (p * layout.height + static_cast<size_t>(y)) * width * bytes;
            }
            if (!put_fits_rows(w, static_cast<int>(p), y, rows, from))
                return fail(message, "Cannot write file " + path + ".");
        }
    }
    return save_fits(w, path, message);
}
