#include "derotation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "balance.h"
#include "blend.h"
#include "frame_layer.h"
#include "parallel_rows.h"
#include "resolve_observation.h"
#include "weights.h"

namespace
{

// Blocks darker than this share of full scale in either frame are left
// out of the balance, as the mosaic leaves them out.
constexpr double balance_min_level = 0.02 * 65535;

// The luminance of one pixel of a frame (or layer) that --rgb makes one
// channel of: a grey frame's value, else the Rec. 709 weights.
double luminance(const uint16_t* px, bool grey)
{
    if (grey) return px[0];
    return 0.2126 * px[0] + 0.7152 * px[1] + 0.0722 * px[2];
}

uint16_t rounded(double v)
{
    const double r = std::floor(v + 0.5);
    return static_cast<uint16_t>(r < 0 ? 0 : r > 65535 ? 65535 : r);
}

// What one pass over the frames keeps.
struct pass_state {
    bool combine = false;  // false: the balance's pass, summarising the layers
    bool ready = false;    // the output is set up (its reference has come)
    output_disk out;
    raster_vector<uint8_t> open;
    carried_layer layer;
    weight_scratch scratch;
    blend_planes planes;
    std::vector<block_summary> summaries;
};

struct derotation_run {
    const derotate_options& opt;
    const std::vector<frame_input>& inputs;
    derotation_result& result;
    observation instant_view;
    bool reference_fixed = false;  // --reference (or --rgb's green): no other takes its place
    bool first_pass = true;
    int threads = 1;
    weight_rules rules;
};

// The output from the reference frame: its size, its disk at the instant,
// and (when combining) its pixels wherever no frame fills the output.
void set_up_output(derotation_run& run, pass_state& st, size_t place, const prepared_frame& ref)
{
    derotation_result& r = run.result;
    r.reference = place;
    r.width = ref.pixels.width;
    r.height = ref.pixels.height;
    st.out.width = r.width;
    st.out.height = r.height;
    const frame_disk& disk = ref.fit.disk.disk;
    st.out.nav =
        make_navigation(disk, run.instant_view, derotation_body(run.opt, run.instant_view, disk));
    open_surface_mask(st.out, st.open, run.threads);
    r.open = 0;
    for (const uint8_t v : st.open) r.open += v;
    st.ready = true;
    if (!st.combine) return;
    start_blend(st.planes, r.width, r.height, blend_mode::mean, false);
    const std::array<double, 3>& g = r.frames[place].gain;
    const bool grey = run.inputs[place].grey;
    parallel_rows(r.height, default_band_rows, run.threads, [&](int first, int end) {
        for (size_t k = first * static_cast<size_t>(r.width);
             k < end * static_cast<size_t>(r.width); k++) {
            const uint16_t* px = &ref.pixels.rgb[3 * k];
            uint16_t* m = &st.planes.mean[3 * k];
            if (run.opt.rgb) {
                m[0] = m[1] = m[2] = rounded(luminance(px, grey));
            } else {
                for (int c = 0; c < 3; c++) m[c] = rounded(g[c] * px[c]);
            }
        }
    });
}

// --rgb: the frame's luminance becomes channel `channel` wherever it has
// weight.
void place_channel(pass_state& st, const row_weights_fn& weigh, int channel, bool grey, int threads)
{
    const size_t w = static_cast<size_t>(st.planes.width);
    parallel_rows(st.planes.height, default_band_rows, threads, [&](int first, int end) {
        std::vector<float> weight(w);
        for (int i = first; i < end; i++) {
            weigh(i, weight.data());
            for (size_t j = 0; j < w; j++) {
                if (!(weight[j] > 0)) continue;
                const size_t k = i * w + j;
                st.planes.mean[3 * k + channel] =
                    rounded(luminance(&st.layer.pixels.rgb16[3 * k], grey));
                st.planes.weight_sum[k] += weight[j];
            }
        }
    });
}

// One frame of a pass. False with the message when the run must stop.
bool take_frame(derotation_run& run, pass_state& st, size_t place, prepared_frame& f,
                const release_pixels& release, std::string& message)
{
    derotation_result& r = run.result;
    frame_outcome& o = r.frames[place];
    const frame_input& in = run.inputs[place];
    if (!f.unusable.empty()) {
        const bool needed = !st.ready && run.reference_fixed;
        if (!run.opt.skip_bad || needed) {
            message = f.unusable;
            if (needed && run.opt.skip_bad)
                message = message.substr(0, message.find_last_not_of("\n.") + 1) + " (frame " +
                          std::to_string(in.index) + " is the reference).\n";
            return false;
        }
        std::string why = f.unusable;
        while (!why.empty() && why.back() == '\n') why.pop_back();
        std::fprintf(stderr, "Warning: frame %s left out: %s\n", in.path.c_str(), why.c_str());
        o.skipped = why;
        return true;
    }
    if (run.first_pass) {
        o.view = f.view;
        o.fit = f.fit;
        for (const std::string& w : f.fit.disk.warnings) std::fprintf(stderr, "%s\n", w.c_str());
    }
    if (!st.ready) set_up_output(run, st, place, f);

    const frame_source src{f.pixels, f.nav, f.fit.law};
    carry_frame(st.out, st.open.data(), src, st.layer, run.threads);
    release();  // the layer holds what the rest needs of the frame
    const layer_geometry geometry = carried_cosines(st.layer);
    prepare_weights(geometry, st.layer.pixels.data.data(), run.rules, st.scratch);
    const row_weights_fn weigh = layer_weigher(geometry, run.rules, st.scratch);
    if (!st.combine) {
        summarize_blocks(st.layer.pixels, weigh, st.summaries[place], run.threads);
        return true;
    }
    // The weights row by row as the combination takes them, their sums kept
    // a row each and added in order: the same total for any thread count.
    std::vector<double> row_sum(static_cast<size_t>(r.height), 0.0);
    const row_weights_fn counted = [&](int row, float* w) {
        weigh(row, w);
        double s = 0;
        for (int j = 0; j < r.width; j++) s += w[j];
        row_sum[row] = s;
    };
    if (run.opt.rgb) {
        place_channel(st, counted, in.index - 1, in.grey, run.threads);
    } else {
        add_map(st.planes, st.layer.pixels, counted, o.gain.data(), in.index, run.threads);
    }
    o.weight = 0;
    for (const double s : row_sum) o.weight += s;
    o.used = true;
    return true;
}

bool run_pass(derotation_run& run, pass_state& st, const std::vector<size_t>& order,
              std::string& message)
{
    std::vector<std::optional<frame_fit>> known(run.inputs.size());
    if (!run.first_pass)
        for (size_t k = 0; k < run.inputs.size(); k++) known[k] = run.result.frames[k].fit;
    return stream_frames(
        run.opt, run.inputs, known, order,
        [&](size_t place, prepared_frame& f, const release_pixels& release) {
            return take_frame(run, st, place, f, release, message);
        },
        message);
}

}  // namespace

