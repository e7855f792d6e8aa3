// velmora_phase_polar: map of the northern or southern polar region of a
// planet from an image of its disk, which may be only partly lit.
#include <cmath>
#include <cstdio>

#include "brightness.h"
#include "cli.h"
#include "parallel_rows.h"
#include "polar_axis_walk.h"
#include "project_polar.h"
#include "resource_guard.h"
#include "rgb_image.h"
#include "run_io.h"

namespace
{

enum {
    IMGFILE,
    MAPFILE,
    CM,
    B0,
    XLN,
    YLN,
    XLS,
    YLS,
    ITHR,
    NS,
    MIN_BETA,
    DELTA,
    GPP,
    BETA,
    PARAM_COUNT
};

const cli_param params[PARAM_COUNT] = {
    imgfile_param,
    mapfile_param,
    cm_param,
    b0_param,
    xln_param,
    yln_param,
    xls_param,
    yls_param,
    ithr_param,
    {"N/S", "Compute map of northern ('N' or 'n') or southern ('S' or 's') polar region", false, 1},
    {"MIN_BETA", "limit of latitude range", true, 1},
    delta_param,
    gpp_param,
    beta_param,
};

const cli_check checks[] = {
    {CM, 0, 360, cm_invalid},
    {B0, -half_pi, half_pi, b0_invalid},
    {ITHR, 0, 255, ithr_invalid},
    {NS, 0, 0, "N/S flag is invalid (must be N, n, S or s).\n", "NnSs"},
    {MIN_BETA, 0, 90, "Parameter MIN_BETA is invalid (must be in range 0...90).\n"},
    {DELTA, 0, half_pi, delta_invalid},
    {GPP, 0.0001, HUGE_VAL, gpp_invalid},
    {BETA, 0, HUGE_VAL, beta_invalid},
};

const cli_program program = {
    "Velmora_Phase_Polar 1.2",
    "Polar maps of planets from telescope images",
    "Velmora developers",
    8,
    params,
    PARAM_COUNT,
    checks,
    sizeof checks / sizeof checks[0],
};

int run(int argc, char** argv)
{
    double v[PARAM_COUNT];
    if (!parse_command_line(program, argc, argv, v)) return 1;
    const char* imgfile = argv[1 + IMGFILE];
    const char* mapfile = argv[1 + MAPFILE];
    const int nflag = (argv[1 + NS][0] == 'N' || argv[1 + NS][0] == 'n') ? 1 : -1;
    const double xln = v[XLN], yln = v[YLN], xls = v[XLS], yls = v[YLS];
    unsigned char rgb[3] = {0, 0, 0};

    rgb_image img;
    if (!map_file_is_not_input(imgfile, mapfile)) return 1;
    if (!read_input_image(imgfile, img)) return 1;
    const int size = 2 * polar_half_size(v[MIN_BETA], v[GPP]);
    rgb_image map = create_map(size, size);
    if (!map) return 1;

    if (xln == xls && yln == yls) return fail_run("Invalid limb points.\n");
    const double xh0 = (xln + xls) * 0.5;
    const double yh0 = (yln + yls) * 0.5;
    std::printf("Centroid of planet disk: x = %5.1f   y = %5.1f\n", xh0, yh0);
    const double posangle = polar_axis_angle(xln, yln, xls, yls);
    print_position_angle(posangle);

    // A dark midpoint is a crescent: the walks would stop at once, so the
    // given points are taken as the poles, as the phase program does. A
    // midpoint the sampler can't reach counts as dark.
    double rp, xq, yq;
    if (bilin_intp(img, xh0, yh0, rgb) && brightness::is_bright(rgb, v[ITHR])) {
        polar_walk walk;
        if (!walk_polar_axis(img, xh0, yh0, posangle, v[ITHR], rgb, walk))
            return fail_run("Limb of the planet disk could not be detected.\n");
        rp = walk.rp;
        xq = walk.xq;
        yq = walk.yq;
        std::printf("Polar radius of planet disk in pixels: rp = %4.1f\n", rp);
        std::printf("Refined centroid of planet disk: x = %5.1f   y = %5.1f\n", xq, yq);
    } else {
        std::printf("Phase is lower than 50 percent.\n");
        rp = std::sqrt((xln - xls) * (xln - xls) + (yln - yls) * (yln - yls)) * 0.5;
        xq = xh0;
        yq = yh0;
        std::printf("Polar radius of planet disk in pixels: rp = %4.1f\n", rp);
    }

    const polar_map_params view = {.nflag = nflag,
                                   .cm = v[CM],
                                   .b0 = v[B0],
                                   .delta = v[DELTA],
                                   .gpp = v[GPP],
                                   .beta = v[BETA],
                                   .xq = xq,
                                   .yq = yq,
                                   .posangle = posangle,
                                   .rp = rp};
    // The map's rows go to the file as they are finished.
    const bool written = fill_and_write_map(mapfile, map, [&](const map_rows& rows) {
        project_polar(view, img, map, rgb, thread_count(0), rows);
    });
    return written ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    return run_within_resources([&] { return run(argc, argv); },
                                [] { return fail_run(memory_failed_line); });
}
