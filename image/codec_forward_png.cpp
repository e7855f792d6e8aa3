// Stand-ins for the libpng functions the readers call (see codec_library.h).
#include <png.h>

#include "codec_forward.h"

namespace
{
constexpr codec_library library = codec_library::png;
}

VELMORA_FORWARD(library, png_infop, png_create_info_struct, (png_const_structrp png_ptr), (png_ptr))
VELMORA_FORWARD(library, png_structp, png_create_read_struct,
                (png_const_charp user_png_ver, png_voidp error_ptr, png_error_ptr error_fn,
                 png_error_ptr warn_fn),
                (user_png_ver, error_ptr, error_fn, warn_fn))
VELMORA_FORWARD(library, void, png_destroy_read_struct,
                (png_structpp png_ptr_ptr, png_infopp info_ptr_ptr, png_infopp end_info_ptr_ptr),
                (png_ptr_ptr, info_ptr_ptr, end_info_ptr_ptr))
VELMORA_FORWARD_NORETURN(library, png_error,
                         (png_const_structrp png_ptr, png_const_charp error_message),
                         (png_ptr, error_message))
VELMORA_FORWARD(library, png_byte, png_get_bit_depth,
                (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
VELMORA_FORWARD(library, png_byte, png_get_color_type,
                (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
VELMORA_FORWARD(library, png_voidp, png_get_error_ptr, (png_const_structrp png_ptr), (png_ptr))
VELMORA_FORWARD(library, png_uint_32, png_get_image_height,
                (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
VELMORA_FORWARD(library, png_uint_32, png_get_image_width,
                (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
VELMORA_FORWARD(library, png_byte, png_get_interlace_type,
                (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
VELMORA_FORWARD(library, png_voidp, png_get_io_ptr, (png_const_structrp png_ptr), (png_ptr))
VELMORA_FORWARD(library, size_t, png_get_rowbytes,
                (png_const_structrp png_ptr, png_const_inforp info_ptr), (png_ptr, info_ptr))
VELMORA_FORWARD(library, png_uint_32, png_get_valid,
                (png_const_structrp png_ptr, png_const_inforp info_ptr, png_uint_32 flag),
                (png_ptr, info_ptr, flag))
VELMORA_FORWARD(library, void, png_init_io, (png_structrp png_ptr, png_FILE_p fp), (png_ptr, fp))
VELMORA_FORWARD_NORETURN(library, png_longjmp, (png_const_structrp png_ptr, int val),
                         (png_ptr, val))
VELMORA_FORWARD(library, void, png_read_end, (png_structrp png_ptr, png_inforp info_ptr),
                (png_ptr, info_ptr))
VELMORA_FORWARD(library, void, png_read_image, (png_structrp png_ptr, png_bytepp image),
                (png_ptr, image))
VELMORA_FORWARD(library, void, png_read_info, (png_structrp png_ptr, png_inforp info_ptr),
                (png_ptr, info_ptr))
VELMORA_FORWARD(library, void, png_read_row,
                (png_structrp png_ptr, png_bytep row, png_bytep display_row),
                (png_ptr, row, display_row))
VELMORA_FORWARD(library, void, png_read_update_info, (png_structrp png_ptr, png_inforp info_ptr),
                (png_ptr, info_ptr))
VELMORA_FORWARD(library, void, png_set_add_alpha,
                (png_structrp png_ptr, png_uint_32 filler, int flags), (png_ptr, filler, flags))
VELMORA_FORWARD(library, void, png_set_expand, (png_structrp png_ptr), (png_ptr))
VELMORA_FORWARD(library, void, png_set_expand_16, (png_structrp png_ptr), (png_ptr))
VELMORA_FORWARD(library, void, png_set_expand_gray_1_2_4_to_8, (png_structrp png_ptr), (png_ptr))
VELMORA_FORWARD(library, void, png_set_gray_to_rgb, (png_structrp png_ptr), (png_ptr))
VELMORA_FORWARD(library, int, png_set_interlace_handling, (png_structrp png_ptr), (png_ptr))
VELMORA_FORWARD(library, jmp_buf*, png_set_longjmp_fn,
                (png_structrp png_ptr, png_longjmp_ptr longjmp_fn, size_t jmp_buf_size),
                (png_ptr, longjmp_fn, jmp_buf_size))
VELMORA_FORWARD(library, void, png_set_palette_to_rgb, (png_structrp png_ptr), (png_ptr))
VELMORA_FORWARD(library, void, png_set_read_fn,
                (png_structrp png_ptr, png_voidp io_ptr, png_rw_ptr read_data_fn),
                (png_ptr, io_ptr, read_data_fn))
VELMORA_FORWARD(library, void, png_set_strip_alpha, (png_structrp png_ptr), (png_ptr))
VELMORA_FORWARD(library, void, png_set_swap, (png_structrp png_ptr), (png_ptr))
VELMORA_FORWARD(library, void, png_set_tRNS_to_alpha, (png_structrp png_ptr), (png_ptr))
VELMORA_FORWARD(library, void, png_set_keep_unknown_chunks,
                (png_structrp png_ptr, int keep, png_const_bytep chunk_list, int num_chunks),
                (png_ptr, keep, chunk_list, num_chunks))
VELMORA_FORWARD(library, void, png_set_user_limits,
                (png_structrp png_ptr, png_uint_32 user_width_max, png_uint_32 user_height_max),
                (png_ptr, user_width_max, user_height_max))
