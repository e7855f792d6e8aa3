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
    std::string message;
};

[[noreturn]] void on_jpeg_error(j_common_ptr info)
{
    auto* c = static_cast<jpeg_context*>(info->client_data);
    char text[JMSG_LENGTH_MAX] = "";
    info->err->format_message(info, text);
    c->message = text;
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

uint64_t file_size(std::FILE* f)
{
    struct stat st {
    };
    return fstat(fileno(f), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0;
}

// The steps libjpeg may leave by longjmp. Kept out of line, so that the
// frame that calls setjmp below holds no object a longjmp could leave
// half-updated.
[[gnu::noinline]] void read_jpeg_steps(jpeg_decompress_struct& info, jpeg_context& c, std::FILE* f,
                                       decoded_image& out, const size_notice& notice,
                                       decode_result& result)
{
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, f);
    jpeg_read_header(&info, TRUE);
    if (info.num_components != 1 && info.num_components != 3) {
        result = unsupported(std::to_string(info.num_components) + " colour components");
        return;
    }
    const int channels = info.num_components;
    info.out_color_space = channels == 1 ? JCS_GRAYSCALE : JCS_RGB;
    result = check_size(info.image_width, info.image_height, static_cast<uint64_t>(channels),
                        file_size(f), jpeg_expansion);
    if (result.failure != decode_failure::none) return;
    if (notice) notice(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.channels = channels;
    out.type = sample_type::u8;
    out.max = 255;
    const size_t row_samples = static_cast<size_t>(out.width) * channels;
    out.u8.resize(row_samples * out.height);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.u8.data() + info.output_scanline * row_samples;
        jpeg_read_scanlines(&info, &row, 1);
        if (c.end_of_file) {
            result = damaged("truncated");
            return;
        }
    }
    jpeg_finish_decompress(&info);
    result = c.end_of_file ? damaged("truncated") : decoded_ok();
}

// The steps above; false when libjpeg gave up by longjmp.
bool read_jpeg_image(jpeg_decompress_struct& info, jpeg_context& c, std::FILE* f,
                     decoded_image& out, const size_notice& notice, decode_result& result)
{
    if (setjmp(c.escape)) return false;
    read_jpeg_steps(info, c, f, out, notice, result);
    return true;
}

}  // namespace

decode_result decode_jpeg(const char* path, decoded_image& out, const size_notice& notice)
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
    decode_result result;
    if (!read_jpeg_image(info, c, f, out, notice, result))
        result = c.end_of_file ? damaged("truncated") : damaged(c.message);
    jpeg_destroy_decompress(&info);
    std::fclose(f);
    return result;
}
