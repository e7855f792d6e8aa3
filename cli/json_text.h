// Pieces of JSON text for the programs' --json output and sidecar files.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The text as a JSON string: quoted, with quotes, backslashes and control
// characters escaped; UTF-8 passes unchanged, any other byte of 0x80 and above
// becomes \ufffd.
std::string json_string(std::string_view text);

// A number as the shortest text that reads back as the same double; "null"
// for a value that is not finite (JSON has no infinities or NaN).
std::string json_number(double value);

// A number or null.
std::string json_number(const std::optional<double>& value);

// "true" or "false".
std::string json_bool(bool value);

// A JSON object as its members in order, each value already JSON text.
using json_members = std::vector<std::pair<std::string, std::string>>;

// {"key": value, ...} on one line, without a line end.
std::string json_object(const json_members& members);

// [value, ...], each value already JSON text.
std::string json_array(const std::vector<std::string>& values);
