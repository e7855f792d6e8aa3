// velmora_measure: the longitude and latitude of points of a frame or a map,
// and a frame's coordinate planes.
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "backplanes.h"
#include "frame.h"
#include "geometry.h"
#include "json_text.h"
#include "map_source.h"
#include "measure_options.h"
#include "parallel_rows.h"
#include "point_list.h"
#include "read_image.h"
#include "read_map_image.h"
#include "replace_file.h"
#include "report.h"

#ifndef VELMORA_VERSION
#define VELMORA_VERSION "unknown"
#endif

namespace
{

constexpr const char* version = "velmora_measure " VELMORA_VERSION;

std::string without_line_end(std::string s)
{
    while (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

int fail(const measure_options& opt, const std::string& message)
{
    std::fputs(message.c_str(), stderr);
    if (opt.json)
        std::printf("%s\n", json_object({{"status", json_string("failed")},
                                         {"error", json_string(without_line_end(message))}})
                                .c_str());
    return 1;
}

// The points of the command line, then those of the list.
bool gather_points(const measure_options& opt, std::vector<point_request>& points,
                   std::string& message)
{
    for (const std::string& arg : opt.points) {
        point_request p;
        if (!parse_point_argument(arg, p)) {
            message = "Point " + arg + " is not two numbers X,Y.\n";
            return false;
        }
        points.push_back(p);
    }
    return opt.list.empty() || read_point_list(opt.list, points, message);
}

int run_frame(const measure_options& opt, const std::vector<point_request>& points)
{
    std::string message;
    if (!check_observation_request(opt.geometry.request, message)) return fail(opt, message);
    if (!opt.backplanes.empty() && same_file(opt.frame.c_str(), opt.backplanes.c_str()))
        return fail(opt, "Backplanes file " + opt.backplanes + " would overwrite the frame " +
                             opt.frame + ".\n");
    frame f;
    if (!read_frame(opt.frame.c_str(), f, message)) return fail(opt, message);
    measure_geometry g;
    std::vector<std::string> warnings;
    if (!frame_geometry(opt, f, g, warnings, message)) return fail(opt, message);
    for (const std::string& w : warnings) std::fprintf(stderr, "%s\n", w.c_str());
    f = frame{};  // the samples are done with: the planes take their place

    if (!opt.backplanes.empty() && !write_backplanes(opt.backplanes, g, opt.frame, version,
                                                     thread_count(opt.threads), message))
        return fail(opt, message);

    std::string out;
    if (!opt.json && !points.empty()) out += geometry_text(g) + "\n";
    for (const point_request& p : points) {
        const point_measure m = measure_frame_pixel(g, p.x, p.y);
        out += (opt.json ? json_object(point_json(g, p, m)) : point_text(g, p, m)) + "\n";
    }
    if (!opt.backplanes.empty()) {
        if (opt.json) {
            json_members j = {{"backplanes", json_string(opt.backplanes)},
                              {"width", std::to_string(g.width)},
                              {"height", std::to_string(g.height)}};
            std::vector<std::string> names;
            for (int k = 0; k < backplane_count; k++)
                names.push_back(json_string(backplane_name(g, k)));
            j.emplace_back("planes", json_array(names));
            for (auto& member : geometry_members(g)) j.push_back(std::move(member));
            out += json_object(j) + "\n";
        } else {
            out += "Backplanes written to " + opt.backplanes + " (" + std::to_string(g.width) +
                   " x " + std::to_string(g.height) + ", " + std::to_string(backplane_count) +
                   " planes)\n";
        }
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

int run_map(const measure_options& opt, const std::vector<point_request>& points)
{
    std::string message;
    map_source s;
    if (!open_map_source(opt.map, s, message)) return fail(opt, message);
    const bool with_frame = !opt.map_frame.empty();
    if (with_frame) {
        if (!s.frame)
            return fail(opt, "Map " + opt.map +
                                 " is not of one frame (its record has no frame geometry): "
                                 "--frame has no pixel to give.\n");
        map_image_info info;
        if (!read_map_info(opt.map_frame.c_str(), info, message)) return fail(opt, message);
        set_frame_size(s, info.width, info.height);
    }
    const measure_geometry* g = s.frame ? &*s.frame : nullptr;
    std::string out;
    if (!opt.json && g != nullptr) out += geometry_text(*g) + "\n";
    for (const point_request& p : points) {
        point_measure m;
        frame_position where;
        const bool on_map = measure_map_pixel(s, p.x, p.y, m, with_frame ? &where : nullptr);
        const frame_position* f = with_frame && on_map ? &where : nullptr;
        out += (opt.json ? json_object(map_point_json(g, opt.map, p, m, on_map, f))
                         : map_point_text(g, p, m, on_map, f)) +
               "\n";
    }
    std::fputs(out.c_str(), stdout);
    return 0;
}

int run(const measure_options& opt)
{
    std::string message;
    std::vector<point_request> points;
    if (!gather_points(opt, points, message)) return fail(opt, message);
    return opt.map.empty() ? run_frame(opt, points) : run_map(opt, points);
}

}  // namespace

int main(int argc, char** argv)
{
    measure_options opt;
    const char* argv0 = argc > 0 ? argv[0] : "velmora_measure";
    std::string message;
    switch (parse_measure_options(argc, argv, opt, message)) {
        case measure_parse::help:
            std::fputs(measure_usage_text(argv0).c_str(), stdout);
            return 0;
        case measure_parse::usage_error:
            std::fputs(measure_usage_text(argv0).c_str(), stderr);
            return 1;
        case measure_parse::bad_value:
            return fail(opt, message);
        case measure_parse::run:
            break;
    }
    try {
        return run(opt);
    } catch (const std::bad_alloc&) {
        return fail(opt, "Memory allocation failed.\n");
    }
}
