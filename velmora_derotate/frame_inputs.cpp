#include "frame_inputs.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdio>

#include "decoded.h"
#include "frame_time.h"
#include "read_image.h"
#include "utc_time.h"

namespace
{

bool is_file(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

bool is_regular_file(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string minutes_text(double minutes)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", minutes);
    return text;
}

}  // namespace

void split_frame_argument(const std::string& argument, std::string& path, std::string& time)
{
    path = argument;
    time.clear();
    const size_t at = argument.rfind('@');
    if (at == std::string::npos || is_file(argument)) return;
    const std::string after = argument.substr(at + 1);
    if (!ephem::parse_utc_time(after)) return;
    path = argument.substr(0, at);
    time = after;
}

bool read_frame_inputs(const std::vector<std::string>& arguments, std::vector<frame_input>& out,
                       std::string& message)
{
    out.assign(arguments.size(), frame_input{});
    for (size_t k = 0; k < arguments.size(); k++) {
        frame_input& f = out[k];
        f.index = static_cast<int>(k) + 1;
        f.argument = arguments[k];
        split_frame_argument(f.argument, f.path, f.time_text);
        const size_t at = f.argument.rfind('@');
        if (f.time_text.empty() && at != std::string::npos && !is_file(f.argument) &&
            is_file(f.argument.substr(0, at))) {
            message = "Frame " + f.argument.substr(0, at) + ": " + f.argument.substr(at + 1) +
                      " after @ is not a UTC time YYYY-MM-DDTHH:MM[:SS[.sss]] within "
                      "1900...2100.\n";
            return false;
        }
        // The header alone: the file must be one the reader takes, and a
        // FITS frame's DATE-OBS and EXPTIME tell its time before the frames
        // are decoded. The frames are read more than once, so not from a
        // pipe.
        if (is_file(f.path) && !is_regular_file(f.path)) {
            message = "Frame " + f.path +
                      " is not a regular file (the frames are read more than once).\n";
            return false;
        }
        decoded_image header;
        decode_request request;
        request.header_only = true;
        if (!decode_image(f.path.c_str(), header, request, message)) return false;
        f.grey = header.channels == 1;
        f.clock = {f.path, header.date_obs, header.exptime};
        std::optional<ephem::time_scales> time;
        if (!frame_time(f.time_text, f.clock, time, f.time_source, message)) {
            // The frame's own time is given after its name here.
            const size_t give = message.find("(give --time)");
            if (give != std::string::npos) message.replace(give, 13, "(give FRAME@UTC)");
            return false;
        }
        if (!time) {
            message = "Frame " + f.path + " has no time: give it as " + f.path +
                      "@UTC (it has no FITS DATE-OBS and its name does not start with "
                      "YYYY-MM-DD-HHMM_T).\n";
            return false;
        }
        if (f.time_source == "--time") f.time_source = "FRAME@UTC";
        f.time = *time;
        f.time_utc = ephem::utc_text(time->utc);
    }
    return true;
}

double minutes_between(const ephem::time_scales& a, const ephem::time_scales& b)
{
    return ((a.tt.day - b.tt.day) + (a.tt.fraction - b.tt.fraction)) * 1440;
}

bool choose_instant(const derotate_options& opt, std::vector<frame_input>& frames,
                    derotation_instant& out, std::string& message)
{
    if (!opt.to.empty()) {
        const auto utc = ephem::parse_utc_time(opt.to);
        const auto time = utc ? ephem::to_time_scales(*utc) : std::nullopt;
        if (!time) {
            message = "Option --to " + opt.to +
                      " is not a UTC time YYYY-MM-DDTHH:MM[:SS[.sss]] within 1900...2100.\n";
            return false;
        }
        out.time = *time;
    } else {
        size_t first = 0, last = 0;
        for (size_t k = 1; k < frames.size(); k++) {
            if (minutes_between(frames[k].time, frames[first].time) < 0) first = k;
            if (minutes_between(frames[k].time, frames[last].time) > 0) last = k;
        }
        // Half way between the two in UTC; the text to the millisecond is
        // what the instant's observation is computed for.
        const ephem::julian_date& a = frames[first].time.utc;
        const ephem::julian_date& b = frames[last].time.utc;
        const ephem::julian_date middle = {(a.day + b.day) / 2, (a.fraction + b.fraction) / 2};
        const auto utc = ephem::parse_utc_time(ephem::utc_text(middle));
        const auto time = utc ? ephem::to_time_scales(*utc) : std::nullopt;
        if (!time) {
            message =
                "The middle of the frames' times can't be told (a leap second?): give --to.\n";
            return false;
        }
        out.time = *time;
    }
    out.time_utc = ephem::utc_text(out.time.utc);
    for (frame_input& f : frames) {
        f.minutes = minutes_between(f.time, out.time);
        if (std::fabs(f.minutes) > opt.max_span) {
            message = "Frame " + f.path + " (" + f.time_utc + ") is " +
                      minutes_text(std::fabs(f.minutes)) + " minutes from the instant " +
                      out.time_utc + ", more than --max-span " + minutes_text(opt.max_span) + ".\n";
            return false;
        }
    }
    return true;
}

size_t reference_frame(const derotate_options& opt, const std::vector<frame_input>& frames)
{
    if (opt.reference) return static_cast<size_t>(*opt.reference - 1);
    if (opt.rgb) return 1;
    size_t best = 0;
    for (size_t k = 1; k < frames.size(); k++)
        if (distance_from_instant(frames[k]) < distance_from_instant(frames[best])) best = k;
    return best;
}

long long distance_from_instant(const frame_input& f)
{
    return std::llround(std::fabs(f.minutes) * 60e6);
}
