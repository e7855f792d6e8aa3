// JPEG files through libjpeg(-turbo): grey and colour, decoded to 8-bit
// grey or RGB.
// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <cstddef>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>
// clang-format on
#include <sys/stat.h>

#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <new>
#include <string>

#include "decoders.h"

namespace
{

// A long run of empty blocks codes in a few bits: a generous bound on what
// a JPEG stream can expand to.
constexpr uint64_t jpeg_expansion = 65536;

// Reached from libjpeg's callbacks through the decompressor's client_data.
struct jpeg_context {
    jpeg_error_mgr manager;
    std::jmp_buf escape;
    bool end_of_file = false;
    bool out_of_memory = false;
    std::string message;
};

[[noreturn]] void on_jpeg_error(j_common_ptr info)
{
    auto* c = static_cast<jpeg_context*>(info->client_data);
    char text[JMSG_LENGTH_MAX] = "";
    info->err->format_message(info, text);
    c->message = text;
    c->out_of_memory = info->err->msg_code == JERR_OUT_OF_MEMORY;
    std::longjmp(c->escape, 1);
}

// Warnings are kept quiet; the one that matters is data ending early, which
// libjpeg would otherwise paint over in grey.
void on_jpeg_message(j_common_ptr info, int level)
{
    auto* c = static_cast<jpeg_context*>(info->client_data);
    if (level < 0 && info->err->msg_code == JWRN_JPEG_EOF) c->end_of_file = true;
}

void drop_output(j_common_ptr) {}

decode_result jpeg_failure(const jpeg_context& c)
{
    if (c.out_of_memory) return {decode_failure::no_memory, ""};
    return c.end_of_file ? damaged("truncated") : damaged(c.message);
}

uint64_t file_size(std::FILE* f)
{
    struct stat st {
    };
    return fstat(fileno(f), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The libjpeg steps, each of which may leave by longjmp: then it returns
// false, with libjpeg's message in `c`. They hold nothing that needs freeing.
bool read_jpeg_header(jpeg_decompress_struct& info, jpeg_context& c, std::FILE* f)
{
    if (setjmp(c.escape)) return false;
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    return true;
}

// Decodes every row into `samples`, stopping at data that ends early.
bool read_jpeg_rows(jpeg_decompress_struct& info, jpeg_context& c, JSAMPLE* samples,
                    size_t row_samples)
{
    if (setjmp(c.escape)) return false;
    jpeg_start_decompress(&info);
    while (info.output_scanline < info.output_height && !c.end_of_file) {
        JSAMPROW row = samples + info.output_scanline * row_samples;
        jpeg_read_scanlines(&info, &row, 1);
    }
    if (!c.end_of_file) jpeg_finish_decompress(&info);
    return true;
}

decode_result read_jpeg_image(jpeg_decompress_struct& info, jpeg_context& c, std::FILE* f,
                              decoded_image& out, const decode_request& request)
{
    if (!read_jpeg_header(info, c, f)) return jpeg_failure(c);
    const int channels = info.num_components;
    if (channels != 1 && channels != 3)
        return unsupported(std::to_string(channels) + " colour components");
    info.out_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    const decode_result size =
        check_size(info.image_width, info.image_height, static_cast<uint64_t>(channels),
                   file_size(f), jpeg_expansion);
    if (size.failure != decode_failure::none) return size;
    if (request.notice)
        request.notice(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    out.width = static_cast<int>(info.image_width);
    out.height = static_cast<int>(info.image_height);
    out.channels = channels;
    out.type = sample_type::u8;
    out.max = 255;
    if (request.header_only) return decoded_ok();
    const size_t row_samples = static_cast<size_t>(out.width) * channels;
    out.u8.resize(row_samples * out.height);
    if (!read_jpeg_rows(info, c, out.u8.data(), row_samples)) return jpeg_failure(c);
    return c.end_of_file ? damaged("truncated") : decoded_ok();
}

}  // namespace

decode_result decode_jpeg(const char* path, decoded_image& out, const decode_request& request)
{
    std::FILE* f = std::fopen(path, "rb");
    if (f == nullptr) return damaged("cannot be read");
    jpeg_decompress_struct info{};
    jpeg_context c{};
    info.err = jpeg_std_error(&c.manager);
    info.client_data = &c;
    c.manager.error_exit = on_jpeg_error;
    c.manager.emit_message = on_jpeg_message;
    c.manager.output_message = drop_output;
    decode_result result{decode_failure::no_memory, ""};
    try {
        result = read_jpeg_image(info, c, f, out, request);
    } catch (const std::bad_alloc&) {
        out = decoded_image{};
    }
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return result;
}
