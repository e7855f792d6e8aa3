// velmora_phase: equatorial map of a planet from an image of a partly lit
// disk, located by one point on its northern and one on its southern limb.
#include <cmath>
#include <cstdio>

#include "brightness.h"
#include "cli.h"
#include "equatorial_cli.h"
#include "polar_axis_walk.h"
#include "project_equatorial.h"
#include "resource_guard.h"
#include "rgb_image.h"
#include "run_io.h"

namespace
{

using namespace equatorial_cli;
enum { XLN = X1, YLN = Y1, XLS = X2, YLS = Y2 };

const cli_param params[PARAM_COUNT] = {
    imgfile_param, mapfile_param, cm_param,   b0_param,    xln_param, yln_param,
    xls_param,     yls_param,     ithr_param, delta_param, gpp_param, beta_param,
};

const cli_program program = {
    "Velmora_Phase 1.3",
    "Equatorial maps of planets from images of a phase",
    "Velmora developers",
    8,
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
    const double xln = v[XLN], yln = v[YLN], xls = v[XLS], yls = v[YLS];
    const double ithr = v[ITHR];
    unsigned char rgb[3] = {0, 0, 0};

    rgb_image img;
    if (!map_file_is_not_input(imgfile, mapfile)) return 1;
    if (!read_input_image(imgfile, img)) return 1;
    rgb_image map = create_map(equatorial_map_width(v[GPP]), equatorial_map_height(v[GPP]));
    if (!map) return 1;

    // Two equal points give no axis and no disk.
    if (xln == xls && yln == yls) return fail_run("Invalid limb points.\n");
    double xq = (xln + xls) * 0.5;
    double yq = (yln + yls) * 0.5;
    std::printf("Centroid of planet disk: x = %5.1f   y = %5.1f\n", xq, yq);
    const double posangle = polar_axis_angle(xln, yln, xls, yls);
    print_position_angle(posangle);

    // A lit centre means more than half of the disk is lit: then the limb is
    // found in the image; otherwise the given points are taken as the poles.
    // A centre the sampler can't reach counts as dark.
    double rp;
    if (bilin_intp(img, xq, yq, rgb) && brightness::is_bright(rgb, ithr)) {
        std::printf("Phase is larger than 50 percent.\n");
        polar_walk walk;
        if (!walk_polar_axis(img, xq, yq, posangle, ithr, rgb, walk))
            return fail_run("Limb of the planet disk could not be detected.\n");
        rp = walk.rp;
        xq = walk.xq;
        yq = walk.yq;
        std::printf("Refined centroid of planet disk: x = %5.1f   y = %5.1f\n", xq, yq);
    } else {
        std::printf("Phase is lower than 50 percent.\n");
        rp = std::sqrt((xln - xls) * (xln - xls) + (yln - yls) * (yln - yls)) * 0.5;
    }
    std::printf("Polar radius of planet disk in pixels: rp = %4.1f\n", rp);

    const equatorial_map_params view = map_view(v, xq, yq, posangle, rp, rp);
    return fill_and_write(mapfile, view, img, map, rgb) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    return run_within_resources([&] { return run(argc, argv); },
                                [] { return fail_run(memory_failed_line); });
}
