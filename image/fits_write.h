// Writing a FITS image through cfitsio: one to many planes of 8-bit,
// unsigned 16-bit or 32-bit float samples, with the caller's header
// keywords, replaced atomically as every output file is.
//
// Rows are stored bottom-up, as FITS viewers show them, and the header says
// so (ROWORDER = 'BOTTOM-UP'): read back through image/read_image.h, row 0
// of the file's picture is row 0 of what was written, and a viewer shows
// it the same way up as the frame it came from. Several planes make NAXIS
// = 3 (plane after plane: red, green, blue; or one quantity a plane).
//
// The file is assembled in memory (cfitsio's memory file, sized for the
// whole file up front) and then written in one piece through replace_file:
// a reader sees the old file or the whole new one, never a part.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <variant>

enum class fits_sample {
    u8,   // BITPIX 8: 0...255
    u16,  // BITPIX 16 with BZERO 32768: 0...65535
    f32,  // BITPIX -32: IEEE single precision, NaN for no value
};

struct fits_layout {
    int width = 0, height = 0;
    int planes = 1;  // NAXIS3 when more than one
    fits_sample sample = fits_sample::f32;
};

// A header keyword after the mandatory ones: text, real number, whole
// number or logical, with an optional comment. The name is 1 to 8 of
// A-Z, 0-9, '-' and '_' and none the writer sets itself (SIMPLE, BITPIX,
// NAXIS..., EXTEND, BZERO, BSCALE, ROWORDER, END). A text longer than a
// card holds goes on in CONTINUE cards.
struct fits_keyword {
    std::string name;
    std::variant<std::string, double, long long, bool> value;
    std::string comment;
};

// A FITS file being put together: begin_fits, put_fits_row for every row
// of every plane (in any order), save_fits. Frees its memory when it goes.
struct fits_writer {
    struct state;
    std::unique_ptr<state> s;
    fits_writer();
    fits_writer(fits_writer&&) noexcept;
    fits_writer& operator=(fits_writer&&) noexcept;
    ~fits_writer();
};

// Starts the file: the layout and the keywords in their order. False with
// the one-line message (ending in "\n") when the layout has no pixels or
// more than the memory holds ("Memory allocation failed.") or a keyword is
// not one a FITS header takes (its name in the message).
bool begin_fits(fits_writer& w, const fits_layout& layout, std::span<const fits_keyword> keywords,
                std::string& message);

// Rows y ... y + rows - 1 (0 the top row) of plane `plane`, one after the
// other: width samples each of the layout's type (uint8_t, uint16_t or
// float). False when a row is outside the layout, memory runs out or cfitsio
// refuses them. Not to be called from two threads at once.
bool put_fits_rows(fits_writer& w, int plane, int y, int rows, const void* samples);

// One row: put_fits_rows(w, plane, y, 1, samples).
bool put_fits_row(fits_writer& w, int plane, int y, const void* samples);

// Completes the file and writes it to `path`. False with the one-line
// message when a row was never put, or the file cannot be written
// (replace_file's messages); the old file at `path` is then left as it was.
bool save_fits(fits_writer& w, const std::string& path, std::string& message);

// The two halves of save_fits, for a FITS file replaced together with
// others (replace_files): finish_fits completes the file in memory (false
// with the one-line message naming `path` when a row was never put or
// cfitsio fails); write_fits_contents then writes its bytes to f, false
// when the file is not finished or the write fails.
bool finish_fits(fits_writer& w, const std::string& path, std::string& message);
bool write_fits_contents(const fits_writer& w, std::FILE* f);

// A whole image at once: `samples` holds width x height pixels of the
// layout's type, rows top-down, the planes either after one another
// (interleaved false) or side by side in each pixel (RGB samples).
bool write_fits(const std::string& path, const fits_layout& layout, const void* samples,
                bool interleaved, std::span<const fits_keyword> keywords, std::string& message);
