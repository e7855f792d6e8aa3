// velmora_derotate: frames of a planet taken minutes apart (or the colour
// channels of a monochrome camera), each turned to one instant and
// combined into one frame.
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "derotate_options.h"
#include "derotate_output.h"
#include "derotation.h"
#include "frame_inputs.h"
#include "json_text.h"
#include "replace_file.h"
#include "resolve_observation.h"
#include "resource_guard.h"

namespace
{

using clock_type = std::chrono::steady_clock;

struct run_context {
    derotate_options opt;
    clock_type::time_point start;
};

double seconds_since(clock_type::time_point start)
{
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

int fail(const run_context& ctx, const std::string& message)
{
    std::fputs(message.c_str(), stderr);
    if (ctx.opt.json) {
        std::string line = message;
        while (!line.empty() && line.back() == '\n') line.pop_back();
        const json_members m = {{"status", json_string("failed")},
                                {"error", json_string(line)},
                                {"output", json_string(ctx.opt.outfile)},
                                {"seconds", json_number(seconds_since(ctx.start))}};
        std::printf("%s\n", json_object(m).c_str());
    }
    return 1;
}

// OUTFILE and its sidecar must be none of the frames.
bool outputs_apart(const derotate_options& opt, const std::vector<frame_input>& frames,
                   std::string& message)
{
    const std::string sidecar = opt.outfile + ".json";
    for (const frame_input& f : frames)
        for (const std::string* out : {&opt.outfile, &sidecar})
            if (*out == f.path || same_file(out->c_str(), f.path.c_str())) {
                message = "Output file " + *out + " is the frame " + f.path + ".\n";
                return false;
            }
    return true;
}

int run(run_context& ctx)
{
    const derotate_options& opt = ctx.opt;
    std::string message;
    if (!check_observation_request(opt.frame.request, message)) return fail(ctx, message);
    // The names first: an OUTFILE that is a frame is refused before
    // anything is read.
    for (const std::string& a : opt.frames) {
        frame_input f;
        split_frame_argument(a, f.path, f.time_text);
        if (!outputs_apart(opt, {f}, message)) return fail(ctx, message);
    }
    std::vector<frame_input> inputs;
    if (!read_frame_inputs(opt.frames, inputs, message)) return fail(ctx, message);
    derotation_instant instant;
    if (!choose_instant(opt, inputs, instant, message)) return fail(ctx, message);
    const size_t reference = reference_frame(opt, inputs);

    derotation_result result;
    if (!derotate(opt, inputs, instant, reference, result, message)) return fail(ctx, message);
    const std::string json = derotation_json(opt, inputs, instant, result, VELMORA_VERSION);
    if (!write_derotation(opt, instant, result, json + "\n", message)) return fail(ctx, message);
    if (opt.json) {
        char tail[64];
        std::snprintf(tail, sizeof tail, ", \"status\": \"ok\", \"seconds\": %.3f}",
                      seconds_since(ctx.start));
        std::printf("%s%s\n", json.substr(0, json.size() - 1).c_str(), tail);
    } else {
        std::fputs(derotation_text(opt, inputs, instant, result).c_str(), stdout);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
#ifdef __GLIBC__
    // Planes of a megabyte and more go back to the system when freed.
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    run_context ctx;
    ctx.start = clock_type::now();
    const char* argv0 = argc > 0 ? argv[0] : "velmora_derotate";
    return run_within_resources(
        [&] {
            std::string message;
            switch (parse_derotate_options(argc, argv, ctx.opt, message)) {
                case derotate_parse::help:
                    std::fputs(derotate_usage_text(argv0).c_str(), stdout);
                    return 0;
                case derotate_parse::usage:
                    std::fputs(derotate_usage_text(argv0).c_str(), stderr);
                    return 1;
                case derotate_parse::refused:
                    return fail(ctx, message);
                case derotate_parse::run:
                    break;
            }
            return run(ctx);
        },
        [&] { return fail(ctx, memory_failed_line); });
}
