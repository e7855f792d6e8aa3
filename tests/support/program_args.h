// Command lines of the mapping programs in tests: parameters set by name, written in the program's
// order.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A program's parameters after IMGFILE and MAPFILE, name and value, in the
// order the program reads them.
using parameter_values = std::vector<std::pair<std::string, std::string>>;

// Whether the program has a parameter of that name.
bool takes(const parameter_values& values, const std::string& name);

// The values with some of them changed by name; a name the program does not
// take throws, so that a mistyped name fails the test instead of changing
// nothing.
parameter_values with(parameter_values values, const parameter_values& changes);

// The value of one parameter; throws for a name the program does not take.
const std::string& value_of(const parameter_values& values, const std::string& name);

// IMGFILE, MAPFILE and the values, as the program's argument list.
std::vector<std::string> command(const std::string& img, const std::string& map,
                                 const parameter_values& values);
