#include "planet_constants.h"

#include <cctype>

namespace ephem
{

namespace
{

// IAU 2015 rotation models (Archinal et al. 2018) and radii. Jupiter's Systems I and II take the
// IAU pole with the Astronomical Almanac's W0 values.

constexpr auto d = time_argument::days;
constexpr auto T = time_argument::centuries;
constexpr auto sine = periodic_function::sine;
constexpr auto cosine = periodic_function::cosine;

constexpr periodic_term mercury_w_terms[] = {
    {0.01067257, 174.7910857, 4.092335, d},    // M1
    {-0.00112309, 349.5821714, 8.184670, d},   // M2
    {-0.00011040, 164.3732571, 12.277005, d},  // M3
    {-0.00002539, 339.1643429, 16.369340, d},  // M4
    {-0.00000571, 153.9554286, 20.461675, d},  // M5
};

constexpr periodic_term mars_ra_terms[] = {
    {0.000068, 198.991226, 19139.4819985, T}, {0.000238, 226.292679, 38280.8511281, T},
    {0.000052, 249.663391, 57420.7251593, T}, {0.000009, 266.183510, 76560.6367950, T},
    {0.419057, 79.398797, 0.5042615, T},
};

constexpr periodic_term mars_dec_terms[] = {
    {0.000051, 122.433576, 19139.9407476, T}, {0.000141, 43.058401, 38280.8753272, T},
    {0.000031, 57.663379, 57420.7517205, T},  {0.000005, 79.476401, 76560.6495004, T},
    {1.591274, 166.325722, 0.5042615, T},
};

constexpr periodic_term mars_w_terms[] = {
    {0.000145, 129.071773, 19140.0328244, T}, {0.000157, 36.352167, 38281.0473591, T},
    {0.000040, 56.668646, 57420.9295360, T},  {0.000001, 67.364003, 76560.2552215, T},
    {0.000001, 104.792680, 95700.4387578, T}, {0.584542, 95.391654, 0.5042615, T},
};

// Ja ... Je: the nutation of Jupiter's pole driven by the Galilean satellites.
constexpr periodic_term jupiter_ra_terms[] = {
    {0.000117, 99.360714, 4850.4046, T}, {0.000938, 175.895369, 1191.9605, T},
    {0.001432, 300.323162, 262.5475, T}, {0.000030, 114.012305, 6070.2476, T},
    {0.002150, 49.511251, 64.3000, T},
};

constexpr periodic_term jupiter_dec_terms[] = {
    {0.000050, 99.360714, 4850.4046, T}, {0.000404, 175.895369, 1191.9605, T},
    {0.000617, 300.323162, 262.5475, T}, {-0.000013, 114.012305, 6070.2476, T},
    {0.000926, 49.511251, 64.3000, T},
};

constexpr angle_model jupiter_system_iii{284.95, 870.5360000, d, sine, {}};
constexpr angle_model saturn_system_iii{38.90, 810.7939024, d, sine, {}};

constexpr meridian_system jupiter_systems[] = {
    {"I", {67.1, 877.900, d, sine, {}}},
    {"II", {43.3, 870.270, d, sine, {}}},
    {"III", jupiter_system_iii},
};

constexpr meridian_system saturn_systems[] = {
    {"III", saturn_system_iii},
};

constexpr planet_constants planets[] = {
    {"mercury",
     "Mercury",
     1,
     2440.53,
     2438.26,
     {281.0103, -0.0328, T, sine, {}},
     {61.4155, -0.0049, T, cosine, {}},
     {329.5988, 6.1385108, d, sine, mercury_w_terms},
     {},
     false},
    {"venus",
     "Venus",
     2,
     6051.8,
     6051.8,
     {272.76, 0.0, T, sine, {}},
     {67.16, 0.0, T, cosine, {}},
     {160.20, -1.4813688, d, sine, {}},
     {},
     true},
    {"mars",
     "Mars",
     4,
     3396.19,
     3376.20,
     {317.269202, -0.10927547, T, sine, mars_ra_terms},
     {54.432516, -0.05827105, T, cosine, mars_dec_terms},
     {176.049863, 350.891982443297, d, sine, mars_w_terms},
     {},
     false},
    {"jupiter",
     "Jupiter",
     5,
     71492.0,
     66854.0,
     {268.056595, -0.006499, T, sine, jupiter_ra_terms},
     {64.495303, 0.002413, T, cosine, jupiter_dec_terms},
     jupiter_system_iii,
     jupiter_systems,
     false,
     "II"},
    {"saturn",
     "Saturn",
     6,
     60268.0,
     54364.0,
     {40.589, -0.036, T, sine, {}},
     {83.537, -0.004, T, cosine, {}},
     saturn_system_iii,
     saturn_systems,
     false,
     "III",
     // From the inner edge of the C ring to the outer edge of the A ring
     // (NASA NSSDCA, Saturnian Rings Fact Sheet): what hides the globe or
     // casts its shadow on it. The faint D, F, G and E rings are left out.
     74658.0,
     136775.0},
};

bool same_name(std::string_view typed, std::string_view key)
{
    if (typed.size() != key.size()) return false;
    for (std::size_t i = 0; i < key.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(typed[i])) != key[i]) return false;
    return true;
}

}  // namespace

const planet_constants* find_planet(std::string_view name)
{
    for (const planet_constants& planet : planets)
        if (same_name(name, planet.key)) return &planet;
    return nullptr;
}

}  // namespace ephem
