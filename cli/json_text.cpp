#include "json_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "utf8.h"

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (size_t i = 0; i < text.size(); i++) {
        const char ch = text[i];
        const unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 0x80) {
            // A byte that is not part of well-formed UTF-8 (a file name in
            // another encoding) becomes U+FFFD, so that the text stays JSON.
            const size_t n = utf8_sequence(text.substr(i));
            if (n == 0) {
                out += "\\ufffd";
            } else {
                out.append(text.substr(i, n));
                i += n - 1;
            }
            continue;
        }
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += ch;
                }
        }
    }
    out += '"';
    return out;
}

std::string json_number(double value)
{
    if (!std::isfinite(value)) return "null";
    if (value == 0) return "0";  // also for -0
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

std::string json_number(const std::optional<double>& value)
{
    return value ? json_number(*value) : "null";
}

std::string json_bool(bool value)
{
    return value ? "true" : "false";
}

std::string json_object(const json_members& members)
{
    std::string out = "{";
    for (size_t i = 0; i < members.size(); i++) {
        if (i) out += ", ";
        out += json_string(members[i].first);
        out += ": ";
        out += members[i].second;
    }
    out += "}";
    return out;
}

std::string json_array(const std::vector<std::string>& values)
{
    std::string out = "[";
    for (size_t i = 0; i < values.size(); i++) {
        if (i) out += ", ";
        out += values[i];
    }
    out += "]";
    return out;
}
