#include <charconv>

#include "utc_time.h"

namespace ephem
{

namespace
{

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// Reads exactly `width` digits at `pos` and moves past them.
std::optional<int> read_digits(std::string_view text, std::size_t& pos, std::size_t width)
{
    if (pos + width > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < width; ++i) {
        const char c = text[pos + i];
        if (!is_digit(c)) return std::nullopt;
        value = value * 10 + (c - '0');
    }
    pos += width;
    return value;
}

bool read_char(std::string_view text, std::size_t& pos, std::string_view allowed)
{
    if (pos >= text.size() || allowed.find(text[pos]) == std::string_view::npos) return false;
    ++pos;
    return true;
}

// SS or SS.fff
std::optional<double> read_seconds(std::string_view text, std::size_t& pos)
{
    const std::size_t start = pos;
    if (!read_digits(text, pos, 2)) return std::nullopt;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        const std::size_t fraction_start = pos;
        while (pos < text.size() && is_digit(text[pos])) ++pos;
        if (pos == fraction_start) return std::nullopt;
    }
    double second = 0.0;
    const auto [end, error] = std::from_chars(text.data() + start, text.data() + pos, second);
    if (error != std::errc() || end != text.data() + pos) return std::nullopt;
    return second;
}

bool is_leap_year(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int days_in_month(int year, int month)
{
    constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap_year(year) ? 29 : days[month - 1];
}

bool fields_in_range(const utc_time& t)
{
    return t.year >= first_year && t.year <= last_year && t.month >= 1 && t.month <= 12 &&
           t.day >= 1 && t.day <= days_in_month(t.year, t.month) && t.hour <= 23 &&
           t.minute <= 59 && t.second < 61.0;
}

// Z, +00:00, or nothing.
bool read_utc_designator(std::string_view rest)
{
    return rest.empty() || rest == "Z" || rest == "z" || rest == "+00:00";
}

}  // namespace

std::optional<utc_time> parse_utc_time(std::string_view text)
{
    std::size_t pos = 0;
    const auto year = read_digits(text, pos, 4);
    if (!year || !read_char(text, pos, "-")) return std::nullopt;
    const auto month = read_digits(text, pos, 2);
    if (!month || !read_char(text, pos, "-")) return std::nullopt;
    const auto day = read_digits(text, pos, 2);
    if (!day || !read_char(text, pos, "Tt ")) return std::nullopt;
    const auto hour = read_digits(text, pos, 2);
    if (!hour || !read_char(text, pos, ":")) return std::nullopt;
    const auto minute = read_digits(text, pos, 2);
    if (!minute) return std::nullopt;
    double second = 0.0;
    if (pos < text.size() && text[pos] == ':') {
        ++pos;
        const auto s = read_seconds(text, pos);
        if (!s) return std::nullopt;
        second = *s;
    }
    if (!read_utc_designator(text.substr(pos))) return std::nullopt;

    const utc_time t{*year, *month, *day, *hour, *minute, second};
    if (!fields_in_range(t)) return std::nullopt;
    return t;
}

}  // namespace ephem
