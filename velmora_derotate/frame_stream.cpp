#include "frame_stream.h"

#include <future>
#include <new>
#include <system_error>
#include <utility>

#include "frame_law_fit.h"
#include "parallel_rows.h"
#include "read_image.h"
#include "resolve_observation.h"

namespace
{

// An RGB raster mirrored left-right, in place: as the sky looks.
void mirror(uint16_t* raster, int width, int height)
{
    const size_t w = static_cast<size_t>(width);
    for (int y = 0; y < height; y++) {
        uint16_t* row = raster + static_cast<size_t>(y) * w * 3;
        for (size_t a = 0, b = w - 1; a < b; a++, b--)
            for (int c = 0; c < 3; c++) std::swap(row[a * 3 + c], row[b * 3 + c]);
    }
}

// The law the frame's samples are carried by: --beta's classic law, or
// Minnaert's with the exponents given or fitted to the frame. False with
// the line naming the frame when the fit fails.
bool frame_law(const derotate_options& opt, const std::string& path, const prepared_frame& f,
               photometric_law& law, std::string& why)
{
    law = photometric_law{};
    if (opt.beta > 0) {
        law.kind = law_kind::linear;
        law.beta = opt.beta;
        return true;
    }
    const photometry_request& p = opt.photometry;
    if (p.kind == law_kind::none) return true;
    law.kind = law_kind::minnaert;
    if (!p.fit) {
        for (int c = 0; c < 3; c++) law.k[c] = p.k[c];
        return true;
    }
    frame_law_rules rules;
    rules.banded = banded_planet(f.view.planet);
    rules.threads = thread_count(opt.rules.threads);
    const frame_law_fit fit = fit_frame_law(f.pixels, f.nav, rules);
    if (fit.status != law_fit_status::ok) {
        why = "Frame " + path + ": Minnaert's law can't be fitted: " + fit.reason + ".\n";
        return false;
    }
    law = fitted_law(fit);
    return true;
}

}  // namespace

body_model derotation_body(const derotate_options& opt, const observation& o,
                           const frame_disk& disk)
{
    body_model body = planet_body(o.planet, disk, o.b0);
    if (opt.frame.latitude == latitude_kind::classic) body.shape = body_shape::stretched_sphere;
    return body;
}

bool frame_observation(const derotate_options& opt, const frame_input& in, observation& out,
                       std::string& message)
{
    observation_request r = opt.frame.request;
    r.time = in.time_text;
    return resolve_observation(r, in.clock, out, message);
}

void prepare_frame(const derotate_options& opt, const frame_input& in,
                   const std::optional<frame_fit>& known, prepared_frame& out)
{
    out.error.clear();
    out.unusable.clear();
    try {
        if (!read_frame(in.path.c_str(), out.pixels, out.error)) return;
        if (opt.frame.flip) mirror(out.pixels.rgb.data(), out.pixels.width, out.pixels.height);
        if (!frame_observation(opt, in, out.view, out.error)) return;
        if (known) {
            out.fit = *known;
        } else {
            const disk_request wanted = disk_request_of(opt.frame, in.path);
            out.fit = frame_fit{};
            std::string why;
            if (!find_disk(out.pixels, out.view, wanted, out.fit.disk, why)) {
                // There is no --disk here: a frame whose disk can't be
                // fitted is left out or ends the run.
                const std::string hint = "; give the disk with --disk X,Y,RA[,RP]";
                const size_t at = why.find(hint);
                if (at != std::string::npos) why.erase(at, hint.size());
                out.unusable = why;
                return;
            }
        }
        out.nav = make_navigation(out.fit.disk.disk, out.view,
                                  derotation_body(opt, out.view, out.fit.disk.disk));
        if (!known && !frame_law(opt, in.path, out, out.fit.law, out.unusable)) return;
    } catch (const std::bad_alloc&) {
        out.pixels = frame{};
        out.error = "Memory allocation failed.\n";
    }
}

bool stream_frames(
    const derotate_options& opt, const std::vector<frame_input>& inputs,
    const std::vector<std::optional<frame_fit>>& known, const std::vector<size_t>& order,
    const std::function<bool(size_t place, prepared_frame&, const release_pixels&)>& use,
    std::string& error)
{
    const size_t n = order.size();
    prepared_frame slot[2];
    std::future<void> pending[2];
    auto launch = [&](size_t k) {
        if (k >= n) return;
        const size_t s = k % 2;
        auto task = [&opt, &inputs, &known, &order, &slot, s, k] {
            prepare_frame(opt, inputs[order[k]], known[order[k]], slot[s]);
        };
        try {
            pending[s] = std::async(std::launch::async, task);
        } catch (const std::system_error&) {
            // No thread to be had: the frame is read when it is wanted.
            pending[s] = std::async(std::launch::deferred, task);
        }
    };
    launch(0);
    launch(1);
    for (size_t k = 0; k < n; k++) {
        const size_t s = k % 2;
        pending[s].get();
        if (!slot[s].error.empty()) {
            error = slot[s].error;
            if (pending[1 - s].valid()) pending[1 - s].wait();
            return false;
        }
        // The frame after next goes into this slot's buffers as soon as
        // its pixels are done with.
        bool released = false;
        const release_pixels release = [&] {
            if (released) return;
            released = true;
            launch(k + 2);
        };
        if (!use(order[k], slot[s], release)) {
            if (pending[1 - s].valid()) pending[1 - s].wait();
            return false;
        }
        release();
    }
    return true;
}
