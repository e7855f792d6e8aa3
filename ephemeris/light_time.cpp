#include "light_time.h"

#include <erfa.h>
#include <erfam.h>

#include "heliocentric.h"

namespace ephem
{

light_path trace_light(int plan94_index, const julian_date& tdb, const vec3& earth)
{
    light_path path{};
    for (int iteration = 0; iteration < 3; ++iteration) {
        path.planet = planet_at(plan94_index, {tdb.day, tdb.fraction - path.light_time_days});
        for (int i = 0; i < 3; ++i) path.rho[i] = path.planet[i] - earth[i];
        path.distance_au = eraPm(path.rho.data());
        path.light_time_days = path.distance_au * ERFA_AULT / ERFA_DAYSEC;
    }
    return path;
}

}  // namespace ephem
