// The record a map file carries inside itself (maps/map_files.h writes it):
// where each format holds it, and reading it back without reading the image.
//
// PNG: an uncompressed iTXt chunk (or a tEXt chunk) with the keyword below,
// before the image data. PPM and PGM: a header comment line "# velmora
// record TEXT". FITS: the long-string keyword VMRECORD (CONTINUE cards), in
// printable ASCII. The text is the record's JSON, one line.
#pragma once

#include <cstddef>
#include <string>

inline constexpr const char* record_png_keyword = "velmora record";
inline constexpr const char* record_netpbm_comment = "velmora record ";
inline constexpr const char* record_fits_keyword = "VMRECORD";

// The most bytes a record may have.
inline constexpr size_t max_record_bytes = size_t{1} << 20;

enum class record_text_status {
    found,
    absent,       // a file of a format that holds none, or without one
    not_regular,  // a FIFO, a device, a directory: not read at all
    too_large,    // a record longer than max_record_bytes
    unreadable,   // cannot be opened or read, or damaged where the record would be (a
                  // chunk's checksum, a header that ends early)
};

// The record text of the map at `path`, read from its header alone. The
// file is opened without blocking and read only when it is a regular file;
// nothing but the header is read (a PNG's chunks up to the image data, a
// Netpbm header up to its maxval, a FITS header up to END). `text` is empty
// unless found.
record_text_status read_map_record_text(const char* path, std::string& text);
