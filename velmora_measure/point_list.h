// The points to measure: X,Y arguments and the lines of a list file.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct point_request {
    double x = 0, y = 0;
    std::optional<std::string> label;
};

// "X,Y": two decimal numbers and a comma. False for anything else.
bool parse_point_argument(const std::string& text, point_request& out);

// The points of a list file, appended to `out`: one "X Y [label]" a line,
// the label the rest of the line with its outer blanks taken off; blank
// lines and lines starting with '#' are passed over. False with the one-line
// message (naming the file and the line) when a line is not a point, or the
// file can't be read.
bool read_point_list(const std::string& path, std::vector<point_request>& out,
                     std::string& message);
