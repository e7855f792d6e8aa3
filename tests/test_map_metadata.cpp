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
    };
    for (const bad& c : cases) {
        map_metadata m;
        std::string why;
        EXPECT_FALSE(parse_map_metadata(c.text, m, why)) << c.text;
        EXPECT_EQ(why, c.why) << c.text;
    }
}

}  // namespace
