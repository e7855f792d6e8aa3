// Orientation and size of a fully lit disk from one point on its eastern and
// one on its western limb, around the centroid of the bright pixels.
#pragma once

#include "rgb_image.h"

struct disk_radii {
    double posangle = 0;  // radians, counterclockwise as displayed
    double ra = 0;        // equatorial radius, pixels
    double rp = 0;        // polar radius, pixels
};

enum class eastwest_status { ok, invalid_limb_points, limb_not_found };

// Puts the point with the larger x first (it is taken as the eastern one).
void order_limb_points(double& xlo, double& ylo, double& xlw, double& ylw);

// True when the centroid lies at least 0.0001 pixel inside the x interval of
// the two (ordered) limb points.
bool limb_points_valid(double xq, double xlo, double xlw);

// Position angle of the equator: the mean of the directions from the centroid
// to the eastern point and from the western point to the centroid.
double eastwest_posangle(double xq, double yq, double xlo, double ylo, double xlw, double ylw);

// The centroid of a true disk is its centre, so the walks east and west
// (rh[0], rh[2]) reach the limb at the same distance, and so do the walks
// north and south (rh[1], rh[3]). Walks that differ by more than 5 percent
// of their mean plus 1 pixel have stopped on something else: a shadow, a
// dark marking under the threshold, the terminator.
bool opposite_walks_agree(const double rh[4]);

// Walks to the limb along the equator and the polar axis, both ways, and
// derives the two radii; a disk within two percent of round counts as round.
// False when a walk finds no limb, or when opposite walks disagree.
bool measure_radii(const rgb_image& img, double xq, double yq, double ithr, unsigned char rgb[3],
                   disk_radii& disk);
