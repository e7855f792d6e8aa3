#include "point_list.h"

#include <sys/types.h>

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "cli.h"

namespace
{

bool is_blank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view s)
{
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

// The next blank-separated word of s, taken off its front.
std::string_view next_word(std::string_view& s)
{
    s = trimmed(s);
    size_t n = 0;
    while (n < s.size() && !is_blank(s[n])) n++;
    const std::string_view word = s.substr(0, n);
    s.remove_prefix(n);
    return word;
}

bool number_of(std::string_view text, double& v)
{
    return !text.empty() && parse_number(std::string(text).c_str(), v);
}

// One line of a list: false when it is not "X Y [label]".
bool parse_list_line(std::string_view line, point_request& p)
{
    if (!number_of(next_word(line), p.x) || !number_of(next_word(line), p.y)) return false;
    const std::string_view label = trimmed(line);
    p.label = label.empty() ? std::nullopt : std::optional<std::string>(label);
    return true;
}

}  // namespace

bool parse_point_argument(const std::string& text, point_request& out)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos || text.find(',', comma + 1) != std::string::npos) return false;
    point_request p;
    if (!number_of(std::string_view(text).substr(0, comma), p.x) ||
        !number_of(std::string_view(text).substr(comma + 1), p.y))
        return false;
    out = p;
    return true;
}

bool read_point_list(const std::string& path, std::vector<point_request>& out, std::string& message)
{
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) {
        message = "Cannot read list " + path + ".\n";
        return false;
    }
    char* buffer = nullptr;
    size_t capacity = 0;
    long number = 0;
    bool ok = true;
    ssize_t got;
    while ((got = getline(&buffer, &capacity, f)) >= 0) {
        number++;
        const std::string_view text = trimmed(std::string_view(buffer, static_cast<size_t>(got)));
        if (text.empty() || text.front() == '#') continue;
        point_request p;
        if (!parse_list_line(text, p)) {
            message =
                "List " + path + ", line " + std::to_string(number) + " is not X Y [label].\n";
            ok = false;
            break;
        }
        out.push_back(std::move(p));
    }
    std::free(buffer);
    if (ok && std::ferror(f)) {
        message = "Cannot read list " + path + ".\n";
        ok = false;
    }
    std::fclose(f);
    return ok;
}
