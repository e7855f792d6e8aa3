#include "leap_seconds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace ephem
{

namespace
{

constexpr long seconds_a_day = 86400;
// 1900-01-01, the start of the list's NTP seconds, as a Modified Julian Date.
constexpr long ntp_epoch_mjd = 15020;
constexpr size_t max_list_bytes = size_t{1} << 20;

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// A whole number of up to 12 digits at s[i...], blanks before it skipped.
bool read_whole(std::string_view s, size_t& i, long& value)
{
    while (i < s.size() && is_blank(s[i])) i++;
    const size_t start = i;
    value = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < 12)
        value = value * 10 + (s[i++] - '0');
    return i > start && (i == s.size() || !(s[i] >= '0' && s[i] <= '9'));
}

bool rest_is_comment(std::string_view s, size_t i)
{
    while (i < s.size() && is_blank(s[i])) i++;
    return i == s.size() || s[i] == '#';
}

// A day's start from NTP seconds; false when it is not one.
bool ntp_day(long ntp, long& mjd)
{
    if (ntp % seconds_a_day != 0) return false;
    mjd = ntp / seconds_a_day + ntp_epoch_mjd;
    return true;
}

}  // namespace

bool parse_leap_second_list(std::string_view text, leap_second_list& out)
{
    out = leap_second_list{};
    leap_second_list list;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.size() >= 2 && line[0] == '#' && line[1] == '@') {
            size_t i = 2;
            long ntp = 0;
            if (!read_whole(line, i, ntp) || !rest_is_comment(line, i) ||
                !ntp_day(ntp, list.expires_mjd))
                return false;
            continue;
        }
        if (rest_is_comment(line, 0)) continue;
        size_t i = 0;
        long ntp = 0, dtai = 0;
        leap_step step;
        if (!read_whole(line, i, ntp) || !read_whole(line, i, dtai) || !rest_is_comment(line, i) ||
            !ntp_day(ntp, step.mjd) || dtai > 1000)
            return false;
        step.tai_minus_utc = static_cast<int>(dtai);
        if (!list.steps.empty() && step.mjd <= list.steps.back().mjd) return false;
        list.steps.push_back(step);
    }
    if (list.steps.empty() || list.expires_mjd <= list.steps.back().mjd) return false;
    out = std::move(list);
    return true;
}

std::string leap_second_list_path()
{
    const char* own = std::getenv("VELMORA_LEAP_SECONDS");
    return own != nullptr && *own != '\0' ? own : "/usr/share/zoneinfo/leap-seconds.list";
}

leap_second_list system_leap_second_list()
{
    leap_second_list list;
    const std::string path = leap_second_list_path();
    // Opened without waiting on it: a FIFO or a device in its place is not read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return list;
    struct stat st;
    std::string text;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
              static_cast<unsigned long long>(st.st_size) <= max_list_bytes;
    if (ok) {
        text.resize(static_cast<size_t>(st.st_size));
        size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = read(fd, text.data() + got, text.size() - got);
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        ok = got == text.size();
    }
    close(fd);
    if (ok) parse_leap_second_list(text, list);
    return list;
}

bool list_tai_minus_utc(const leap_second_list& list, long mjd, int& seconds)
{
    if (list.steps.empty() || mjd < list.steps.front().mjd || mjd >= list.expires_mjd) return false;
    for (const leap_step& s : list.steps)
        if (s.mjd <= mjd) seconds = s.tai_minus_utc;
    return true;
}

}  // namespace ephem
