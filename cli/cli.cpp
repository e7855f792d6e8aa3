#include "cli.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{

bool is_blank(char ch)
{
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\v' || ch == '\f';
}

}  // namespace

bool parse_number(const char* text, double& value)
{
    const char* p = text;
    while (is_blank(*p)) p++;
    // Decimal only: no hexadecimal, no "inf" or "nan" spelled out.
    const char* q = p;
    if (*q == '+' || *q == '-') q++;
    if (!(*q >= '0' && *q <= '9') && !(*q == '.' && q[1] >= '0' && q[1] <= '9')) return false;
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X')) return false;

    char* end = nullptr;
    errno = 0;
    const double v = std::strtod(p, &end);
    if (end == p || !std::isfinite(v)) return false;
    while (is_blank(*end)) end++;
    if (*end != '\0') return false;
    value = v;
    return true;
}

void print_usage(const cli_program& program, const char* argv0)
{
    std::fprintf(stderr, "\n%s   %s\n", program.title, program.credit1);
    std::fprintf(stderr, "%*s%s\n\n", static_cast<int>(std::strlen(program.title)) + 3, "",
                 program.credit2);
    std::fprintf(stderr, "Syntax: %s", argv0);
    for (int i = 0; i < program.param_count; i++)
        std::fprintf(stderr, " <%s>", program.params[i].name);
    std::fprintf(stderr, "\n\nCommand line parameters:\n");
    for (int i = 0; i < program.param_count; i++)
        std::fprintf(stderr, "   %-*s: %s\n", program.name_width, program.params[i].name,
                     program.params[i].help);
    std::fprintf(stderr, "\n");
}

bool parse_command_line(const cli_program& program, int argc, char** argv, double* values)
{
    if (argc != program.param_count + 1) {
        print_usage(program, argc > 0 ? argv[0] : "");
        return false;
    }
    for (int i = 0; i < program.param_count; i++) {
        values[i] = 0;
        if (!program.params[i].numeric) continue;
        double v;
        if (!parse_number(argv[i + 1], v)) {
            std::fprintf(stderr, "Parameter <%s> is not a number.\n", program.params[i].name);
            return false;
        }
        values[i] = v * program.params[i].factor;
    }
    for (int k = 0; k < program.check_count; k++) {
        const cli_check& check = program.checks[k];
        bool ok;
        if (check.letters != nullptr) {
            const char first = argv[check.param + 1][0];
            ok = first != '\0' && std::strchr(check.letters, first) != nullptr;
        } else {
            const double v = values[check.param];
            ok = v >= check.lo && v <= check.hi;
        }
        if (!ok) {
            std::fputs(check.message, stderr);
            return false;
        }
    }
    return true;
}

void print_position_angle(double posangle)
{
    double degrees = posangle * rad_to_deg;
    if (degrees == 0) degrees = 0;
    std::printf("Position angle: %4.1f degrees\n", degrees);
}
