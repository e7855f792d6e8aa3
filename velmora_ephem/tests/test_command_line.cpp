// The built program end to end: arguments, messages, exit status and both output forms.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "run_program.h"

namespace
{

run_result run(const std::vector<std::string>& args)
{
    return run_program(VELMORA_EPHEM_BINARY, args);
}

int count_lines(const std::string& text)
{
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// Reads the flat JSON object the program writes: "key": number | null | "string".
std::map<std::string, std::string> json_members(const std::string& text)
{
    std::map<std::string, std::string> members;
    std::size_t pos = text.find('{');
    while (pos != std::string::npos) {
        const std::size_t key_start = text.find('"', pos + 1);
        if (key_start == std::string::npos) break;
        const std::size_t key_end = text.find('"', key_start + 1);
        const std::size_t colon = text.find(':', key_end);
        std::size_t value_end = text.find_first_of(",}", colon);
        std::string value = text.substr(colon + 1, value_end - colon - 1);
        value.erase(0, value.find_first_not_of(' '));
        members[text.substr(key_start + 1, key_end - key_start - 1)] = value;
        pos = text[value_end] == ',' ? value_end : std::string::npos;
    }
    return members;
}

double json_number(const std::map<std::string, std::string>& members, const char* key)
{
    const auto it = members.find(key);
    EXPECT_NE(it, members.end()) << key;
    return it == members.end() ? 0.0 : std::strtod(it->second.c_str(), nullptr);
}

TEST(CommandLine, WrongArgumentCountPrintsTheUsage)
{
    const std::vector<std::vector<std::string>> cases = {{},
                                                         {"jupiter"},
                                                         {"--json"},
                                                         {"jupiter", "2026-12-24T03:00", "extra"},
                                                         {"--xml", "jupiter", "2026-12-24"},
                                                         {"--json=1", "jupiter", "2026-12-24"}};
    for (const auto& args : cases) {
        SCOPED_TRACE(args.size());
        const run_result r = run(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err.rfind("\nVelmora_Ephem 1.0   ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("\nSyntax: " + std::string(VELMORA_EPHEM_BINARY) +
                             " [--json] <PLANET> <TIME>\n\n"
                             "Command line parameters:\n"),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("\n   PLANET:  "), std::string::npos);
        EXPECT_NE(r.err.find("\n   TIME:    "), std::string::npos);
        EXPECT_EQ(r.err.substr(r.err.size() - 2), "\n\n");
    }
}

TEST(CommandLine, UnknownPlanetIsOneLineOnStderr)
{
    const run_result r = run({"pluto", "2026-12-24T03:00"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Unknown planet pluto (must be mercury, venus, mars, jupiter or saturn).\n");
}

TEST(CommandLine, InvalidTimeIsOneLineOnStderr)
{
    for (const char* time : {"2026-02-30T00:00", "2026-12-24T25:00", "noon", "1899-12-31T12:00",
                             "2101-01-01T00:00", "2017-06-30T23:59:60Z"}) {
        SCOPED_TRACE(time);
        const run_result r = run({"--json", "mars", time});
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, "Invalid time " + std::string(time) +
                             " (must be UTC as YYYY-MM-DDTHH:MM[:SS], 1900...2100).\n");
    }
}

TEST(CommandLine, TextReportOfJupiter)
{
    const run_result r = run({"JUPITER", "1992-12-16T00:00:00Z"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    for (const char* line :
         {"Planet:               Jupiter\n", "Time (UTC):           1992-12-16T00:00:00.000Z\n",
          "TT - UTC:             59.184 s\n", "CM System I:          267.65 deg\n",
          "CM System II:         72.26 deg\n", "B0:                   2.48 deg (B0 = -DE",
          "DE:                   -2.48 deg", "DS:                   -2.19 deg",
          "P:                    24.80 deg", "Diameter equatorial:  34.83 arcsec\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << "\nin\n" << r.out;
    }
    EXPECT_NE(r.out.find("CM System III:"), std::string::npos);
    EXPECT_EQ(r.out.find("CM:"), std::string::npos);
    EXPECT_NE(r.out.find("Sub-solar System II:"), std::string::npos);
    EXPECT_EQ(count_lines(r.out), 18);
}

TEST(CommandLine, TextReportOfVenusGivesBothLongitudes)
{
    const run_result r = run({"Venus", "2026-12-24 03:00"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("CM:                   280.41 deg west (IAU east longitude 79.59 deg)\n"),
              std::string::npos)
        << r.out;
}

TEST(CommandLine, JsonCarriesTheSameValuesUnrounded)
{
    const run_result text = run({"mars", "1992-11-09T00:00"});
    const run_result json = run({"--json", "mars", "1992-11-09T00:00"});
    ASSERT_EQ(json.status, 0);
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(count_lines(json.out), 1);
    const auto m = json_members(json.out);
    const char* const keys[] = {"planet",
                                "time_utc",
                                "tt_minus_utc",
                                "cm",
                                "cm_iau_east",
                                "cm_system_i",
                                "cm_system_ii",
                                "cm_system_iii",
                                "b0",
                                "de",
                                "ds",
                                "subsolar_lon",
                                "subsolar_lon_system_i",
                                "subsolar_lon_system_ii",
                                "subsolar_lon_system_iii",
                                "p",
                                "phase_angle",
                                "illuminated_fraction",
                                "diameter_equatorial",
                                "diameter_polar",
                                "distance_au",
                                "sun_distance_au"};
    for (const char* key : keys) EXPECT_EQ(m.count(key), 1u) << key;
    EXPECT_EQ(m.at("planet"), "\"mars\"");
    EXPECT_EQ(m.at("cm_system_ii"), "null");
    EXPECT_NEAR(json_number(m, "cm"), 111.53, 0.01);
    EXPECT_DOUBLE_EQ(json_number(m, "b0"), -json_number(m, "de"));
    EXPECT_NEAR(json_number(m, "de"), 12.44, 0.01);
    EXPECT_NEAR(json_number(m, "tt_minus_utc"), 59.184, 1e-9);
    // Unrounded: far more digits than the text report's.
    EXPECT_GT(m.at("de").size(), 12u);
    char rounded[32];
    std::snprintf(rounded, sizeof rounded, "B0:                   %.2f deg", json_number(m, "b0"));
    EXPECT_NE(text.out.find(rounded), std::string::npos) << rounded << "\n" << text.out;
}

// The program with VELMORA_LEAP_SECONDS naming the leap-second list it reads.
run_result run_with_list(const std::string& list, const std::vector<std::string>& args)
{
    return wait_for_program(start_program(
        VELMORA_EPHEM_BINARY, args, [&] { setenv("VELMORA_LEAP_SECONDS", list.c_str(), 1); }));
}

TEST(CommandLine, TimesPastTheLeapSecondTableWarnButSucceed)
{
    const std::string missing = make_temp_dir() + "/no-such-list";
    const run_result r = run_with_list(missing, {"saturn", "2031-03-01T00:00Z"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "Warning: 2031-03-01T00:00Z lies beyond the leap-second tables (ERFA's and " +
                         missing + "); TT - UTC = 69.184 s (the last known value) is used.\n");
    EXPECT_NE(r.out.find("TT - UTC:             69.184 s\n"), std::string::npos);

    // A list that reaches further (a leap second at the end of June 2027, valid to June
    // 2028) covers 2027 without a word and counts its leap second; the date past it warns.
    const std::string list = make_temp_dir() + "/leap-seconds.list";
    write_file(list, "#@ 4054752000\n3692217600 37 # 1 Jan 2017\n4023388800 38 # 1 Jul 2027\n");
    const run_result listed = run_with_list(list, {"saturn", "2027-08-01T00:00Z"});
    EXPECT_EQ(listed.status, 0);
    EXPECT_EQ(listed.err, "");
    EXPECT_NE(listed.out.find("TT - UTC:             70.184 s\n"), std::string::npos);
    const run_result past = run_with_list(list, {"saturn", "2028-08-01T00:00Z"});
    EXPECT_EQ(count_lines(past.err), 1);
    EXPECT_NE(past.out.find("TT - UTC:             70.184 s\n"), std::string::npos);

    const run_result leap = run({"saturn", "2016-12-31T23:59:60Z"});
    EXPECT_EQ(leap.status, 0);
    EXPECT_EQ(leap.err, "");
}

}  // namespace
