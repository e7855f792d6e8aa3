#include "program_args.h"

#include <algorithm>
#include <stdexcept>

namespace
{

size_t index_of(const parameter_values& values, const std::string& name)
{
    const auto it =
        std::find_if(values.begin(), values.end(), [&](const auto& v) { return v.first == name; });
    if (it == values.end()) throw std::invalid_argument("no parameter " + name);
    return static_cast<size_t>(it - values.begin());
}

}  // namespace

bool takes(const parameter_values& values, const std::string& name)
{
    return std::any_of(values.begin(), values.end(),
                       [&](const auto& v) { return v.first == name; });
}

parameter_values with(parameter_values values, const parameter_values& changes)
{
    for (const auto& [name, value] : changes) values[index_of(values, name)].second = value;
    return values;
}

const std::string& value_of(const parameter_values& values, const std::string& name)
{
    return values[index_of(values, name)].second;
}

std::vector<std::string> command(const std::string& img, const std::string& map,
                                 const parameter_values& values)
{
    std::vector<std::string> a = {img, map};
    for (const auto& v : values) a.push_back(v.second);
    return a;
}
