// A map and its record: the record inside the map file itself (a PNG text
// chunk, a comment in a PPM header, a FITS keyword: image/map_record_text.h)
// and the same text in the sidecar MAP.json beside it, both with the run id.
// Written together, read back together.
//
// The run id is a hash of the record and of the map's samples: a run that
// writes the same map (the same frame, options and program) gives the same
// id and the same bytes, any other run another id. A sidecar whose id is not
// its map's belongs to another run (a kill between the two renames, two runs
// on one map): it is stale, and every reader takes the map's own record.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "fits_write.h"
#include "json_text.h"
#include "map_metadata.h"
#include "read_map_image.h"
#include "replace_file.h"

// The map's pixels as the writers take them: `channels` interleaved samples
// a pixel (4 RGBA, 3 RGB, 1 grey), rows top-down, on 0...255 at depth 8 or
// 0...65535 at depth 16; as 16-bit values, or (depth 8) as bytes. The same
// samples give the same files and run id either way.
struct map_pixels {
    int width = 0, height = 0, depth = 8;
    int channels = 4;
    const uint16_t* samples = nullptr;
    const uint8_t* bytes = nullptr;  // instead of samples
};

enum class map_file_format {
    png,  // the channels as given (alpha: no data where 0)
    ppm,  // 8 or 16-bit P6 of the colour (alpha left out: no data is black)
};

// The format a map's name asks for (.png, .ppm, any case); nullopt for any other.
std::optional<map_file_format> map_format_of(const std::string& path);

// The id of a record (its JSON text without the id) and the map's samples:
// 16 hexadecimal digits, the same on any number of threads.
std::string run_id_of(const std::string& record_text, const map_pixels& pixels, int threads);

// Writes the map at `path` and its sidecar `path`.json together (replace_files:
// both complete and flushed before either is renamed, the map first). The
// record's members (metadata_members and the program's own) get "run_id"
// appended, here in `record` too; the JSON text of them all goes into the map
// and, the same text and a line end, into the sidecar. `extra` files (a
// mosaic's source plane) join the replacement after the two. A record that
// says more in the sidecar than in the map (the mosaic's file names and
// order of the command line) gives the sidecar's members as
// `sidecar_record`; they get the same run id. False with the one-line
// message naming the file that failed; every old file is then as it was and
// no temporary is left.
bool write_map_files(const std::string& path, map_file_format format, const map_pixels& pixels,
                     json_members& record, int threads, std::string& message,
                     std::span<const file_output> extra = {},
                     json_members* sidecar_record = nullptr);

// A map filled while it is written: fill(handed) fills the samples `pixels`
// points at, calls handed(first, end) (from any one thread at a time) with
// each run of rows once final, in order from the top, and returns whether
// the map is to be written at all (false: a map without data). A PPM map's
// rows go to its file as they are handed, its header first with a stand-in
// for the run id, which is written in once the last row is there; a PNG map
// (or a PPM that goes to a pipe) is written once filled. Otherwise as
// write_map_files; when fill returns false: false with `message` empty, and
// no file written, no temporary left.
using map_rows_handed = std::function<void(int first, int end)>;
using map_fill = std::function<bool(const map_rows_handed& handed)>;
bool write_map_files_as_filled(const std::string& path, map_file_format format,
                               const map_pixels& pixels, const map_fill& fill, json_members& record,
                               int threads, std::string& message);

// The keyword that carries a record in a FITS output's header (the text in
// printable ASCII: characters beyond it as JSON \u escapes).
fits_keyword record_fits_keyword_of(const std::string& record_text);

// What the record of a map says, and where it came from.
struct map_record {
    map_metadata meta;           // its run_id empty when the record has none
    bool embedded = false;       // the map's own record (else the sidecar's)
    bool sidecar_found = false;  // MAP.json is there
    // The sidecar holds the map's own record: found, read, and of the same
    // run id (false when the map has no record of its own to compare with).
    bool sidecar_agrees = false;
    // Why it does not, as it follows the sidecar's name ("" when it does):
    // " is another run's (run id X, the map's is Y)", " is not valid JSON: ...".
    std::string sidecar_problem;
};

enum class record_read { found, none, failed };

// The record of the map at `path`, whose header gave `info`: its own when it
// carries one, else its sidecar's (a map made before maps carried their
// record, or one given a sidecar by hand). The record used must fit the map:
// its width and height when it gives them, and the size its layout, scale
// and latitude limit make. `none` when neither the map nor a sidecar
// holds one; `failed` with the one-line message (ending in "\n") naming the
// file: a record that does not read or does not fit, a sidecar that can't
// be read when the map has no record of its own.
record_read read_map_record(const std::string& path, const map_image_info& info, map_record& out,
                            std::string& message);

// Whether a record fits a map of width x height; false with `why` as it
// follows the record's source in a message (": gpp 0.5 makes a map of 720 x
// 360, not 600 x 300").
bool record_fits_map(const map_metadata& m, int width, int height, std::string& why);
