// What velmora_derotate writes: the derotated frame in the format its name
// says, its sidecar OUTFILE.json, and the lines (or the JSON object) on the
// standard output.
#pragma once

#include <string>
#include <vector>

#include "derotate_options.h"
#include "derotation.h"
#include "frame_inputs.h"

// The sidecar: the instant and its CM, B0, P, the reference, the rules of
// the combination, and each frame with its time, CM, disk, gains and share
// of the output's weight.
std::string derotation_json(const derotate_options& opt, const std::vector<frame_input>& inputs,
                            const derotation_instant& instant, const derotation_result& r,
                            const char* version);

// The lines printed on success: one a frame, then the instant and the file.
std::string derotation_text(const derotate_options& opt, const std::vector<frame_input>& inputs,
                            const derotation_instant& instant, const derotation_result& r);

// Writes OUTFILE and its sidecar, replaced together (image/replace_file.h:
// both complete and flushed before either is renamed). On failure false
// with the one-line message naming the file; every old file is left as it
// was and nothing new.
bool write_derotation(const derotate_options& opt, const derotation_instant& instant,
                      const derotation_result& r, const std::string& sidecar_text,
                      std::string& message);
