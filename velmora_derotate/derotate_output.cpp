#include "derotate_output.h"

#include <cmath>
#include <cstdio>

#include "fits_write.h"
#include "json_text.h"
#include "parallel_rows.h"
#include "png_write.h"
#include "ppm_write.h"
#include "replace_file.h"
#include "tiff_write.h"

namespace
{

// The share of all the output's weight a frame carries.
double weight_share(const derotation_result& r, size_t k)
{
    double total = 0;
    for (const frame_outcome& f : r.frames) total += f.weight;
    return total > 0 ? r.frames[k].weight / total : 0;
}

std::string latitude_word(latitude_kind k)
{
    return k == latitude_kind::classic   ? "classic"
           : k == latitude_kind::centric ? "centric"
                                         : "graphic";
}

const char* format_word(output_format f)
{
    switch (f) {
        case output_format::png:
            return "png";
        case output_format::tiff:
            return "tiff";
        case output_format::fits:
            return "fits";
        case output_format::ppm:
            return "ppm";
    }
    return "png";
}

// The output's samples at its depth and channel count, interleaved.
raster_vector<uint16_t> output_samples(const derotation_result& r, int depth, int threads)
{
    const size_t w = static_cast<size_t>(r.width);
    const int ch = r.channels;
    raster_vector<uint16_t> out(w * static_cast<size_t>(r.height) * ch);
    parallel_rows(r.height, default_band_rows, threads, [&](int first, int end) {
        for (size_t k = first * w; k < end * w; k++)
            for (int c = 0; c < ch; c++) {
                const uint16_t v = r.rgb[3 * k + c];
                out[k * ch + c] =
                    depth == 16 ? v : static_cast<uint16_t>(std::floor(v / 257.0 + 0.5));
            }
    });
    return out;
}

// The instant as FITS DATE-OBS takes it: ISO 8601 without the zone.
std::string fits_time(const std::string& utc)
{
    return !utc.empty() && utc.back() == 'Z' ? utc.substr(0, utc.size() - 1) : utc;
}

// The FITS file, finished in memory: the instant in DATE-OBS, its CM, B0 and
// P beside it, samples on 0...1.
bool assemble_fits(const derotate_options& opt, const derotation_instant& instant,
                   const derotation_result& r, fits_writer& w, std::string& message)
{
    const std::vector<fits_keyword> keys = {
        {"DATE-OBS", fits_time(instant.time_utc), "UTC: the instant the frames are turned to"},
        {"PLANET", r.view.planet, ""},
        {"CM", r.view.cm, "central meridian at DATE-OBS, degrees"},
        {"B0", r.view.b0, "B0 = -DE at DATE-OBS, degrees"},
        {"P", r.view.p.value_or(0), "position angle of the pole at DATE-OBS, degrees"},
        {"CREATOR", std::string("velmora_derotate"), ""},
    };
    const fits_layout layout{r.width, r.height, r.channels, fits_sample::f32};
    if (!begin_fits(w, layout, keys, message)) {
        message = "Output file " + opt.outfile + ": " + message;
        return false;
    }
    std::vector<float> row(static_cast<size_t>(r.width));
    for (int c = 0; c < r.channels; c++)
        for (int y = 0; y < r.height; y++) {
            const uint16_t* in = &r.rgb[static_cast<size_t>(y) * r.width * 3];
            for (int x = 0; x < r.width; x++) row[x] = static_cast<float>(in[3 * x + c] / 65535.0);
            if (!put_fits_row(w, c, y, row.data())) {
                message = "Cannot write file " + opt.outfile + ".\n";
                return false;
            }
        }
    return finish_fits(w, opt.outfile, message);
}

}  // namespace

