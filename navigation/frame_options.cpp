#include "frame_options.h"

#include <cmath>

namespace
{

// The most pixels a frame has on a side: the readers take no more pixels in
// all.
constexpr double max_frame_side = 134217728;

}  // namespace

std::vector<cli_option> frame_option_table(frame_options& o, unsigned groups)
{
    using k = option_kind;
    static constexpr value_range sun_items[] = {{0, 360}, {-90, 90}};
    // No frame is wider or higher than max_frame_side pixels; a disk beyond
    // would only overflow the sizes that grow with its radius.
    constexpr double side = max_frame_side;
    static constexpr value_range disk_items[] = {
        {-side, side}, {-side, side}, {0, side, true}, {0, side, true}};
    observation_request& r = o.request;
    std::vector<cli_option> table;
    if (groups & observation_group) {
        table.push_back({.name = "--planet",
                         .kind = k::text,
                         .value = "NAME",
                         .help = "mercury, venus, mars, jupiter or saturn: CM, B0, P and the Sun\n"
                                 "from the time of the frame",
                         .target = &r.planet});
        table.push_back({.name = "--time",
                         .kind = k::text,
                         .value = "UTC",
                         .help =
                             "YYYY-MM-DDTHH:MM[:SS[.sss]]; default: FITS DATE-OBS (+ EXPTIME/2)\n"
                             "or a file name starting YYYY-MM-DD-HHMM_T (T tenths of a minute)",
                         .target = &r.time});
        table.push_back({.name = "--system",
                         .kind = k::choice,
                         .value = "I|II|III",
                         .help = "Jupiter's longitude system (default II); Saturn's is III",
                         .choices = "I|II|III",
                         .any_case = true,
                         .what = "Longitude system",
                         .target = &r.system});
        table.push_back({.name = "--cm",
                         .kind = k::number,
                         .value = "DEG",
                         .help = "central meridian and inclination, overriding the ephemeris",
                         .range = {0, 360},
                         .what = "Central meridian",
                         .range_text = "in range 0...360",
                         .label = "--cm DEG, --b0 DEG",
                         .target = &r.cm});
        table.push_back({.name = "--b0",
                         .kind = k::number,
                         .value = "DEG",
                         .range = {-90, 90},
                         .what = "Inclination",
                         .range_text = "in range -90...+90",
                         .target = &r.b0});
        table.push_back({.name = "--sun",
                         .kind = k::numbers,
                         .value = "LON,LAT",
                         .help = "sub-solar point, overriding the ephemeris",
                         .min_count = 2,
                         .max_count = 2,
                         .items = sun_items,
                         .what = "Sub-solar point",
                         .range_text = "LON,LAT with LON 0...360 and LAT -90...+90",
                         .target = &o.sun_words});
        table.push_back({.name = "--north",
                         .kind = k::number,
                         .value = "DEG",
                         .fallback = "0",
                         .help = "celestial north on the frame, counterclockwise from up",
                         .range = {-360, 360},
                         .what = "Direction of north",
                         .range_text = "in range -360...360",
                         .target = &r.north});
        table.push_back(
            {.name = "--pa",
             .kind = k::number,
             .value = "DEG",
             .help = "the planet's north pole on the frame, -180...180 (default north + P)",
             .range = {-180, 180},
             .what = "Position angle",
             .range_text = "in range -180...180",
             .target = &r.pa});
    }
    if (groups & frame_group) {
        table.push_back(
            {.name = "--flip", .help = "the frame is mirror-imaged left-right", .target = &o.flip});
        table.push_back(
            {.name = "--disk",
             .kind = k::numbers,
             .value = "X,Y,RA[,RP]",
             .help = "the disk's centre and radii instead of the fitted ones",
             .min_count = 3,
             .max_count = 4,
             .items = disk_items,
             .what = "Disk",
             .range_text = "X,Y,RA[,RP] with radii above 0 and no value beyond +-134217728",
             .target = &o.disk_words});
        table.push_back({.name = "--ithr",
                         .kind = k::number,
                         .value = "I",
                         .help = "brightness threshold of the disk fit, 0...255",
                         .range = {0, 255},
                         .what = "Intensity threshold",
                         .range_text = "in range 0...255",
                         .target = &o.ithr});
    }
    if (groups & latitude_group)
        table.push_back({.name = "--latitude",
                         .kind = k::choice,
                         .value = "graphic|centric|classic",
                         .help = "planetographic (default), planetocentric, or\n"
                                 "the classic programs' stretched sphere",
                         .choices = "graphic|centric|classic",
                         .what = "Latitude",
                         .target = &o.latitude_word});
    if (!table.empty()) table.front().section = "Geometry:";
    return table;
}

void finish_frame_options(frame_options& o)
{
    if (o.sun_words.size() == 2) o.request.sun = sun_point{o.sun_words[1], o.sun_words[0]};
    if (o.disk_words.size() >= 3) {
        const std::vector<double>& d = o.disk_words;
        o.rp_given = d.size() == 4;
        o.disk = frame_disk{d[0], d[1], d[2], o.rp_given ? d[3] : d[2]};
    }
    if (!o.latitude_word.empty()) o.latitude = *latitude_from_name(o.latitude_word);
}

disk_request disk_request_of(const frame_options& o, const std::string& image)
{
    disk_request r;
    r.image = image;
    r.given = o.disk;
    r.rp_given = o.rp_given;
    r.ithr = o.ithr;
    return r;
}
