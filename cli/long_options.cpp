#include "long_options.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "cli.h"

namespace
{

// The pieces a refusal template may name.
struct refusal_words {
    std::string_view name, arg, value, what, range;
};

std::string fill(const char* pattern, const refusal_words& w)
{
    std::string out;
    const std::string_view p(pattern);
    for (size_t i = 0; i < p.size(); i++) {
        if (p[i] == '{') {
            const size_t close = p.find('}', i);
            if (close != std::string_view::npos) {
                const std::string_view key = p.substr(i + 1, close - i - 1);
                const std::string_view* word = key == "name"    ? &w.name
                                               : key == "arg"   ? &w.arg
                                               : key == "value" ? &w.value
                                               : key == "what"  ? &w.what
                                               : key == "range" ? &w.range
                                                                : nullptr;
                if (word != nullptr) {
                    out += *word;
                    i = close;
                    continue;
                }
            }
        }
        out += p[i];
    }
    return out;
}

bool within(double v, const value_range& r)
{
    return (r.lo_open ? v > r.lo : v >= r.lo) && (r.hi_open ? v < r.hi : v <= r.hi);
}

// The {range} of an entry that brings no text of its own: "in range LO...HI"
// for a number, "A, B or C" for a choice.
std::string default_range_text(const cli_option& o)
{
    if (o.kind == option_kind::choice) {
        std::string words(o.choices);
        const size_t last = words.rfind('|');
        if (last != std::string::npos) words.replace(last, 1, " or ");
        for (size_t bar; (bar = words.find('|')) != std::string::npos;) words.replace(bar, 1, ", ");
        return words;
    }
    if (o.kind != option_kind::number && o.kind != option_kind::whole) return {};
    char text[80];
    std::snprintf(text, sizeof text, "in range %g...%g", o.range.lo, o.range.hi);
    return text;
}

bool same_word(std::string_view a, std::string_view b, bool any_case)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char x = a[i], y = b[i];
        if (any_case) {
            if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
            if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        }
        if (x != y) return false;
    }
    return true;
}

// The word of `choices` that `value` spells and its place; false for none.
bool find_choice(const cli_option& o, std::string_view value, std::string_view& word, int& place)
{
    const std::string_view all(o.choices);
    size_t start = 0;
    for (int k = 0;; k++) {
        const size_t bar = all.find('|', start);
        const std::string_view w = all.substr(start, bar == all.npos ? all.npos : bar - start);
        if (same_word(w, value, o.any_case)) {
            word = w;
            place = k;
            return true;
        }
        if (bar == all.npos) return false;
        start = bar + 1;
    }
}

// "a,b,c" as numbers, each within its range, as many as the entry takes.
bool read_list(const cli_option& o, std::string_view text, std::vector<double>& out)
{
    out.clear();
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        const std::string part(text.substr(start, comma == text.npos ? text.npos : comma - start));
        double v = 0;
        if (!parse_number(part.c_str(), v)) return false;
        const size_t k = out.size();
        const value_range& r = k < o.items.size() ? o.items[k] : o.range;
        if (!within(v, r)) return false;
        out.push_back(v);
        if (comma == text.npos) break;
        start = comma + 1;
    }
    return static_cast<int>(out.size()) >= o.min_count &&
           static_cast<int>(out.size()) <= o.max_count;
}

enum class value_fault { none, invalid, out_of_range, not_whole };

