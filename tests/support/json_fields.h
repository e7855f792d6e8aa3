// Reading single members out of the one-line JSON objects the programs write.
#pragma once

#include <string>

// The raw JSON text of the first member named `key` (a number, true, null,
// a quoted string, an object or an array); empty when there is none.
std::string json_field(const std::string& json, const std::string& key);

// The member as a number; NaN when it is missing or not a number.
double json_field_number(const std::string& json, const std::string& key);
