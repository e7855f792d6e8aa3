// The map record: what one program writes the next reads back, and what is
// refused.

#include <gtest/gtest.h>

#include <string>

#include "map_metadata.h"

namespace
{

map_metadata frame_map()
{
    map_metadata m;
    m.planet = "jupiter";
    m.system = "II";
    m.layout = map_layout::north;
    m.gpp = 0.25;
    m.min_lat = 40;
    m.latitude = latitude_kind::centric;
    m.flattening = 0.06487;
    frame_record f;
    f.view.time_utc = "2026-12-24T03:12:24.000Z";
    f.view.time_source = "file name";
    f.view.cm = 166.42;
    f.view.b0 = 0.46;
    f.view.p = 22.19;
    f.view.north = 180;
    f.view.pa = -157.81;
    f.view.sun = sun_point{-0.03, 175.04};
    f.flip = true;
    f.delta = 75;
    f.beta = 0.5;
    f.disk = {319.5, 239.25, 190.125, 177.8, true, 0.07};
    f.seeing = 1.375;
    f.image = "frames/2026-12-24-0312_4.tif";
    m.frame = f;
    m.width = 400;
    m.height = 400;
    m.depth = 16;
    m.version = "velmora_map 1.2";
    return m;
}

TEST(MapMetadata, WhatIsWrittenReadsBack)
{
    const map_metadata m = frame_map();
    map_metadata back;
    std::string why;
    ASSERT_TRUE(parse_map_metadata(json_object(metadata_members(m)), back, why)) << why;
    EXPECT_EQ(back.planet, m.planet);
    EXPECT_EQ(back.system, m.system);
    EXPECT_EQ(back.layout, m.layout);
    EXPECT_EQ(back.gpp, m.gpp);
    EXPECT_EQ(back.min_lat, m.min_lat);
    EXPECT_EQ(back.latitude, m.latitude);
    EXPECT_EQ(back.flattening, m.flattening);
    EXPECT_EQ(back.width, m.width);
    EXPECT_EQ(back.height, m.height);
    EXPECT_EQ(back.depth, m.depth);
    EXPECT_EQ(back.version, m.version);
    ASSERT_TRUE(back.frame);
    const frame_record& f = *back.frame;
    const frame_record& g = *m.frame;
    EXPECT_EQ(f.view.time_utc, g.view.time_utc);
    EXPECT_EQ(f.view.time_source, g.view.time_source);
    EXPECT_EQ(f.view.cm, g.view.cm);
    EXPECT_EQ(f.view.b0, g.view.b0);
    EXPECT_EQ(f.view.p, g.view.p);
    EXPECT_EQ(f.view.north, g.view.north);
    EXPECT_EQ(f.view.pa, g.view.pa);
    ASSERT_TRUE(f.view.sun);
    EXPECT_EQ(f.view.sun->lat, g.view.sun->lat);
    EXPECT_EQ(f.view.sun->lon, g.view.sun->lon);
    EXPECT_EQ(f.flip, g.flip);
    EXPECT_EQ(f.delta, g.delta);
    EXPECT_EQ(f.beta, g.beta);
    EXPECT_EQ(f.disk.x, g.disk.x);
    EXPECT_EQ(f.disk.y, g.disk.y);
    EXPECT_EQ(f.disk.ra, g.disk.ra);
    EXPECT_EQ(f.disk.rp, g.disk.rp);
    EXPECT_EQ(f.disk.fitted, g.disk.fitted);
    EXPECT_EQ(f.disk.rms, g.disk.rms);
    EXPECT_EQ(f.seeing, g.seeing);
    EXPECT_EQ(f.image, g.image);
}

// A mosaic's record has no frame behind it; an unknown planet is null.
TEST(MapMetadata, RecordWithoutAFrame)
{
    map_metadata m;
    m.gpp = 1;
    m.width = 360;
    m.height = 180;
    m.version = "velmora_mosaic 1.2";
    const std::string text = json_object(metadata_members(m));
    EXPECT_EQ(text.find("\"cm\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"planet\": null"), std::string::npos) << text;
    map_metadata back;
    std::string why;
    ASSERT_TRUE(parse_map_metadata(text, back, why)) << why;
    EXPECT_FALSE(back.frame);
    EXPECT_TRUE(back.planet.empty());
    EXPECT_EQ(back.width, 360);
}

// A hand-written record for a classic map, and members a later program adds.
TEST(MapMetadata, ShortRecordsAndUnknownMembers)
{
    map_metadata m;
    std::string why;
    ASSERT_TRUE(parse_map_metadata(
        R"({"cm": 120, "b0": -8, "gpp": 0.5, "projection": "north", "added": [1, {"x": 2}]})", m,
        why))
        << why;
    ASSERT_TRUE(m.frame);
    EXPECT_EQ(m.frame->view.cm, 120);
    EXPECT_EQ(m.frame->view.b0, -8);
    EXPECT_EQ(m.layout, map_layout::north);
    EXPECT_EQ(m.frame->delta, 80);
    EXPECT_EQ(m.latitude, latitude_kind::classic);  // a map made before the body model
}

TEST(MapMetadata, RefusesWrongTypesAndRanges)
{
    struct bad {
        const char* text;
        const char* why;
    };
    const bad cases[] = {
        {"[1]", " is not a JSON object"},
        {"{\"cm\": 1,}", " is not valid JSON: expected a key at byte 9"},
        {"{\"planet\": 5}", ": planet and system must be strings"},
        {"{\"projection\": \"polar\"}", ": unknown projection polar"},
        {"{\"projection\": 1}", ": projection is not a string"},
        {"{\"gpp\": 0}", ": gpp missing or not positive"},
        {"{\"gpp\": \"1\"}", ": gpp missing or not positive"},
        {"{\"width\": 36.5}", ": width is not a whole number 0...1073741824"},
        {"{\"depth\": 12}", ": depth is not 8 or 16"},
        {"{\"latitude\": \"geodetic\"}", ": unknown latitude geodetic"},
        {"{\"flattening\": 1}", ": flattening missing or out of range 0...0.99"},
        {"{\"cm\": 361, \"b0\": 0}", ": cm missing or out of range 0...360"},
        {"{\"cm\": 10}", ": b0 missing or out of range -90...+90"},
        {"{\"cm\": 10, \"b0\": 91}", ": b0 missing or out of range -90...+90"},
        {"{\"cm\": 10, \"b0\": 0, \"flip\": 1}", ": flip is not true or false"},
        {"{\"cm\": 10, \"b0\": 0, \"disk\": [1]}", ": disk is not an object"},
        {"{\"cm\": 10, \"b0\": 0, \"disk\": {\"ra\": -1}}",
         ": ra missing or out of range 0 or more"},
        {"{\"cm\": 10, \"b0\": 0, \"sun\": {\"lon\": 10, \"lat\": 100}}",
         ": lat missing or out of range -90...+90"},
        {"{\"cm\": 10, \"b0\": 0, \"seeing\": -0.5}", ": seeing missing or out of range 0 or more"},
    };
    for (const bad& c : cases) {
        map_metadata m;
        std::string why;
        EXPECT_FALSE(parse_map_metadata(c.text, m, why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

// The law each map was corrected by: written and read back for every law,
// and the record's form (what is left out when k was given).
TEST(MapMetadata, PhotometryReadsBack)
{
    photometry_record fitted;
    fitted.law = law_kind::minnaert;
    fitted.k[0] = 0.71;
    fitted.k[1] = 0.8;
    fitted.k[2] = 0.925;
    fitted.fitted = true;
    fitted.k_error[0] = 0.012;
    fitted.k_error[1] = 0.011;
    fitted.k_error[2] = 0.0135;
    fitted.a[0] = 0.61;
    fitted.a[1] = 0.52;
    fitted.a[2] = 0.4;
    photometry_record given;
    given.law = law_kind::minnaert;
    given.k[0] = given.k[1] = given.k[2] = 0.85;
    photometry_record linear;
    linear.law = law_kind::linear;
    linear.beta = 0.6;
    const photometry_record none;
    struct record_case {
        photometry_record p;
        const char* text;
    };
    const record_case cases[] = {
        {fitted, R"("photometry": {"law": "minnaert", "k": [0.71, 0.8, 0.925], "k_error": [0.012, )"
                 R"(0.011, 0.0135], "a": [0.61, 0.52, 0.4], "fitted": true})"},
        {given, R"("photometry": {"law": "minnaert", "k": [0.85, 0.85, 0.85], "fitted": false})"},
        {linear, R"("photometry": {"law": "linear", "beta": 0.6})"},
        {none, R"("photometry": {"law": "none"})"},
    };
    for (const record_case& c : cases) {
        map_metadata m = frame_map();
        m.photometry = c.p;
        const std::string text = json_object(metadata_members(m));
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        map_metadata back;
        std::string why;
        ASSERT_TRUE(parse_map_metadata(text, back, why)) << why;
        ASSERT_TRUE(back.photometry) << c.text;
        const photometry_record& b = *back.photometry;
        EXPECT_EQ(b.law, c.p.law);
        EXPECT_EQ(b.beta, c.p.beta);
        EXPECT_EQ(b.fitted, c.p.fitted);
        for (int ch = 0; ch < 3; ch++) {
            EXPECT_EQ(b.k[ch], c.p.k[ch]) << c.text;
            EXPECT_EQ(b.k_error[ch], c.p.k_error[ch]) << c.text;
            EXPECT_EQ(b.a[ch], c.p.a[ch]) << c.text;
        }
    }
    // A record from before the law was written has none.
    map_metadata old;
    std::string why;
    ASSERT_TRUE(parse_map_metadata(R"({"cm": 120, "b0": -8, "beta": 0.5})", old, why)) << why;
    EXPECT_FALSE(old.photometry);
}

TEST(MapMetadata, RefusesAPhotometryRecordItCannotUse)
{
    struct bad {
        const char* photometry;
        const char* why;
    };
    const bad cases[] = {
        {"[1]", ": photometry is not an object"},
        {"{}", ": photometry law missing"},
        {R"({"law": "lommel"})", ": unknown photometry law lommel"},
        {R"({"law": 2})", ": photometry law is not a string"},
        {R"({"law": "linear"})", ": photometry beta missing"},
        {R"({"law": "linear", "beta": -1})", ": beta missing or out of range 0 or more"},
        {R"({"law": "minnaert", "fitted": false})", ": photometry k is not three numbers"},
        {R"({"law": "minnaert", "k": [1, 1], "fitted": false})",
         ": photometry k is not three numbers"},
        {R"({"law": "minnaert", "k": [1, 0, 1], "fitted": false})",
         ": photometry k is not three numbers in 0...3"},
        {R"({"law": "minnaert", "k": [1, 1, 3.5], "fitted": false})",
         ": photometry k is not three numbers in 0...3"},
        {R"({"law": "minnaert", "k": [1, 1, 1]})", ": photometry fitted is not true or false"},
        {R"({"law": "minnaert", "k": [1, 1, 1], "fitted": true, "a": [1, 1, 1]})",
         ": photometry k_error is not three numbers"},
        {R"({"law": "minnaert", "k": [1, 1, 1], "fitted": true, "k_error": [0, 0, 0]})",
         ": photometry a is not three numbers"},
        {R"({"law": "minnaert", "k": [1, 1, 1], "fitted": true, "k_error": [0, -1, 0], )"
         R"("a": [1, 1, 1]})",
         ": photometry k_error is not three numbers 0 or more"},
    };
    for (const bad& c : cases) {
        map_metadata m;
        std::string why;
        const std::string text =
            std::string(R"({"cm": 1, "b0": 0, "photometry": )") + c.photometry + "}";
        EXPECT_FALSE(parse_map_metadata(text, m, why)) << text;
        EXPECT_EQ(why, c.why) << text;
    }
}

}  // namespace
