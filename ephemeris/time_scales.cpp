#include "time_scales.h"

#include <erfa.h>
#include <erfam.h>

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

}  // namespace

std::optional<time_scales> to_time_scales(const utc_time& t)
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

    const double day_fraction = (t.hour * 3600.0 + t.minute * 60.0 + t.second) / ERFA_DAYSEC;
    double tai_minus_utc = 0.0;
    const int dat_status =
        eraDat(t.year, t.month, t.day, day_fraction > 1.0 ? 1.0 : day_fraction, &tai_minus_utc);
    s.tt_minus_utc = tai_minus_utc + 32.184;
    s.leap_seconds = leap_status(dat_status, t.year);

    const double tdb_minus_tt = eraDtdb(s.tt.day, s.tt.fraction, day_fraction, 0.0, 0.0, 0.0);
    s.tdb = {s.tt.day, s.tt.fraction + tdb_minus_tt / ERFA_DAYSEC};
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

}  // namespace ephem