// Reads the value of a valued option into its target.
value_fault take_value(const cli_option& o, const std::string& value)
{
    switch (o.kind) {
        case option_kind::number:
        case option_kind::whole: {
            double v = 0;
            if (!parse_number(value.c_str(), v)) return value_fault::invalid;
            if (!within(v, o.range)) return value_fault::out_of_range;
            if (o.kind == option_kind::whole) {
                if (v != std::floor(v)) return value_fault::not_whole;
                // Whatever the table's range, a whole number must fit an int.
                if (!(v >= INT_MIN && v <= INT_MAX)) return value_fault::out_of_range;
                const int n = static_cast<int>(v);
                if (auto* p = std::get_if<int*>(&o.target)) **p = n;
                if (auto* p = std::get_if<std::optional<int>*>(&o.target)) **p = n;
            } else {
                if (auto* p = std::get_if<double*>(&o.target)) **p = v;
                if (auto* p = std::get_if<std::optional<double>*>(&o.target)) **p = v;
            }
            return value_fault::none;
        }
        case option_kind::text:
            if (o.accept != nullptr && !o.accept(value)) return value_fault::invalid;
            **std::get_if<std::string*>(&o.target) = value;
            return value_fault::none;
        case option_kind::choice: {
            std::string_view word;
            int place = 0;
            if (!find_choice(o, value, word, place)) return value_fault::invalid;
            if (auto* p = std::get_if<std::string*>(&o.target)) **p = std::string(word);
            if (auto* p = std::get_if<int*>(&o.target)) **p = place;
            return value_fault::none;
        }
        case option_kind::numbers: {
            std::vector<double> list;
            if (!read_list(o, value, list)) return value_fault::invalid;
            **std::get_if<std::vector<double>*>(&o.target) = std::move(list);
            return value_fault::none;
        }
        case option_kind::flag:
        case option_kind::help:
            break;
    }
    return value_fault::none;
}

const cli_option* find_option(std::span<const cli_option> table, std::string_view name)
{
    for (const cli_option& o : table)
        if (name == o.name || (o.alias != nullptr && name == o.alias)) return &o;
    return nullptr;
}

bool null_target(const option_target& t)
{
    return std::visit(
        [](auto p) {
            if constexpr (std::is_same_v<decltype(p), std::monostate>)
                return false;
            else
                return p == nullptr;
        },
        t);
}

bool takes_value(option_kind kind)
{
    return kind != option_kind::flag && kind != option_kind::help;
}

// Whether the entry takes its fallback, read into a scratch target of the
// same type (the entry's own target is left alone).
bool fallback_reads(const cli_option& o)
{
    if (!takes_value(o.kind)) return false;
    return std::visit(
        [&o](auto p) {
            if constexpr (std::is_same_v<decltype(p), std::monostate>) {
                return false;
            } else {
                std::remove_pointer_t<decltype(p)> scratch{};
                cli_option copy = o;
                copy.target = &scratch;
                return take_value(copy, o.fallback) == value_fault::none;
            }
        },
        o.target);
}

options_result refuse(const char* pattern, const refusal_words& words)
{
    options_result r;
    if (pattern == nullptr) {
        r.outcome = options_outcome::usage;
    } else {
        r.outcome = options_outcome::refused;
        r.message = fill(pattern, words);
    }
    return r;
}

}  // namespace

std::string option_table_fault(std::span<const cli_option> table)
{
    for (const cli_option& o : table) {
        const std::string name = o.name;
        const option_target& t = o.target;
        bool fits = false;
        switch (o.kind) {
            case option_kind::flag:
                fits = std::holds_alternative<bool*>(t);
                break;
            case option_kind::help:
                fits = std::holds_alternative<std::monostate>(t);
                break;
            case option_kind::number:
                fits = std::holds_alternative<double*>(t) ||
                       std::holds_alternative<std::optional<double>*>(t);
                break;
            case option_kind::whole:
                fits = std::holds_alternative<int*>(t) ||
                       std::holds_alternative<std::optional<int>*>(t);
                break;
            case option_kind::text:
                fits = std::holds_alternative<std::string*>(t);
                break;
            case option_kind::choice:
                if (o.choices == nullptr || *o.choices == '\0')
                    return name + ": a choice without words";
                fits = std::holds_alternative<std::string*>(t) || std::holds_alternative<int*>(t);
                break;
            case option_kind::numbers:
                if (o.min_count < 1 || o.max_count < o.min_count)
                    return name + ": a list without a count";
                fits = std::holds_alternative<std::vector<double>*>(t);
                break;
        }
        if (!fits) return name + ": the target does not fit the kind";
        if (o.fallback != nullptr && !fallback_reads(o))
            return name + ": the fallback " + o.fallback + " is not a value it takes";
        if (null_target(t)) return name + ": no target";
        if (name.size() < 3 || name.compare(0, 2, "--") != 0)
            return name + ": not a long option name";
        for (const cli_option& other : table)
            if (&other != &o && name == other.name) return name + ": listed twice";
    }
    return {};
}

