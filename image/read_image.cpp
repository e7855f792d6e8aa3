#include "read_image.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>
#include <system_error>

#include "codec_library.h"
#include "convert_samples.h"
#include "decoders.h"
#include "detect_format.h"
#include "netpbm_to_store.h"

namespace
{

std::string failure_line(const decode_result& r, const std::string& path)
{
    const std::string file = "Input image file " + path;
    switch (r.failure) {
        case decode_failure::none:
            return "";
        case decode_failure::unknown_format:
            return file + " is not an image Velmora reads (PPM, PGM, PNG, TIFF, FITS or JPEG).\n";
        case decode_failure::damaged:
            return file + " is damaged: " + r.reason + ".\n";
        case decode_failure::unsupported:
            return file + " has an unsupported layout: " + r.reason + ".\n";
        case decode_failure::ppm_not_binary:
            return file + " is not a binary PPM or PGM image.\n";
        case decode_failure::ppm_invalid_header:
            return file + " has an invalid header.\n";
        case decode_failure::ppm_truncated:
            return file + " is truncated.\n";
        case decode_failure::no_memory:
            return "Memory allocation failed.\n";
        case decode_failure::no_codec:
            return file + " can't be read: " + r.reason + ".\n";
        case decode_failure::not_seekable:
            return file +
                   " is not a regular file: only PPM and PGM images are read from a "
                   "pipe.\n";
    }
    return "";
}

std::string cannot_open(const std::string& path)
{
    return "Cannot open input image file " + path + ".\n";
}

struct file_closer {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// The file opened for reading, or nullptr for one that can't be (a folder
// counts as such).
file_ptr open_image(const char* path)
{
    std::error_code ec;
    return file_ptr(std::filesystem::is_directory(path, ec) ? nullptr : std::fopen(path, "rb"));
}

// Whether the open file can be opened again by name and read from its start,
// as the decoders of the other formats do: a regular file, not a pipe.
bool is_regular(std::FILE* f)
{
    struct stat st {
    };
    return fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode);
}

// The format from the file's first bytes. A Netpbm file is told from its
// first byte, which is put back: its reader goes on from the same stream,
// so that a pipe can be read too. Other formats reopen the file.
image_format format_of(std::FILE* f)
{
    unsigned char head[format_magic_bytes];
    const int first = std::getc(f);
    if (first == EOF) return image_format::unknown;
    head[0] = static_cast<unsigned char>(first);
    if (detect_format(head, 1) == image_format::netpbm) {
        std::ungetc(first, f);
        return image_format::netpbm;
    }
    const size_t n = 1 + std::fread(head + 1, 1, sizeof head - 1, f);
    return detect_format(head, n);
}

// Loads the codec library of a format other than Netpbm (on the first file
// of the format, for the rest of the run).
decode_result load_codec_of(image_format format)
{
    codec_library lib;
    switch (format) {
        case image_format::png:
            lib = codec_library::png;
            break;
        case image_format::tiff:
            lib = codec_library::tiff;
            break;
        case image_format::fits:
            lib = codec_library::fits;
            break;
        case image_format::jpeg:
            lib = codec_library::jpeg;
            break;
        default:
            return decoded_ok();
    }
    std::string why;
    switch (load_codec(lib, why)) {
        case codec_load::loaded:
            return decoded_ok();
        case codec_load::no_memory:
            return {decode_failure::no_memory, ""};
        case codec_load::failed:
            break;
    }
    return {decode_failure::no_codec, why};
}

// Decodes a file of a format other than Netpbm, which reopens it by name.
decode_result decode_by_name(image_format format, const char* path, decoded_image& out,
                             const decode_request& request)
{
    const decode_result loaded = load_codec_of(format);
    if (loaded.failure != decode_failure::none) return loaded;
    switch (format) {
        case image_format::netpbm:
            break;
        case image_format::png:
            return decode_png(path, out, request);
        case image_format::tiff:
            return decode_tiff(path, out, request);
        case image_format::fits:
            return decode_fits(path, out, request);
        case image_format::jpeg:
            return decode_jpeg(path, out, request);
        case image_format::unknown:
            break;
    }
    return {decode_failure::unknown_format, ""};
}

// Any format: Netpbm read on from the open stream, the others by name, which
// a pipe can't give twice. Memory that can't be had ends the decoding as a
// failure of its own.
decode_result decode_any(file_ptr f, const char* path, decoded_image& out,
                         const decode_request& request)
{
    try {
        const image_format format = format_of(f.get());
        if (format == image_format::netpbm) return decode_ppm(f.get(), out, request);
        if (format == image_format::unknown) return {decode_failure::unknown_format, ""};
        if (!is_regular(f.get())) return {decode_failure::not_seekable, ""};
        f.reset();
        return decode_by_name(format, path, out, request);
    } catch (const std::bad_alloc&) {
        out = decoded_image{};
        return {decode_failure::no_memory, ""};
    }
}

// The size every reader holds a file to, in the classic store's own terms:
// a store beyond it can't be had.
bool within_size_policy(const ppm_header& h)
{
    return static_cast<uint64_t>(h.width) * static_cast<uint64_t>(h.height) <= max_pixels;
}

// A Netpbm file into the 8-bit store, through the classic reader.
decode_result read_netpbm_rgb8(std::FILE* f, rgb_image& out, const size_notice& notice)
{
    ppm_header header;
    ppm_status status = read_ppm_header(f, header);
    if (status == ppm_status::ok) {
        if (notice) notice(header.width, header.height);
        status = check_ppm_length(f, header);
    }
    if (status == ppm_status::ok) {
        if (!within_size_policy(header)) return {decode_failure::no_memory, ""};
        out = make_rgb_image(header.width, header.height);
        if (!out) return {decode_failure::no_memory, ""};
        status = read_ppm_raster(f, header, out);
        if (status == ppm_status::ok && std::ferror(f)) status = ppm_status::truncated;
        if (status != ppm_status::ok) out = rgb_image();
    }
    switch (status) {
        case ppm_status::ok:
            break;
        case ppm_status::not_netpbm:
            return {decode_failure::ppm_not_binary, ""};
        case ppm_status::invalid_header:
            return {decode_failure::ppm_invalid_header, ""};
        case ppm_status::truncated:
            return {decode_failure::ppm_truncated, ""};
    }
    return decoded_ok();
}

// A file of a format other than Netpbm into the 8-bit store. Rows the
// decoder hands over go straight into the store; the rest is converted once
// decoded.
decode_result decode_rgb8(image_format format, const char* path, rgb_image& out,
                          const size_notice& notice)
{
    rgb8_writer writer;
    bool streamed = false;
    const row_sink sink{
        [&](const decoded_image& layout) {
            out = make_rgb_image(layout.width, layout.height);
            if (!out) return false;
            writer = make_rgb8_writer(layout, rgb_raster(out));
            streamed = true;
            return true;
        },
        [&](int y0, int rows, const void* samples) { write_rgb8_rows(writer, y0, rows, samples); },
        true};
    decode_request request;
    request.notice = notice;
    request.sink = &sink;
    decoded_image d;
    const decode_result r = decode_by_name(format, path, d, request);
    if (r.failure != decode_failure::none) {
        out = rgb_image();
        return r;
    }
    if (streamed) return r;
    out = make_rgb_image(d.width, d.height);
    if (!out) return {decode_failure::no_memory, ""};
    to_rgb8(d, rgb_raster(out));
    return r;
}

decode_result read_any_rgb8(file_ptr f, const char* path, rgb_image& out, const size_notice& notice)
{
    try {
        const image_format format = format_of(f.get());
        if (format == image_format::netpbm) return read_netpbm_rgb8(f.get(), out, notice);
        if (format == image_format::unknown) return {decode_failure::unknown_format, ""};
        if (!is_regular(f.get())) return {decode_failure::not_seekable, ""};
        f.reset();
        return decode_rgb8(format, path, out, notice);
    } catch (const std::bad_alloc&) {
        out = rgb_image();
        return {decode_failure::no_memory, ""};
    }
}

}  // namespace

bool decode_image(const char* path, decoded_image& out, const decode_request& request,
                  std::string& error)
{
    file_ptr f = open_image(path);
    if (!f) {
        error = cannot_open(path);
        return false;
    }
    const decode_result r = decode_any(std::move(f), path, out, request);
    if (r.failure != decode_failure::none) {
        error = failure_line(r, path);
        return false;
    }
    return true;
}

bool read_frame(const char* path, frame& out, std::string& error, const size_notice& notice)
{
    decode_request request;
    request.notice = notice;
    decoded_image d;
    if (!decode_image(path, d, request, error)) return false;
    try {
        to_frame(d, out);
    } catch (const std::bad_alloc&) {
        out = frame{};
        error = "Memory allocation failed.\n";
        return false;
    }
    return true;
}

bool read_rgb8(const char* path, rgb_image& out, std::string& error, const size_notice& notice)
{
    file_ptr f = open_image(path);
    if (!f) {
        error = cannot_open(path);
        return false;
    }
    const decode_result r = read_any_rgb8(std::move(f), path, out, notice);
    if (r.failure != decode_failure::none) {
        error = failure_line(r, path);
        return false;
    }
    return true;
}
