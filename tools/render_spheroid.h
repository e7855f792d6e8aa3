// The true-spheroid renderer of test scenes: an oblate planet with planetographic textures,
// Saturn's rings and their shadows, Minnaert limb darkening, seeing blur, noise, and frames
// in 8 and 16 bits as PPM/PGM, PNG, TIFF and FITS; with the exact answer for every pixel and
// every surface point, and the map a perfect mapper would make. Link `velmora_spheroid`.
//
// Its geometry is its own, written from the suite's conventions, independent of the
// library's body model and navigation, so that each checks the other.
//
// The pieces, one header each:
//   spheroid_geometry.h  view (frame, radii, B0, CM, pa, Sun, rings, mirror/turn),
//                        make_geometry, truth_at (pixel -> what it holds, surface point, mu,
//                        mu0), locate (lon, graphic lat -> pixel, visible, lit, ring cover and
//                        shadow), the latitude conversions, the apparent outline
//   spheroid_rings.h     the rings' radial profile (optical depth, colour) and light
//   spheroid_texture.h   texture: procedural planets (banded/Jupiter, Saturn, Mars, Mercury,
//                        Venus), thin lines, an image file (rows graphic or centric), spots
//   spheroid_render.h    scene (view + texture + photometry + image formation), render_frame
//                        (linear doubles and a per-pixel mask of what each pixel's rays hold),
//                        quantise8/16, near_touches (masks widened for the blur)
//   spheroid_files.h     write_frame (PPM/PGM, PNG, TIFF, FITS by the extension), times and
//                        the YYYY-MM-DD-HHMM_T names of sequences
//   spheroid_maps.h      map layouts (equatorial, north and south polar), ideal_map (the
//                        texture at each map pixel and whether the frame shows it),
//                        sample_at_truth (the frame read at the true positions), psnr
//
// A typical test:
//
//     spheroid::scene s;
//     s.geo.width = 800; s.geo.height = 600;
//     s.geo.x = 399.5; s.geo.y = 299.5; s.geo.ra = 250;
//     s.geo.body = *spheroid::planet_radii("saturn");
//     s.geo.b0_deg = -20; s.geo.cm_deg = 120; s.geo.pa_deg = 5; s.geo.rings = true;
//     s.geo.sun_at_earth = false; s.geo.ds_deg = 23; s.geo.sun_lon_deg = 126;
//     s.tex.kind = spheroid::texture_kind::saturn;
//     s.phot.kind = spheroid::law::minnaert; s.phot.k[0] = s.phot.k[1] = s.phot.k[2] = 0.8;
//     s.blur_sigma = 1.5; s.noise_sigma = 0.003;
//     const spheroid::frame f = spheroid::render_frame(s);
//     spheroid::file_options o;  // 16 bits, colour
//     ASSERT_EQ(spheroid::write_frame(dir + "/saturn.tif", f, o), "");
//     // ... map it with the program under test, then compare:
//     const auto truth = spheroid::ideal_map(s, spheroid::equatorial_layout(0.5),
//                                            spheroid::latitude_kind::graphic, 0.2);
//     // truth.shown says which map pixels the frame shows; truth.rgb is the texture there;
//     // f.touched(x, y) & spheroid::touch_bit(spheroid::holds::ring_over_globe) marks ring pixels.
#pragma once

#include "spheroid_files.h"
#include "spheroid_geometry.h"
#include "spheroid_maps.h"
#include "spheroid_render.h"
#include "spheroid_rings.h"
#include "spheroid_texture.h"
