#include "body_frame.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>

namespace ephem
{

mat3 body_fixed_matrix(const orientation& o)
{
    mat3 m{};
    eraIr(m.r);
    eraRz((90.0 + o.pole_ra) * ERFA_DD2R, m.r);
    eraRx((90.0 - o.pole_dec) * ERFA_DD2R, m.r);
    eraRz(o.w * ERFA_DD2R, m.r);
    return m;
}

surface_point sub_point(const orientation& o, const vec3& direction)
{
    mat3 m = body_fixed_matrix(o);
    vec3 d = direction;
    vec3 v{};
    eraRxp(m.r, d.data(), v.data());
    const double latitude = std::atan2(v[2], std::hypot(v[0], v[1]));
    const double west_longitude = eraAnp(-std::atan2(v[1], v[0]));
    return {latitude * ERFA_DR2D, west_longitude * ERFA_DR2D};
}

}  // namespace ephem
