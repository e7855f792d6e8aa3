// A small strict JSON reader for the programs' sidecar files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct json_value {
    enum class kind { null, boolean, number, string, array, object };
    kind type = kind::null;
    bool boolean = false;
    double number = 0;
    std::string text;               // a string's content (UTF-8)
    std::vector<json_value> items;  // an array's elements, or an object's member values
    std::vector<std::string> keys;  // an object's member names, in file order, one per item

    // The member named `key` of an object, or nullptr.
    const json_value* find(std::string_view key) const;
};

// Parses one JSON document (RFC 8259: no comments, no trailing commas, no
// duplicate keys, nothing after the value but whitespace). Nesting deeper
// than 64 levels is refused. On failure false, with `error` a short reason
// and the byte offset where reading stopped.
bool parse_json(std::string_view text, json_value& out, std::string& error);
