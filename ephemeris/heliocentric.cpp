#include "heliocentric.h"

#include <erfa.h>
#include <erfam.h>

namespace ephem
{

earth_state earth_at(const julian_date& tdb)
{
    double heliocentric[2][3], barycentric[2][3];
    eraEpv00(tdb.day, tdb.fraction, heliocentric, barycentric);
    return {{heliocentric[0][0], heliocentric[0][1], heliocentric[0][2]},
            {barycentric[1][0], barycentric[1][1], barycentric[1][2]}};
}

vec3 planet_at(int plan94_index, const julian_date& tdb)
{
    double pv[2][3];
    // Nonzero status only outside 1000...3000 or for a bad index, neither possible from the table.
    eraPlan94(tdb.day, tdb.fraction, plan94_index, pv);

    double bias[3][3], precession[3][3], bias_precession[3][3];
    eraBp06(ERFA_DJ00, 0.0, bias, precession, bias_precession);
    vec3 icrs{};
    eraTrxp(bias, pv[0], icrs.data());
    return icrs;
}

}  // namespace ephem
