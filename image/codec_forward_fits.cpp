// Stand-ins for the cfitsio functions the readers and the FITS writer call
// (see codec_library.h).
#include <fitsio.h>

#include "codec_forward.h"

namespace
{
constexpr codec_library library = codec_library::fits;
}

VELMORA_FORWARD(library, int, ffclos, (fitsfile * fptr, int* status), (fptr, status))
VELMORA_FORWARD(library, void, ffcmsg, (void), ())
VELMORA_FORWARD(library, int, ffdkopn,
                (fitsfile * *fptr, const char* filename, int iomode, int* status),
                (fptr, filename, iomode, status))
VELMORA_FORWARD(library, void, ffgerr, (int status, char* errtext), (status, errtext))
VELMORA_FORWARD(library, int, ffghadll,
                (fitsfile * fptr, LONGLONG* headstart, LONGLONG* datastart, LONGLONG* dataend,
                 int* status),
                (fptr, headstart, datastart, dataend, status))
VELMORA_FORWARD(library, int, ffgiprll,
                (fitsfile * fptr, int maxaxis, int* imgtype, int* naxis, LONGLONG* naxes,
                 int* status),
                (fptr, maxaxis, imgtype, naxis, naxes, status))
VELMORA_FORWARD(library, int, ffgkyd,
                (fitsfile * fptr, const char* keyname, double* value, char* comm, int* status),
                (fptr, keyname, value, comm, status))
VELMORA_FORWARD(library, int, ffgkys,
                (fitsfile * fptr, const char* keyname, char* value, char* comm, int* status),
                (fptr, keyname, value, comm, status))
VELMORA_FORWARD(library, int, ffgpxvll,
                (fitsfile * fptr, int datatype, LONGLONG* firstpix, LONGLONG nelem, void* nulval,
                 void* array, int* anynul, int* status),
                (fptr, datatype, firstpix, nelem, nulval, array, anynul, status))
VELMORA_FORWARD(library, int, ffmahd, (fitsfile * fptr, int hdunum, int* exttype, int* status),
                (fptr, hdunum, exttype, status))
VELMORA_FORWARD(library, int, fits_is_compressed_image, (fitsfile * fptr, int* status),
                (fptr, status))
VELMORA_FORWARD(library, int, ffcrim,
                (fitsfile * fptr, int bitpix, int naxis, long* naxes, int* status),
                (fptr, bitpix, naxis, naxes, status))
VELMORA_FORWARD(library, int, ffimem,
                (fitsfile * *fptr, void** buffptr, size_t* buffsize, size_t deltasize,
                 void* (*mem_realloc)(void* p, size_t newsize), int* status),
                (fptr, buffptr, buffsize, deltasize, mem_realloc, status))
VELMORA_FORWARD(library, int, ffpkls,
                (fitsfile * fptr, const char* keyname, const char* value, const char* comm,
                 int* status),
                (fptr, keyname, value, comm, status))
VELMORA_FORWARD(library, int, ffpkyd,
                (fitsfile * fptr, const char* keyname, double value, int decim, const char* comm,
                 int* status),
                (fptr, keyname, value, decim, comm, status))
VELMORA_FORWARD(library, int, ffpkyj,
                (fitsfile * fptr, const char* keyname, LONGLONG value, const char* comm,
                 int* status),
                (fptr, keyname, value, comm, status))
VELMORA_FORWARD(library, int, ffpkyl,
                (fitsfile * fptr, const char* keyname, int value, const char* comm, int* status),
                (fptr, keyname, value, comm, status))
VELMORA_FORWARD(library, int, ffpkys,
                (fitsfile * fptr, const char* keyname, const char* value, const char* comm,
                 int* status),
                (fptr, keyname, value, comm, status))
VELMORA_FORWARD(library, int, ffppxll,
                (fitsfile * fptr, int datatype, LONGLONG* firstpix, LONGLONG nelem, void* array,
                 int* status),
                (fptr, datatype, firstpix, nelem, array, status))
