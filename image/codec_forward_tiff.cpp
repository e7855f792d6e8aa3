// Stand-ins for the libtiff functions the readers call (see codec_library.h).
#include <tiffio.h>

#include <cstdarg>

#include "codec_forward.h"

namespace
{
constexpr codec_library library = codec_library::tiff;
}

VELMORA_FORWARD(library, void, TIFFClose, (TIFF * tif), (tif))
VELMORA_FORWARD(library, uint32_t, TIFFComputeTile,
                (TIFF * tif, uint32_t x, uint32_t y, uint32_t z, uint16_t s), (tif, x, y, z, s))
VELMORA_FORWARD(library, int, TIFFIsTiled, (TIFF * tif), (tif))
VELMORA_FORWARD(library, TIFF*, TIFFOpenExt,
                (const char* name, const char* mode, TIFFOpenOptions* opts), (name, mode, opts))
VELMORA_FORWARD(library, TIFFOpenOptions*, TIFFOpenOptionsAlloc, (void), ())
VELMORA_FORWARD(library, void, TIFFOpenOptionsFree, (TIFFOpenOptions * opts), (opts))
VELMORA_FORWARD(library, void, TIFFOpenOptionsSetErrorHandlerExtR,
                (TIFFOpenOptions * opts, TIFFErrorHandlerExtR handler, void* data),
                (opts, handler, data))
VELMORA_FORWARD(library, void, TIFFOpenOptionsSetMaxSingleMemAlloc,
                (TIFFOpenOptions * opts, tmsize_t max_single_mem_alloc),
                (opts, max_single_mem_alloc))
VELMORA_FORWARD(library, void, TIFFOpenOptionsSetWarningHandlerExtR,
                (TIFFOpenOptions * opts, TIFFErrorHandlerExtR handler, void* data),
                (opts, handler, data))
VELMORA_FORWARD(library, tmsize_t, TIFFReadEncodedStrip,
                (TIFF * tif, uint32_t strip, void* buf, tmsize_t size), (tif, strip, buf, size))
VELMORA_FORWARD(library, tmsize_t, TIFFReadEncodedTile,
                (TIFF * tif, uint32_t tile, void* buf, tmsize_t size), (tif, tile, buf, size))
VELMORA_FORWARD(library, TIFFErrorHandler, TIFFSetErrorHandler, (TIFFErrorHandler handler),
                (handler))
VELMORA_FORWARD(library, TIFFErrorHandler, TIFFSetWarningHandler, (TIFFErrorHandler handler),
                (handler))
VELMORA_FORWARD(library, tmsize_t, TIFFTileSize, (TIFF * tif), (tif))
VELMORA_FORWARD(library, int, TIFFVGetField, (TIFF * tif, uint32_t tag, va_list ap), (tif, tag, ap))
VELMORA_FORWARD(library, int, TIFFVGetFieldDefaulted, (TIFF * tif, uint32_t tag, va_list ap),
                (tif, tag, ap))
VELMORA_FORWARD(library, int, TIFFVSetField, (TIFF * tif, uint32_t tag, va_list ap), (tif, tag, ap))

// The functions of a variable argument list go on to their va_list forms.
extern "C" int TIFFGetField(TIFF* tif, uint32_t tag, ...)
{
    va_list ap;
    va_start(ap, tag);
    const int r = TIFFVGetField(tif, tag, ap);
    va_end(ap);
    return r;
}

extern "C" int TIFFGetFieldDefaulted(TIFF* tif, uint32_t tag, ...)
{
    va_list ap;
    va_start(ap, tag);
    const int r = TIFFVGetFieldDefaulted(tif, tag, ap);
    va_end(ap);
    return r;
}

extern "C" int TIFFSetField(TIFF* tif, uint32_t tag, ...)
{
    va_list ap;
    va_start(ap, tag);
    const int r = TIFFVSetField(tif, tag, ap);
    va_end(ap);
    return r;
}
