// Stand-ins for the libjpeg functions the readers call (see codec_library.h).
#include <cstddef>
#include <cstdio>
// jpeglib.h wants size_t and FILE declared before it.
#include <jpeglib.h>

#include "codec_forward.h"

namespace
{
constexpr codec_library library = codec_library::jpeg;
}

VELMORA_FORWARD(library, void, jpeg_CreateDecompress,
                (j_decompress_ptr cinfo, int version, size_t structsize),
                (cinfo, version, structsize))
VELMORA_FORWARD(library, void, jpeg_destroy_decompress, (j_decompress_ptr cinfo), (cinfo))
VELMORA_FORWARD(library, boolean, jpeg_finish_decompress, (j_decompress_ptr cinfo), (cinfo))
VELMORA_FORWARD(library, int, jpeg_read_header, (j_decompress_ptr cinfo, boolean require_image),
                (cinfo, require_image))
VELMORA_FORWARD(library, JDIMENSION, jpeg_read_scanlines,
                (j_decompress_ptr cinfo, JSAMPARRAY scanlines, JDIMENSION max_lines),
                (cinfo, scanlines, max_lines))
VELMORA_FORWARD(library, boolean, jpeg_start_decompress, (j_decompress_ptr cinfo), (cinfo))
VELMORA_FORWARD(library, struct jpeg_error_mgr*, jpeg_std_error, (struct jpeg_error_mgr * err),
                (err))
VELMORA_FORWARD(library, void, jpeg_stdio_src, (j_decompress_ptr cinfo, FILE* infile),
                (cinfo, infile))
