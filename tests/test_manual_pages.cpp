// Every program has its manual page, and the page names every option the
// program's table holds (the classic programs: every parameter of their
// usage), in the sections a manual page has.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "derotate_options.h"
#include "long_options.h"
#include "mosaic_options.h"
#include "run_program.h"
#include "velmora_ephem/command_line.h"
#include "velmora_fit/fit_command_line.h"
#include "velmora_globe/globe_options.h"
#include "velmora_map/map_options.h"
#include "velmora_measure/measure_options.h"

namespace
{

// The page as text, roff's "\-" read as the hyphen it prints.
std::string page_text(const std::string& program)
{
    std::string text = read_file(std::string(VELMORA_MAN_DIR) + "/" + program + ".1");
    for (size_t at; (at = text.find("\\-")) != std::string::npos;) text.erase(at, 1);
    return text;
}

bool is_word_char(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-';
}

// `word` stands in the text on its own, not as part of a longer name.
bool mentions(const std::string& text, const std::string& word)
{
    for (size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
        const bool start = at == 0 || !is_word_char(text[at - 1]);
        const size_t end = at + word.size();
        if (start && (end == text.size() || !is_word_char(text[end]))) return true;
    }
    return false;
}

std::vector<std::string> names_of(const std::vector<cli_option>& table)
{
    EXPECT_EQ(option_table_fault(table), "");
    std::vector<std::string> names;
    for (const cli_option& o : table) {
        names.push_back(o.name);
        if (o.alias != nullptr) names.push_back(o.alias);
    }
    return names;
}

// The <NAME>s of the usage text's "Syntax:" line.
std::vector<std::string> usage_parameters(const char* binary)
{
    const std::string usage = run_program(binary, {}).err;
    const size_t line = usage.find("Syntax: ");
    EXPECT_NE(line, std::string::npos) << binary;
    std::vector<std::string> names;
    if (line == std::string::npos) return names;
    const std::string syntax = usage.substr(line, usage.find('\n', line) - line);
    for (size_t open = syntax.find('<'); open != std::string::npos;
         open = syntax.find('<', open + 1))
        names.push_back(syntax.substr(open + 1, syntax.find('>', open) - open - 1));
    return names;
}

struct program_page {
    const char* program;
    std::function<std::vector<std::string>()> accepted;  // options or parameters
};

std::vector<program_page> programs()
{
    return {
        {"velmora", [] { return usage_parameters(VELMORA_BIN); }},
        {"velmora_phase", [] { return usage_parameters(VELMORA_PHASE_BIN); }},
        {"velmora_phase_polar", [] { return usage_parameters(VELMORA_POLAR_BIN); }},
        {"velmora_ephem",
         [] {
             ephem::command_line cl{};
             return names_of(ephem::option_table(cl));
         }},
        {"velmora_fit",
         [] {
             fit_command_line cl;
             return names_of(fit_option_table(cl));
         }},
        {"velmora_map",
         [] {
             map_options opt;
             map_option_words words;
             return names_of(map_option_table(opt, words));
         }},
        {"velmora_measure",
         [] {
             measure_options opt;
             return names_of(measure_option_table(opt));
         }},
        {"velmora_mosaic",
         [] {
             mosaic_settings s;
             int mode = 0;
             return names_of(mosaic_option_table(s, mode));
         }},
        {"velmora_globe",
         [] {
             globe_options opt;
             globe_option_words words;
             return names_of(globe_option_table(opt, words));
         }},
        {"velmora_derotate",
         [] {
             derotate_options opt;
             derotate_option_words words;
             return names_of(derotate_option_table(opt, words));
         }},
    };
}

TEST(ManualPages, EveryOptionAProgramAcceptsIsInItsPage)
{
    for (const program_page& p : programs()) {
        SCOPED_TRACE(p.program);
        const std::string text = page_text(p.program);
        ASSERT_FALSE(text.empty());
        const std::vector<std::string> accepted = p.accepted();
        EXPECT_GE(accepted.size(), 1u);
        for (const std::string& name : accepted)
            EXPECT_TRUE(mentions(text, name)) << name << " is not in " << p.program << ".1";
    }
}

TEST(ManualPages, EachPageHasTheSectionsInOrderAndNamesItsProgram)
{
    const char* const sections[] = {"NAME",   "SYNOPSIS",    "DESCRIPTION", "OPTIONS",
                                    "OUTPUT", "EXIT STATUS", "EXAMPLES",    "SEE ALSO"};
    for (const program_page& p : programs()) {
        SCOPED_TRACE(p.program);
        const std::string text = page_text(p.program);
        size_t last = 0;
        for (const char* s : sections) {
            const size_t at = text.find(std::string("\n.SH ") + s + "\n");
            EXPECT_NE(at, std::string::npos) << s;
            if (at == std::string::npos) continue;
            EXPECT_GT(at, last) << s << " out of order";
            last = at;
        }
        EXPECT_EQ(text.find(std::string("\n.SH NAME\n") + p.program + " - "),
                  text.find("\n.SH NAME\n"))
            << "NAME does not start with the program";
    }
}

// A page without a program in the list above is not checked; a program
// without a page is not documented.
TEST(ManualPages, EveryPageIsAProgramsAndEveryProgramHasOne)
{
    std::set<std::string> pages, listed;
    for (const auto& entry : std::filesystem::directory_iterator(VELMORA_MAN_DIR))
        if (entry.path().extension() == ".1") pages.insert(entry.path().stem().string());
    for (const program_page& p : programs()) listed.insert(p.program);
    EXPECT_EQ(pages, listed);
}

}  // namespace
