#include "json_read.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <set>

#include "utf8.h"

namespace
{

constexpr int max_depth = 64;

struct json_cursor {
    std::string_view text;
    size_t pos = 0;
    std::string error;

    bool fail(const char* what)
    {
        if (error.empty()) error = std::string(what) + " at byte " + std::to_string(pos);
        return false;
    }
    bool at_end() const { return pos >= text.size(); }
    char peek() const { return at_end() ? '\0' : text[pos]; }
    void skip_space()
    {
        while (!at_end()) {
            const char c = text[pos];
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
            pos++;
        }
    }
    bool literal(std::string_view word)
    {
        if (text.substr(pos, word.size()) != word) return fail("unknown word");
        pos += word.size();
        return true;
    }
};

bool parse_value(json_cursor& in, json_value& out, int depth);

int hex_digit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool read_hex4(json_cursor& in, uint32_t& code)
{
    if (in.text.size() - in.pos < 4) return in.fail("short \\u escape");
    code = 0;
    for (int i = 0; i < 4; i++) {
        const int d = hex_digit(in.text[in.pos + i]);
        if (d < 0) return in.fail("bad \\u escape");
        code = code * 16 + static_cast<uint32_t>(d);
    }
    in.pos += 4;
    return true;
}

void append_utf8(std::string& s, uint32_t code)
{
    if (code < 0x80) {
        s += static_cast<char>(code);
    } else if (code < 0x800) {
        s += static_cast<char>(0xC0 | (code >> 6));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        s += static_cast<char>(0xE0 | (code >> 12));
        s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        s += static_cast<char>(0xF0 | (code >> 18));
        s += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        s += static_cast<char>(0x80 | (code & 0x3F));
    }
}

bool parse_escape(json_cursor& in, std::string& s)
{
    if (in.at_end()) return in.fail("unterminated string");
    const char c = in.text[in.pos++];
    switch (c) {
        case '"':
            s += '"';
            return true;
        case '\\':
            s += '\\';
            return true;
        case '/':
            s += '/';
            return true;
        case 'b':
            s += '\b';
            return true;
        case 'f':
            s += '\f';
            return true;
        case 'n':
            s += '\n';
            return true;
        case 'r':
            s += '\r';
            return true;
        case 't':
            s += '\t';
            return true;
        case 'u':
            break;
        default:
            return in.fail("bad escape");
    }
    uint32_t code;
    if (!read_hex4(in, code)) return false;
    if (code >= 0xDC00 && code <= 0xDFFF) return in.fail("lone low surrogate");
    if (code >= 0xD800 && code <= 0xDBFF) {
        uint32_t low;
        if (in.text.substr(in.pos, 2) != "\\u") return in.fail("lone high surrogate");
        in.pos += 2;
        if (!read_hex4(in, low)) return false;
        if (low < 0xDC00 || low > 0xDFFF) return in.fail("lone high surrogate");
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
    }
    append_utf8(s, code);
    return true;
}

bool parse_string(json_cursor& in, std::string& s)
{
    in.pos++;  // the opening quote
    while (true) {
        if (in.at_end()) return in.fail("unterminated string");
        const unsigned char c = static_cast<unsigned char>(in.text[in.pos]);
        if (c == '"') {
            in.pos++;
            return true;
        }
        if (c < 0x20) return in.fail("control character in string");
        if (c >= 0x80) {
            const size_t n = utf8_sequence(in.text.substr(in.pos));
            if (n == 0) return in.fail("invalid UTF-8 in string");
            s.append(in.text.substr(in.pos, n));
            in.pos += n;
            continue;
        }
        in.pos++;
        if (c == '\\') {
            if (!parse_escape(in, s)) return false;
        } else {
            s += static_cast<char>(c);
        }
    }
}

// The JSON number grammar, checked before the conversion.
bool parse_number(json_cursor& in, double& value)
{
    const size_t start = in.pos;
    auto digits = [&in]() {
        const size_t from = in.pos;
        while (!in.at_end() && in.peek() >= '0' && in.peek() <= '9') in.pos++;
        return in.pos - from;
    };
    if (in.peek() == '-') in.pos++;
    if (in.peek() == '0') {
        in.pos++;
    } else if (digits() == 0) {
        return in.fail("bad number");
    }
    if (in.peek() == '.') {
        in.pos++;
        if (digits() == 0) return in.fail("bad number");
    }
    if (in.peek() == 'e' || in.peek() == 'E') {
        in.pos++;
        if (in.peek() == '+' || in.peek() == '-') in.pos++;
        if (digits() == 0) return in.fail("bad number");
    }
    const char* first = in.text.data() + start;
    const char* last = in.text.data() + in.pos;
    const auto result = std::from_chars(first, last, value);
    if (result.ec != std::errc() || result.ptr != last || !std::isfinite(value))
        return in.fail("number out of range");
    return true;
}

bool parse_array(json_cursor& in, json_value& out, int depth)
{
    in.pos++;
    out.type = json_value::kind::array;
    in.skip_space();
    if (in.peek() == ']') {
        in.pos++;
        return true;
    }
    while (true) {
        out.items.emplace_back();
        if (!parse_value(in, out.items.back(), depth + 1)) return false;
        in.skip_space();
        if (in.peek() == ',') {
            in.pos++;
        } else if (in.peek() == ']') {
            in.pos++;
            return true;
        } else {
            return in.fail("expected , or ]");
        }
    }
}

bool parse_object(json_cursor& in, json_value& out, int depth)
{
    in.pos++;
    out.type = json_value::kind::object;
    in.skip_space();
    if (in.peek() == '}') {
        in.pos++;
        return true;
    }
    std::set<std::string> seen;
    while (true) {
        in.skip_space();
        if (in.peek() != '"') return in.fail("expected a key");
        std::string key;
        if (!parse_string(in, key)) return false;
        if (!seen.insert(key).second) return in.fail("duplicate key");
        in.skip_space();
        if (in.peek() != ':') return in.fail("expected :");
        in.pos++;
        out.keys.push_back(std::move(key));
        out.items.emplace_back();
        if (!parse_value(in, out.items.back(), depth + 1)) return false;
        in.skip_space();
        if (in.peek() == ',') {
            in.pos++;
        } else if (in.peek() == '}') {
            in.pos++;
            return true;
        } else {
            return in.fail("expected , or }");
        }
    }
}

bool parse_value(json_cursor& in, json_value& out, int depth)
{
    if (depth >= max_depth) return in.fail("nested too deeply");
    in.skip_space();
    switch (in.peek()) {
        case '{':
            return parse_object(in, out, depth);
        case '[':
            return parse_array(in, out, depth);
        case '"':
            out.type = json_value::kind::string;
            return parse_string(in, out.text);
        case 't':
            out.type = json_value::kind::boolean;
            out.boolean = true;
            return in.literal("true");
        case 'f':
            out.type = json_value::kind::boolean;
            return in.literal("false");
        case 'n':
            out.type = json_value::kind::null;
            return in.literal("null");
        case '\0':
            if (in.at_end()) return in.fail("unexpected end");
            return in.fail("unexpected character");
        default:
            if (in.peek() == '-' || (in.peek() >= '0' && in.peek() <= '9')) {
                out.type = json_value::kind::number;
                return parse_number(in, out.number);
            }
            return in.fail("unexpected character");
    }
}

}  // namespace

const json_value* json_value::find(std::string_view key) const
{
    if (type != kind::object) return nullptr;
    for (size_t k = 0; k < keys.size(); k++)
        if (keys[k] == key) return &items[k];
    return nullptr;
}

bool parse_json(std::string_view text, json_value& out, std::string& error)
{
    json_cursor in;
    in.text = text;
    out = json_value{};
    if (!parse_value(in, out, 0)) {
        error = in.error;
        return false;
    }
    in.skip_space();
    if (!in.at_end()) {
        error = "text after the value at byte " + std::to_string(in.pos);
        return false;
    }
    return true;
}