std::string derotation_json(const derotate_options& opt, const std::vector<frame_input>& inputs,
                            const derotation_instant& instant, const derotation_result& r,
                            const char* version)
{
    const observation& v = r.view;
    json_members j = {
        {"output", json_string(opt.outfile)},
        {"format", json_string(format_word(opt.format))},
        {"width", std::to_string(r.width)},
        {"height", std::to_string(r.height)},
        {"channels", std::to_string(r.channels)},
        {"depth",
         opt.format == output_format::fits ? std::string("-32") : std::to_string(opt.depth)},
        {"planet", json_string(v.planet)},
        {"system", json_string(v.system)},
        {"instant", json_string(instant.time_utc)},
        {"cm", json_number(v.cm)},
        {"b0", json_number(v.b0)},
        {"p", json_number(v.p)},
        {"north", json_number(v.north)},
        {"pa", json_number(v.pa)},
        {"latitude", json_string(latitude_word(opt.frame.latitude))},
        {"reference", std::to_string(inputs[r.reference].index)},
        {"rgb", json_bool(opt.rgb)},
        {"weights", json_object({{"power", json_number(opt.rules.power)},
                                 {"max_emission", json_number(opt.rules.max_emission)},
                                 {"feather", std::to_string(opt.rules.feather)}})},
        {"balance", json_bool(opt.balance)},
        {"beta", json_number(opt.beta)},
        {"photometry", json_string(photometry_request_text(opt.photometry))},
        {"open_pixels", std::to_string(r.open)},
        {"filled_pixels", std::to_string(r.filled)},
    };
    std::vector<std::string> frames;
    for (size_t k = 0; k < inputs.size(); k++) {
        const frame_input& in = inputs[k];
        const frame_outcome& o = r.frames[k];
        json_members f = {{"index", std::to_string(in.index)},
                          {"image", json_string(in.path)},
                          {"time_utc", json_string(in.time_utc)},
                          {"time_source", json_string(in.time_source)},
                          {"minutes", json_number(in.minutes)}};
        if (o.fit) {
            const frame_disk& d = o.fit->disk.disk;
            f.emplace_back("cm", json_number(o.view.cm));
            f.emplace_back("b0", json_number(o.view.b0));
            f.emplace_back("pa", json_number(o.view.pa));
            f.emplace_back("disk", json_object({{"x", json_number(d.x)},
                                                {"y", json_number(d.y)},
                                                {"ra", json_number(d.ra)},
                                                {"rp", json_number(d.rp)},
                                                {"rms", json_number(o.fit->disk.rms)}}));
            if (o.fit->law.kind == law_kind::minnaert)
                f.emplace_back("minnaert_k", json_array({json_number(o.fit->law.k[0]),
                                                         json_number(o.fit->law.k[1]),
                                                         json_number(o.fit->law.k[2])}));
        }
        f.emplace_back("gain", json_array({json_number(o.gain[0]), json_number(o.gain[1]),
                                           json_number(o.gain[2])}));
        f.emplace_back("weight_share", json_number(weight_share(r, k)));
        f.emplace_back("skipped", o.skipped.empty() ? "null" : json_string(o.skipped));
        frames.push_back(json_object(f));
    }
    j.emplace_back("frames", json_array(frames));
    j.emplace_back("version", json_string(std::string("velmora_derotate ") + version));
    return json_object(j);
}

std::string derotation_text(const derotate_options& opt, const std::vector<frame_input>& inputs,
                            const derotation_instant& instant, const derotation_result& r)
{
    std::string out;
    char line[512];
    for (size_t k = 0; k < inputs.size(); k++) {
        const frame_input& in = inputs[k];
        const frame_outcome& o = r.frames[k];
        if (!o.fit) {
            std::snprintf(line, sizeof line, "frame %d: %s  left out  %s\n", in.index,
                          in.time_utc.c_str(), in.path.c_str());
            out += line;
            continue;
        }
        const frame_disk& d = o.fit->disk.disk;
        std::snprintf(line, sizeof line,
                      "frame %d: %s  %+.1f min  CM %.2f  disk %.2f,%.2f %.2f/%.2f  share %.4f",
                      in.index, in.time_utc.c_str(), in.minutes, o.view.cm, d.x, d.y, d.ra, d.rp,
                      weight_share(r, k));
        out += line;
        if (opt.balance) {
            std::snprintf(line, sizeof line, "  gains %.4f %.4f %.4f", o.gain[0], o.gain[1],
                          o.gain[2]);
            out += line;
        }
        out += "  " + in.path + "\n";
    }
    std::snprintf(line, sizeof line,
                  "Derotated to %s (CM %.2f, B0 %.2f, P %.2f), reference frame %d, %lld of "
                  "%lld disk pixels filled\n",
                  instant.time_utc.c_str(), r.view.cm, r.view.b0, r.view.p.value_or(0),
                  inputs[r.reference].index, r.filled, r.open);
    out += line;
    std::snprintf(line, sizeof line, "Written to %s (%d x %d)\n", opt.outfile.c_str(), r.width,
                  r.height);
    out += line;
    return out;
}

bool write_derotation(const derotate_options& opt, const derotation_instant& instant,
                      const derotation_result& r, const std::string& sidecar_text,
                      std::string& message)
{
    const int threads = thread_count(opt.rules.threads);
    fits_writer fits;
    raster_vector<uint16_t> samples;
    if (opt.format == output_format::fits) {
        if (!assemble_fits(opt, instant, r, fits, message)) return false;
    } else {
        samples = output_samples(r, opt.depth, threads);
    }
    // The image and its sidecar replaced together: both complete before
    // either is renamed.
    const file_output files[] = {
        {opt.outfile,
         [&](std::FILE* f) {
             switch (opt.format) {
                 case output_format::png:
                     return write_png(f, r.width, r.height, opt.depth, r.channels, samples.data(),
                                      threads);
                 case output_format::tiff:
                     return write_tiff(f, r.width, r.height, opt.depth, r.channels, samples.data());
                 case output_format::ppm:
                     return write_netpbm(f, r.width, r.height, 8, r.channels, samples.data());
                 case output_format::fits:
                     break;
             }
             return write_fits_contents(fits, f);
         }},
        {opt.outfile + ".json",
         [&](std::FILE* f) {
             return std::fwrite(sidecar_text.data(), 1, sidecar_text.size(), f) ==
                    sidecar_text.size();
         }},
    };
    const replace_outcome outcome = replace_files(files);
    message = replace_failure_message(outcome, files);
    return outcome.status == replace_status::ok;
}
