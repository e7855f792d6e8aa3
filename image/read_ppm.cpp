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

// Reads the raster's samples, most significant byte first when two, a
// sample above maxval counting as maxval.
template <typename T>
bool read_samples(std::FILE* f, size_t count, unsigned maxval, size_t bytes, raster_vector<T>& out)
{
    out.resize(count);
    std::vector<unsigned char> chunk(size_t{1} << 16);
    const size_t per_chunk = chunk.size() / bytes;
    for (size_t done = 0; done < count;) {
        const size_t n = count - done < per_chunk ? count - done : per_chunk;
        if (std::fread(chunk.data(), bytes, n, f) != n) return false;
        for (size_t i = 0; i < n; i++) {
            const unsigned char* in = chunk.data() + i * bytes;
            const unsigned v = bytes == 2 ? (in[0] << 8 | in[1]) : in[0];
            out[done + i] = static_cast<T>(v < maxval ? v : maxval);
        }
        done += n;
    }
    return true;
}

}  // namespace

decode_result decode_ppm(std::FILE* f, decoded_image& out, const size_notice& notice)
{
    ppm_header h;
    ppm_status status = read_ppm_header(f, h);
    if (status == ppm_status::ok) {
        if (notice) notice(h.width, h.height);
        status = check_ppm_length(f, h);
    }
    if (status != ppm_status::ok) return ppm_failure(status);
    out.width = h.width;
    out.height = h.height;
    out.channels = h.channels;
    out.max = static_cast<uint64_t>(h.maxval);
    const size_t count = static_cast<size_t>(h.width) * static_cast<size_t>(h.height) *
                         static_cast<size_t>(h.channels);
    const unsigned maxval = static_cast<unsigned>(h.maxval);
    bool ok;
    if (h.maxval > 255) {
        out.type = sample_type::u16;
        ok = read_samples(f, count, maxval, 2, out.u16);
    } else {
        out.type = sample_type::u8;
        ok = read_samples(f, count, maxval, 1, out.u8);
    }
    ok = ok && !std::ferror(f);
    return ok ? decoded_ok() : decode_result{decode_failure::ppm_truncated, ""};
}
