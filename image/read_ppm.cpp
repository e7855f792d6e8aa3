// Binary PPM and PGM files at full precision, through the Netpbm header
// reader of the classic programs.
#include <cstdio>

#include "decoders.h"
#include "netpbm_to_store.h"

namespace
{

decode_result ppm_failure(ppm_status status)
{
    switch (status) {
        case ppm_status::ok:
            return decoded_ok();
        case ppm_status::not_netpbm:
            return {decode_failure::ppm_not_binary, ""};
        case ppm_status::invalid_header:
            return {decode_failure::ppm_invalid_header, ""};
        default:
            return {decode_failure::ppm_truncated, ""};
    }
}

}  // namespace

decode_result decode_ppm(std::FILE* f, decoded_image& out, const decode_request& request)
{
    ppm_header h;
    ppm_status status = read_ppm_header(f, h);
    uint64_t bytes_left = 0;
    const bool length_known = status == ppm_status::ok && ppm_bytes_left(f, bytes_left);
    if (status == ppm_status::ok) status = check_ppm_length(f, h);
    if (status != ppm_status::ok) return ppm_failure(status);
    // The length of a file was checked just now; a pipe's is told by what
    // arrives. Both are held to the size every format is.
    const uint64_t bytes_per_pixel = static_cast<uint64_t>(h.channels) * (h.maxval > 255 ? 2 : 1);
    const decode_result size =
        check_size(static_cast<uint64_t>(h.width), static_cast<uint64_t>(h.height), bytes_per_pixel,
                   unknown_length, 1);
    if (size.failure != decode_failure::none) return size;
    if (request.notice) request.notice(h.width, h.height);
    out.width = h.width;
    out.height = h.height;
    out.channels = h.channels;
    out.max = static_cast<uint64_t>(h.maxval);
    out.type = h.maxval > 255 ? sample_type::u16 : sample_type::u8;
    if (request.header_only) return decoded_ok();
    status = out.type == sample_type::u16 ? read_ppm_samples(f, h, length_known, out.u16)
                                          : read_ppm_samples(f, h, length_known, out.u8);
    return ppm_failure(status);
}
