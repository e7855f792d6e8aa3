// Synthetic planetary disks: a procedural banded planet seen through a
// telescope, rendered to an 8-bit RGB raster and written as binary Netpbm.
//
// Image coordinates: x is the column (grows right), y the row (grows down),
// integer positions are pixel centres, row 0 at the top.
// Viewer frame on the unit sphere: x3 to the right (the east limb as
// displayed), y3 up (towards the north pole when the position angle is 0),
// z3 towards the viewer.
// Longitudes are WEST longitudes in degrees (they grow westward); the central
// meridian CM is the longitude at the disk centre. A positive B0 turns the
// north pole away from the viewer: the disk centre is at latitude -B0.
#pragma once

#include <string>
#include <vector>

namespace render
{

constexpr double pi = 3.14159265358979323846;
constexpr double deg = pi / 180.0;

// A moon's shadow: a black disk on the planet, in image coordinates.
struct dark_disk {
    double x = 0.0, y = 0.0, r = 0.0;
};

// A dark spot fixed on the planet: a cap of angular radius radius_deg about (lat, west lon)
// whose brightness is multiplied by (1 - depth), the edge softened over its outer fifth.
struct dark_marking {
    double lat_deg = 0.0, west_lon_deg = 0.0, radius_deg = 10.0, depth = 0.5;
};

// One observation of the planet. The defaults make a 640 x 480 full disk
// with its centre at the image centre.
struct disk_scene {
    int width = 640;
    int height = 480;
    double xc = 319.5;  // disk centre, image coordinates
    double yc = 239.5;
    double ra = 192.0;          // equatorial radius, pixels
    double rp = 192.0;          // polar radius, pixels
    double posangle_deg = 0.0;  // north turned counterclockwise from straight up
    double cm_deg = 0.0;        // central meridian, west longitude
    double b0_deg = 0.0;        // inclination of the north pole away from the viewer
    double beta = 0.5;          // limb darkening: (1 + beta*mu) / (1 + beta)
    double phase_deg = 0.0;     // sun towards the east (right) limb; negative: west
    int supersample = 3;        // n x n sub-samples per pixel
    double sky = 0.0;           // background level, 0...255, all three channels
    // The Sun above a point of the planet instead of phase_deg: the sub-solar
    // latitude and west longitude, so that it may stand off the equator.
    bool sun_at_point = false;
    double sun_lat_deg = 0.0;
    double sun_west_lon_deg = 0.0;
    // What a real frame adds. The defaults leave the scene as above.
    double sky_gx = 0.0, sky_gy = 0.0;   // sky gradient per pixel right and down, from the
                                         // image centre ((width-1)/2, (height-1)/2)
    double blur_sigma = 0.0;             // Gaussian seeing blur, px
    double noise_sigma = 0.0;            // Gaussian noise per sample, 0...255 counts
    unsigned long long noise_seed = 1;   // the same seed gives the same noise
    std::vector<dark_disk> shadows;      // moon shadows: black on the planet
    std::vector<dark_marking> markings;  // dark spots on the planet's surface
    // Minnaert's law in place of beta's when above 0: the lit side is texture * mu0^k mu^(k-1),
    // mu0 and mu the cosines of the Sun's and the viewer's angle from the surface normal.
    double minnaert_k = 0.0;
    double night = 0.0;  // level of the unlit side of the disk, 0...255 (0: black)
    // A stack of drifting frames: the whole frame (sky and planet) fades linearly to 0 over
    // this many px at its left, right, top and bottom edge, where fewer frames overlapped.
    double fade_left = 0.0, fade_right = 0.0, fade_top = 0.0, fade_bottom = 0.0;
};

// A point in the viewer frame; on the visible hemisphere z3 >= 0.
struct view_point {
    double x3 = 0.0;
    double y3 = 0.0;
    double z3 = 0.0;
};

struct image_point {
    double x = 0.0;
    double y = 0.0;
};

struct surface_point {
    double lat_deg = 0.0;
    double west_lon_deg = 0.0;  // 0 <= lon < 360
};

// The scene's trigonometry, worked out once for all samples.
struct scene_trig {
    double xc, yc, ra, rp;
    double cos_pa, sin_pa;
    double cm_deg, cos_cm, sin_cm;
    double cos_b0, sin_b0;
    double sun_x, sun_y, sun_z;  // sun direction in the viewer frame
    double beta;
    double minnaert_k;  // > 0: Minnaert's law instead of beta's
};

scene_trig make_scene_trig(const disk_scene& scene);

// Sphere: surface point to viewer frame (z3 < 0 on the far side).
view_point view_from_surface(double lat_deg, double west_lon_deg, const scene_trig& v);

// Sphere: a visible point (z3 >= 0) back to latitude and west longitude.
surface_point surface_from_view(const view_point& p, const scene_trig& v);

// Disk outline: viewer frame (x3, y3) to image position.
image_point image_from_view(const view_point& p, const scene_trig& v);

// Image position to the viewer frame. True when inside the disk
// (x3^2 + y3^2 < 1), with z3 = sqrt(1 - x3^2 - y3^2); false outside, where
// x3 and y3 are still set and z3 is 0.
bool view_from_image(double x, double y, const scene_trig& v, view_point& p);

// Whether the sun shines on a point of the visible hemisphere.
bool is_lit(const view_point& p, const scene_trig& v);

// The planet-fixed unit vector (cos lat cos lon, cos lat sin lon, sin lat)
// of a visible point, lon being the west longitude.
void planet_from_view(const view_point& p, const scene_trig& v, double planet[3]);

// The planet's colours, 0...255 per channel (about 70...230), at a latitude
// and west longitude: belts and zones, unlike north and south, three ovals
// (see below), and patterned polar caps poleward of about 60 degrees.
void texture_rgb(double lat_deg, double west_lon_deg, double out[3]);

// The same at a planet-fixed unit vector; smooth everywhere, the poles too.
void texture_rgb_planet(const double planet[3], double out[3]);

// Positions of the ovals, for tests that look for them on a map.
constexpr double red_oval_lat = -22.0, red_oval_lon = 60.0;      // reddish, southern
constexpr double white_oval_lat = 33.0, white_oval_lon = 200.0;  // white, northern
constexpr double dark_spot_lat = 6.0, dark_spot_lon = 300.0;     // dark, equatorial

// The four limb points a user would click: the ends of the projected equator
// (east: x3 = +1, west: x3 = -1) and of the polar axis (north: y3 = +1,
// south: y3 = -1), all on the outline.
struct limb_points {
    image_point east, west, north, south;
};
limb_points disk_limb_points(const disk_scene& scene);

// Renders the scene: width x height pixels, rows top-down, 3 bytes a pixel.
// Each sub-sample is sky outside the disk, `night` (0 by default) on the unlit
// side, and texture * limb darkening on the lit side; their mean is rounded to
// nearest.
// Empty when the scene is unusable (size or radii not positive, supersample
// below 1, a value not finite).
// With blur, each channel is convolved with the Gaussian after sampling, then faded at the
// edges given; with noise, a deterministic Gaussian value (seeded by noise_seed) is added to
// each sample before rounding.
std::vector<unsigned char> render_disk(const disk_scene& scene);

// The same scene at 16 bits: each sample v (0...255 before rounding) becomes v * 257 rounded
// to nearest, 0...65535, so that a 16-bit frame holds more than an 8-bit one.
std::vector<unsigned short> render_disk16(const disk_scene& scene);

// How a raster is written. maxval 255: one byte a sample; 65535: each sample
// v as v * 257, two bytes, most significant first. grey: P5 with the GREEN
// channel as the grey value (a monochrome camera behind a green filter),
// otherwise P6 with all three channels.
struct ppm_encoding {
    int maxval = 255;
    bool grey = false;
};

// The whole file: "P6\n<w> <h>\n<maxval>\n" (or P5) and the raster.
// Empty when rgb does not hold w * h * 3 bytes, the size is not positive or
// maxval is neither 255 nor 65535.
std::vector<unsigned char> encode_ppm(int w, int h, const std::vector<unsigned char>& rgb,
                                      const ppm_encoding& enc = {});

// Writes encode_ppm's bytes to path; false when they are empty or a write fails.
bool write_ppm_file(const std::string& path, int w, int h, const std::vector<unsigned char>& rgb,
                    const ppm_encoding& enc = {});

// A 16-bit raster (render_disk16) as a binary Netpbm file with maxval 65535, P6 or (grey: the
// green channel) P5. Empty / false as encode_ppm and write_ppm_file.
std::vector<unsigned char> encode_ppm16(int w, int h, const std::vector<unsigned short>& rgb,
                                        bool grey = false);
bool write_ppm16_file(const std::string& path, int w, int h, const std::vector<unsigned short>& rgb,
                      bool grey = false);

}  // namespace render