bool derotate(const derotate_options& opt, const std::vector<frame_input>& inputs,
              const derotation_instant& instant, size_t reference, derotation_result& out,
              std::string& message)
{
    out = derotation_result{};
    out.frames.assign(inputs.size(), frame_outcome{});
    derotation_run run{opt, inputs, out, {}, opt.reference.has_value() || opt.rgb, true, 1, {}};
    run.threads = thread_count(opt.rules.threads);
    run.rules = opt.rules;
    run.rules.threads = run.threads;
    observation_request r = opt.frame.request;
    r.time = instant.time_utc;
    if (!resolve_observation(r, frame_clock{}, run.instant_view, message)) return false;
    out.view = run.instant_view;

    // The reference first; after it the frames in the order given, or, when
    // the reference is the frame nearest the instant, by their distance
    // from it, so that a reference left out by --skip-bad gives its place
    // to the next nearest.
    std::vector<size_t> order;
    order.push_back(reference);
    for (size_t k = 0; k < inputs.size(); k++)
        if (k != reference) order.push_back(k);
    if (!run.reference_fixed)
        std::stable_sort(order.begin() + 1, order.end(), [&](size_t a, size_t b) {
            return distance_from_instant(inputs[a]) < distance_from_instant(inputs[b]);
        });

    if (opt.balance) {
        pass_state st;
        st.summaries.resize(inputs.size());
        if (!run_pass(run, st, order, message)) return false;
        // The gains fitted over the frames that were used, in the order of
        // combination.
        std::vector<block_summary> used;
        std::vector<size_t> places;
        for (size_t k : order)
            if (out.frames[k].skipped.empty()) {
                used.push_back(std::move(st.summaries[k]));
                places.push_back(k);
            }
        const balance_fit fit = fit_gains(used, balance_min_level);
        for (size_t i = 0; i < places.size(); i++)
            for (int c = 0; c < 3; c++) out.frames[places[i]].gain[c] = fit.gains[i][c];
        run.first_pass = false;
        order.clear();
        order.push_back(out.reference);
        for (size_t k : places)
            if (k != out.reference) order.push_back(k);
    }
    pass_state st;
    st.combine = true;
    if (!run_pass(run, st, order, message)) return false;
    if (!st.ready) {
        message = "No frame's disk could be fitted.\n";
        return false;
    }
    out.filled = covered_pixels(st.planes);
    out.rgb = std::move(st.planes.mean);
    out.channels = 3;
    if (!opt.rgb) {
        bool grey = true;
        for (size_t k = 0; k < inputs.size(); k++) grey = grey && inputs[k].grey;
        if (grey) out.channels = 1;
    }
    return true;
}