options_result read_options(std::span<const cli_option> table, const option_messages& messages,
                            std::span<const char* const> args)
{
    options_result result;
    for (const cli_option& o : table) {
        if (o.fallback != nullptr && take_value(o, o.fallback) != value_fault::none) {
            // A fault of the table, which option_table_fault names.
            result.outcome = options_outcome::refused;
            result.message = std::string(o.name) + " has a fallback it refuses.\n";
            return result;
        }
    }
    bool options_end = false;
    for (size_t i = 0; i < args.size(); i++) {
        const std::string arg = args[i];
        const bool is_option = !options_end && arg.size() >= 2 && arg[0] == '-' &&
                               (arg[1] == '-' || messages.dash_words_are_options);
        if (!is_option) {
            if (messages.max_arguments >= 0 &&
                static_cast<int>(result.arguments.size()) == messages.max_arguments)
                return refuse(messages.extra_argument, {"", arg, arg, "", ""});
            result.arguments.push_back(arg);
            continue;
        }
        if (arg == "--") {
            options_end = true;
            continue;
        }
        const size_t eq = arg.find('=');
        const std::string name = arg.substr(0, eq);
        const cli_option* o = find_option(table, name);
        if (o == nullptr) return refuse(messages.unknown, {name, arg, "", "", ""});
        refusal_words words{o->name, arg, "", o->what, ""};
        if (!takes_value(o->kind)) {
            if (eq != std::string::npos) return refuse(messages.takes_none, words);
            if (o->kind == option_kind::help) {
                result.outcome = options_outcome::help;
                return result;
            }
            **std::get_if<bool*>(&o->target) = true;
            continue;
        }
        std::string value;
        if (eq != std::string::npos) {
            value = arg.substr(eq + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return refuse(o->missing != nullptr ? o->missing : messages.missing, words);
        }
        const value_fault fault = take_value(*o, value);
        if (fault == value_fault::none) continue;
        const std::string range =
            o->range_text != nullptr ? std::string(o->range_text) : default_range_text(*o);
        words.value = value;
        words.range = range;
        const char* out_of_range =
            messages.out_of_range != nullptr ? messages.out_of_range : messages.invalid;
        const char* pattern = fault == value_fault::invalid        ? messages.invalid
                              : fault == value_fault::out_of_range ? out_of_range
                              : messages.not_whole != nullptr      ? messages.not_whole
                                                                   : out_of_range;
        return refuse(o->invalid != nullptr ? o->invalid : pattern, words);
    }
    return result;
}

options_result read_options(std::span<const cli_option> table, const option_messages& messages,
                            int argc, char** argv)
{
    const size_t count = argc > 1 ? static_cast<size_t>(argc - 1) : 0;
    return read_options(table, messages, std::span<const char* const>(argv + 1, count));
}

void append_help_line(std::string& out, const help_layout& layout, std::string_view label,
                      std::string_view help)
{
    const std::string indent(static_cast<size_t>(layout.indent), ' ');
    std::string head = indent + std::string(label) + layout.suffix;
    const size_t column = indent.size() + static_cast<size_t>(layout.width);
    if (head.size() < column)
        head.resize(column, ' ');
    else
        head += "  ";
    out += head;
    size_t start = 0;
    for (;;) {
        const size_t nl = help.find('\n', start);
        out += help.substr(start, nl == help.npos ? help.npos : nl - start);
        out += '\n';
        if (nl == help.npos) break;
        out += std::string(column, ' ');
        start = nl + 1;
    }
}

std::string options_help(std::span<const cli_option> table, const help_layout& layout)
{
    std::string out;
    for (const cli_option& o : table) {
        if (o.section != nullptr) {
            if (!out.empty()) out += '\n';
            out += o.section;
            out += '\n';
        }
        if (o.help == nullptr) continue;
        std::string label = o.label != nullptr ? o.label : o.name;
        if (o.label == nullptr && *o.value != '\0') label += std::string(" ") + o.value;
        if (o.fallback != nullptr)
            append_help_line(out, layout, label,
                             std::string(o.help) + (*o.help != '\0' ? " " : "") + "(default " +
                                 o.fallback + ")");
        else
            append_help_line(out, layout, label, o.help);
    }
    return out;
}
