// The one step of sphere arithmetic every classic map shares: where a point
// of latitude and west longitude lies in the viewer frame of a central
// meridian and an inclination.
#pragma once

// The direction of the surface point at latitude lat and west longitude lon
// (degrees) in the viewer frame of a map with central meridian cm (degrees)
// and inclination b0 (radians): x east, y north, z towards the observer.
void view_direction(double cm, double b0, double lat, double lon, double out[3]);
