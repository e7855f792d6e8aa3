#include "frame_time.h"

#include <erfa.h>

#include <cstdio>

#include "ephemeris_messages.h"

namespace
{

bool digits_at(std::string_view s, size_t pos, size_t count)
{
    for (size_t i = pos; i < pos + count; i++)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

}  // namespace

std::optional<std::string> time_text_from_file_name(std::string_view path)
{
    const size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    // YYYY-MM-DD-HHMM_T
    if (name.size() < 17) return std::nullopt;
    if (!digits_at(name, 0, 4) || name[4] != '-' || !digits_at(name, 5, 2) || name[7] != '-' ||
        !digits_at(name, 8, 2) || name[10] != '-' || !digits_at(name, 11, 4) || name[15] != '_' ||
        !digits_at(name, 16, 1))
        return std::nullopt;
    const int tenths = name[16] - '0';
    std::string text(name.substr(0, 10));
    text += 'T';
    text += name.substr(11, 2);
    text += ':';
    text += name.substr(13, 2);
    char seconds[8];
    std::snprintf(seconds, sizeof seconds, ":%02d", tenths * 6);
    text += seconds;
    return text;
}

std::optional<ephem::utc_time> add_seconds(const ephem::utc_time& t, double seconds)
{
    double d1 = 0, d2 = 0;
    if (eraDtf2d("UTC", t.year, t.month, t.day, t.hour, t.minute, t.second, &d1, &d2) < 0)
        return std::nullopt;
    d2 += seconds / 86400.0;
    int year = 0, month = 0, day = 0, hmsf[4] = {0, 0, 0, 0};
    if (eraD2dtf("UTC", 6, d1, d2, &year, &month, &day, hmsf) < 0) return std::nullopt;
    ephem::utc_time out{year, month, day, hmsf[0], hmsf[1], hmsf[2] + hmsf[3] * 1e-6};
    return out;
}

std::string utc_time_text(const ephem::utc_time& t)
{
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%09.6f", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return text;
}

bool frame_time(const std::string& time_text, const frame_clock& clock,
                std::optional<ephem::time_scales>& time, std::string& source, std::string& message,
                std::vector<std::string>* warnings)
{
    std::string text;
    std::optional<ephem::utc_time> utc;
    if (!time_text.empty()) {
        source = "--time";
        text = time_text;
        utc = ephem::parse_utc_time(text);
    } else if (!clock.date_obs.empty()) {
        source = "DATE-OBS";
        utc = ephem::parse_utc_time(clock.date_obs);
        if (!utc) {
            message = "Frame " + clock.path + " has DATE-OBS " + clock.date_obs +
                      ", not a UTC time YYYY-MM-DDTHH:MM[:SS] (give --time).\n";
            return false;
        }
        if (clock.exptime > 0) {
            // The middle of the exposure must still be a time the ephemeris
            // covers: an absurd EXPTIME is refused, not mapped in another
            // century.
            const auto middle = add_seconds(*utc, clock.exptime / 2);
            if (!middle || middle->year < ephem::first_year || middle->year > ephem::last_year) {
                char exposure[64];
                std::snprintf(exposure, sizeof exposure, "%g", clock.exptime);
                message = "Frame " + clock.path + ": DATE-OBS " + clock.date_obs +
                          " plus half of EXPTIME " + exposure + " s is " +
                          (middle ? utc_time_text(*middle) : std::string("no date")) +
                          ", outside the years 1900...2100 of the ephemeris (give --time).\n";
                return false;
            }
            utc = middle;
        }
        text = clock.date_obs;
    } else if (const auto from_name = time_text_from_file_name(clock.path)) {
        source = "file name";
        text = *from_name;
        utc = ephem::parse_utc_time(text);
    } else {
        return true;
    }
    if (utc) time = ephem::to_time_scales(*utc);
    if (!time) {
        message = ephem::invalid_time_message(text);
        return false;
    }
    if (warnings == nullptr) {
        ephem::warn_about_leap_seconds(*time, text);
    } else {
        const std::string warning = ephem::leap_second_warning(*time, text);
        if (!warning.empty()) warnings->push_back(warning);
    }
    return true;
}
