#include "json_fields.h"

#include <cmath>
#include <cstdlib>

std::string json_field(const std::string& json, const std::string& key)
{
    const std::string quoted = "\"" + key + "\": ";
    const size_t at = json.find(quoted);
    if (at == std::string::npos) return "";
    size_t pos = at + quoted.size();
    const size_t start = pos;
    if (pos < json.size() && json[pos] == '"') {
        pos++;
        while (pos < json.size() && json[pos] != '"') pos += json[pos] == '\\' ? 2 : 1;
        return json.substr(start, pos + 1 - start);
    }
    if (pos < json.size() && (json[pos] == '{' || json[pos] == '[')) {
        // An object or an array: to its closing bracket, brackets inside
        // strings passed over.
        int depth = 0;
        bool in_string = false;
        for (; pos < json.size(); pos++) {
            const char c = json[pos];
            if (in_string) {
                if (c == '\\')
                    pos++;
                else if (c == '"')
                    in_string = false;
                continue;
            }
            if (c == '"') in_string = true;
            if (c == '{' || c == '[') depth++;
            if ((c == '}' || c == ']') && --depth == 0) break;
        }
        return json.substr(start, pos + 1 - start);
    }
    while (pos < json.size() && json[pos] != ',' && json[pos] != '}') pos++;
    return json.substr(start, pos - start);
}

double json_field_number(const std::string& json, const std::string& key)
{
    const std::string text = json_field(json, key);
    if (text.empty()) return NAN;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() ? NAN : v;
}
