#include "time_scales.h"

#include <erfa.h>
#include <erfam.h>

#include <cmath>
#include <cstdio>

namespace ephem
{

namespace
{

leap_second_status leap_status(int dat_status, int year)
{
    if (dat_status != 1) return leap_second_status::known;
    return year < 1960 ? leap_second_status::before_utc : leap_second_status::after_table;
}

// The length of the UTC day starting at JD `day` (x.5) by ERFA's table.
double erfa_day_seconds(double day)
{
    int year = 0, month = 0, d = 0;
    double fraction = 0, today = 0, tomorrow = 0;
    if (eraJd2cal(day, 0.0, &year, &month, &d, &fraction) != 0) return ERFA_DAYSEC;
    eraDat(year, month, d, 0.0, &today);
    if (eraJd2cal(day, 1.0, &year, &month, &d, &fraction) != 0) return ERFA_DAYSEC;
    eraDat(year, month, d, 0.0, &tomorrow);
    // Before 1972 the drift of TAI - UTC is no leap second.
    const double step = tomorrow - today;
    return step == 1.0 || step == -1.0 ? ERFA_DAYSEC + step : ERFA_DAYSEC;
}

// TAI - UTC on the day `mjd` by the list's steps alone (also past its expiry).
int last_step_value(const leap_second_list& list, long mjd, int fallback)
{
    int value = fallback;
    for (const leap_step& s : list.steps)
        if (s.mjd <= mjd) value = s.tai_minus_utc;
    return value;
}

// ERFA's TAI - UTC at the start of the day after `mjd`.
double erfa_next_day_value(double djm0, double mjd)
{
    int year = 0, month = 0, day = 0;
    double fraction = 0, value = 0;
    if (eraJd2cal(djm0, mjd + 1, &year, &month, &day, &fraction) != 0) return 0;
    eraDat(year, month, day, 0.0, &value);
    return value;
}

// The scales with TAI - UTC `dat` on the day and `next` from the next day on
// (one more: the day ends in a leap second). nullopt for a second past the
// day's end.
std::optional<time_scales> with_tai_minus_utc(double djm0, double mjd, double seconds_of_day,
                                              int dat, int next)
{
    const double day_length = ERFA_DAYSEC + (next - dat);
    if (seconds_of_day >= day_length) return std::nullopt;
    time_scales s{};
    // ERFA's quasi-JD: the fraction of a day of day_length seconds.
    s.utc = {djm0 + mjd, seconds_of_day / day_length};
    s.tt = {djm0 + mjd, (seconds_of_day + dat + 32.184) / ERFA_DAYSEC};
    s.tt_minus_utc = dat + 32.184;
    s.utc_day_seconds = day_length;
    return s;
}

// TT from UTC through ERFA's own table.
std::optional<time_scales> with_erfa_table(const utc_time& t)
{
    time_scales s{};
    const int status = eraDtf2d("UTC", t.year, t.month, t.day, t.hour, t.minute, t.second,
                                &s.utc.day, &s.utc.fraction);
    // +2: the time runs past the end of the day, i.e. a second 60 where no leap second was
    // inserted.
    if (status < 0 || status >= 2) return std::nullopt;
    julian_date tai{};
    if (eraUtctai(s.utc.day, s.utc.fraction, &tai.day, &tai.fraction) < 0) return std::nullopt;
    if (eraTaitt(tai.day, tai.fraction, &s.tt.day, &s.tt.fraction) != 0) return std::nullopt;
    s.utc_day_seconds = erfa_day_seconds(s.utc.day);
    return s;
}

}  // namespace

std::optional<time_scales> to_time_scales(const utc_time& t)
{
    return to_time_scales(t, system_leap_second_list());
}

std::optional<time_scales> to_time_scales(const utc_time& t, const leap_second_list& list)
{
    double djm0 = 0, mjd = 0;
    if (eraCal2jd(t.year, t.month, t.day, &djm0, &mjd) != 0) return std::nullopt;
    const double seconds_of_day = t.hour * 3600.0 + t.minute * 60.0 + t.second;
    const double day_fraction = seconds_of_day / ERFA_DAYSEC;
    double erfa_value = 0.0;
    const int dat_status =
        eraDat(t.year, t.month, t.day, day_fraction > 1.0 ? 1.0 : day_fraction, &erfa_value);
    const long day = static_cast<long>(mjd);

    // The list where it is valid; where it agrees with ERFA (on the day and
    // the next), ERFA's own arithmetic, so that the times stay ERFA's to the
    // last bit.
    std::optional<time_scales> s;
    leap_second_status status = leap_status(dat_status, t.year);
    int listed = 0;
    if (list_tai_minus_utc(list, day, listed)) {
        const int next = last_step_value(list, day + 1, listed);
        status = leap_second_status::known;
        if (listed == erfa_value && next == erfa_next_day_value(djm0, mjd)) {
            s = with_erfa_table(t);
            if (s) s->tt_minus_utc = erfa_value + 32.184;
        } else {
            s = with_tai_minus_utc(djm0, mjd, seconds_of_day, listed, next);
        }
    } else if (status == leap_second_status::after_table && !list.steps.empty() &&
               list.steps.back().tai_minus_utc > erfa_value) {
        // Past both: the later of the two last values.
        const int last = list.steps.back().tai_minus_utc;
        s = with_tai_minus_utc(djm0, mjd, seconds_of_day, last, last);
    } else {
        s = with_erfa_table(t);
        if (s) s->tt_minus_utc = erfa_value + 32.184;
    }
    if (!s) return std::nullopt;
    s->leap_seconds = status;
    const double tdb_minus_tt = eraDtdb(s->tt.day, s->tt.fraction, day_fraction, 0.0, 0.0, 0.0);
    s->tdb = {s->tt.day, s->tt.fraction + tdb_minus_tt / ERFA_DAYSEC};
    return s;
}

double days_since_j2000(const julian_date& date)
{
    return (date.day - ERFA_DJ00) + date.fraction;
}

std::string utc_text(const julian_date& utc)
{
    int year = 0, month = 0, day = 0, hmsf[4] = {};
    eraD2dtf("UTC", 3, utc.day, utc.fraction, &year, &month, &day, hmsf);
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", year, month, day,
                  hmsf[0], hmsf[1], hmsf[2], hmsf[3]);
    return text;
}

std::string utc_text(const time_scales& t)
{
    if (t.utc_day_seconds == erfa_day_seconds(t.utc.day)) return utc_text(t.utc);
    // A leap-second day ERFA does not know: the clock read off the day's own length.
    const long long ms = std::llround(t.utc.fraction * t.utc_day_seconds * 1000);
    const long long day_ms = std::llround(t.utc_day_seconds * 1000);
    const bool next_day = ms >= day_ms;
    int year = 0, month = 0, day = 0;
    double fraction = 0;
    eraJd2cal(t.utc.day, next_day ? 1.0 : 0.0, &year, &month, &day, &fraction);
    const long long of_day = next_day ? ms - day_ms : ms;
    long long hour = of_day / 3600000, minute = of_day / 60000 % 60, second = of_day / 1000 % 60;
    if (of_day >= 86400000) hour = 23, minute = 59, second = 60 + (of_day - 86400000) / 1000;
    char text[160];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02lld:%02lld:%02lld.%03lldZ", year, month,
                  day, hour, minute, second, of_day % 1000);
    return text;
}

}  // namespace ephem
