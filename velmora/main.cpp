// velmora: equatorial map of a planet from an image of its fully lit disk.
#include <cstdio>

#include "bright_centroid.h"
#include "cli.h"
#include "disk_geometry.h"
#include "equatorial_cli.h"
#include "parallel_rows.h"
#include "project_equatorial.h"
#include "resource_guard.h"
#include "rgb_image.h"
#include "run_io.h"

namespace
{

using namespace equatorial_cli;
enum { XLO = X1, YLO = Y1, XLW = X2, YLW = Y2 };

const cli_param params[PARAM_COUNT] = {
    imgfile_param,
    mapfile_param,
    cm_param,
    b0_param,
    {"XLO", "Image X coordinate of eastern (right) limb", true, 1},
    {"YLO", "Image Y coordinate of eastern (right) limb", true, 1},
    {"XLW", "Image X coordinate of western (left) limb", true, 1},
    {"YLW", "Image Y coordinate of western (left) limb", true, 1},
    ithr_param,
    delta_param,
    gpp_param,
    beta_param,
};

const cli_program program = {
    "Velmora 1.2",
    "Equatorial maps of planets from telescope images",
    "Velmora developers",
    7,
    params,
    PARAM_COUNT,
    checks,
    check_count,
};

int run(int argc, char** argv)
{
    double v[PARAM_COUNT];
    if (!parse_command_line(program, argc, argv, v)) return 1;
    const char* imgfile = argv[1 + IMGFILE];
    const char* mapfile = argv[1 + MAPFILE];
    double xlo = v[XLO], ylo = v[YLO], xlw = v[XLW], ylw = v[YLW];
    const double ithr = v[ITHR];
    unsigned char rgb[3] = {0, 0, 0};

    rgb_image img;
    if (!map_file_is_not_input(imgfile, mapfile)) return 1;
    if (!read_input_image(imgfile, img)) return 1;
    rgb_image map = create_map(equatorial_map_width(v[GPP]), equatorial_map_height(v[GPP]));
    if (!map) return 1;

    double xq, yq;
    if (!bright_centroid(img, ithr, xq, yq, thread_count(0)))
        return fail_run("Image has no sufficiently bright pixels.\n");
    std::printf("centroid of planet disk: x = %5.1f   y = %5.1f\n", xq, yq);

    order_limb_points(xlo, ylo, xlw, ylw);
    if (!limb_points_valid(xq, xlo, xlw)) return fail_run("Invalid limb points.\n");
    disk_radii disk;
    disk.posangle = eastwest_posangle(xq, yq, xlo, ylo, xlw, ylw);
    print_position_angle(disk.posangle);
    if (!measure_radii(img, xq, yq, ithr, rgb, disk))
        return fail_run("Limb of the planet disk could not be detected.\n");
    std::printf("Equatorial and polar radius of planet disk in pixels: ra = %4.1f   rp = %4.1f\n",
                disk.ra, disk.rp);

    const equatorial_map_params view = map_view(v, xq, yq, disk.posangle, disk.ra, disk.rp);
    return fill_and_write(mapfile, view, img, map, rgb) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    return run_within_resources([&] { return run(argc, argv); },
                                [] { return fail_run(memory_failed_line); });
}
