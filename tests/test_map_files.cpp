// A map and its record: the record inside the map file and in its sidecar,
// the run id that ties the two, and the record checked against the map.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "fits_write.h"
#include "map_files.h"
#include "map_record_text.h"
#include "read_map_image.h"
#include "run_program.h"

namespace
{

// A small RGBA map: a gradient with a band without data.
std::vector<uint16_t> rgba_samples(int width, int height, int depth, int seed = 0)
{
    std::vector<uint16_t> s(static_cast<size_t>(width) * height * 4);
    const int top = depth == 16 ? 65535 : 255;
    for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
            uint16_t* p = &s[(static_cast<size_t>(y) * width + x) * 4];
            const bool data = y >= height / 4;
            for (int c = 0; c < 3; c++)
                p[c] = data ? static_cast<uint16_t>((x * 7 + y * 13 + c * 31 + seed) % top + 1) : 0;
            p[3] = data ? static_cast<uint16_t>(top) : 0;
        }
    return s;
}

map_metadata equatorial_record(double gpp, int width, int height, int depth)
{
    map_metadata m;
    m.planet = "jupiter";
    m.system = "II";
    m.gpp = gpp;
    m.width = width;
    m.height = height;
    m.depth = depth;
    frame_record f;
    f.view.cm = 123.5;
    f.view.b0 = -3.25;
    f.image = "2026-12-24-0312_4 Jupiter \xc3\xa9t\xc3\xa9 \xf0\x9f\xaa\x90.tif";  // UTF-8
    m.frame = f;
    m.version = "velmora_map test";
    return m;
}

map_image_info info_of(const std::string& path)
{
    map_image_info info;
    std::string error;
    EXPECT_TRUE(read_map_info(path.c_str(), info, error)) << error;
    return info;
}

}  // namespace

// Written by write_map_files, the map carries its record (PNG and PPM, 8 and
// 16 bits), the sidecar holds the same text, the pixels decode as written,
// and the record read back is the one written, with its run id.
TEST(MapFiles, MapCarriesItsRecordAndTheSidecarTheSameText)
{
    const std::string dir = make_temp_dir();
    struct {
        const char* name;
        map_file_format format;
        int depth;
    } cases[] = {{"map8.png", map_file_format::png, 8},
                 {"map16.png", map_file_format::png, 16},
                 {"map8.ppm", map_file_format::ppm, 8},
                 {"map16.ppm", map_file_format::ppm, 16}};
    for (const auto& c : cases) {
        const std::string path = dir + "/" + c.name;
        const int w = 36, h = 18;
        const std::vector<uint16_t> samples = rgba_samples(w, h, c.depth);
        json_members record = metadata_members(equatorial_record(10, w, h, c.depth));
        std::string message;
        ASSERT_TRUE(
            write_map_files(path, c.format, {w, h, c.depth, 4, samples.data()}, record, 2, message))
            << message;
        ASSERT_EQ(record.back().first, "run_id");
        const std::string text = json_object(record);
        EXPECT_EQ(read_file(path + ".json"), text + "\n");
        std::string embedded;
        ASSERT_EQ(read_map_record_text(path.c_str(), embedded), record_text_status::found);
        EXPECT_EQ(embedded, text);

        map_record r;
        ASSERT_EQ(read_map_record(path, info_of(path), r, message), record_read::found) << message;
        EXPECT_TRUE(r.embedded);
        EXPECT_TRUE(r.sidecar_found);
        EXPECT_TRUE(r.sidecar_agrees);
        EXPECT_EQ(r.sidecar_problem, "");
        EXPECT_EQ(json_string(r.meta.run_id), record.back().second);
        ASSERT_TRUE(r.meta.frame.has_value());
        EXPECT_EQ(r.meta.frame->view.cm, 123.5);
        EXPECT_EQ(r.meta.frame->image, equatorial_record(10, w, h, 8).frame->image);

        map_raster back;
        ASSERT_TRUE(read_map_image(path.c_str(), back, message)) << message;
        ASSERT_EQ(back.depth, c.depth);
        for (size_t p = 0; p < static_cast<size_t>(w) * h; p++) {
            EXPECT_EQ(back.data[p], samples[4 * p + 3] != 0 ? 1 : 0) << c.name << " pixel " << p;
            for (int k = 0; k < 3; k++)
                ASSERT_EQ(back.sample(3 * p + k),
                          c.depth == 16 ? samples[4 * p + k] : samples[4 * p + k] * 257)
                    << c.name << " pixel " << p;
        }
    }
    // Nothing else in the folder: the temporaries are gone.
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 2 * std::size(cases));
}

// The id follows the record and every sample, and nothing else: not the
// number of threads.
TEST(MapFiles, RunIdChangesWithAnySampleOrTheRecordAndNotWithTheThreads)
{
    const int w = 300, h = 150;
    std::vector<uint16_t> samples = rgba_samples(w, h, 16);
    const std::string record = json_object(metadata_members(equatorial_record(1.2, w, h, 16)));
    const std::string id = run_id_of(record, {w, h, 16, 4, samples.data()}, 1);
    EXPECT_EQ(id.size(), 16u);
    for (int threads : {2, 5, 16})
        EXPECT_EQ(run_id_of(record, {w, h, 16, 4, samples.data()}, threads), id);
    EXPECT_NE(run_id_of(record + " ", {w, h, 16, 4, samples.data()}, 1), id);
    EXPECT_NE(run_id_of(record, {w, h, 8, 4, samples.data()}, 1), id);
    for (size_t k : {size_t{0}, samples.size() / 2 + 1, samples.size() - 1}) {
        std::vector<uint16_t> changed = samples;
        changed[k] ^= 1;
        EXPECT_NE(run_id_of(record, {w, h, 16, 4, changed.data()}, 3), id) << "sample " << k;
    }
}

// A map filled while it is written, its samples as bytes and its rows
// handed in uneven runs: the same files, byte for byte, as the map written
// whole from 16-bit values, the same id in the record, into a regular file,
// over an older map, and into a pipe (which can't take the id afterwards). A
// fill that finds the map without data leaves no file and the old ones as
// they were.
TEST(MapFiles, MapWrittenWhileFilledIsTheMapWrittenWhole)
{
    const std::string dir = make_temp_dir();
    const int w = 300, h = 170;
    const std::vector<uint16_t> samples = rgba_samples(w, h, 8);
    const std::vector<uint8_t> bytes(samples.begin(), samples.end());
    const json_members base = metadata_members(equatorial_record(1.2, w, h, 8));
    const int runs[] = {1, 2, 30, 37, 60};  // row counts of the runs handed; the rest not
    for (const map_file_format format : {map_file_format::ppm, map_file_format::png}) {
        const std::string ext = format == map_file_format::ppm ? ".ppm" : ".png";
        const std::string whole_path = dir + "/whole" + ext, filled_path = dir + "/filled" + ext;
        json_members whole = base, filled = base;
        std::string message;
        ASSERT_TRUE(
            write_map_files(whole_path, format, {w, h, 8, 4, samples.data()}, whole, 3, message));
        std::vector<uint8_t> raster(bytes.size(), 0);
        const map_fill fill = [&](const map_rows_handed& handed) {
            int row = 0;
            for (const int n : runs) {
                std::copy(bytes.begin() + static_cast<size_t>(row) * w * 4,
                          bytes.begin() + static_cast<size_t>(row + n) * w * 4,
                          raster.begin() + static_cast<size_t>(row) * w * 4);
                if (handed) handed(row, row + n);
                row += n;
            }
            std::copy(bytes.begin() + static_cast<size_t>(row) * w * 4, bytes.end(),
                      raster.begin() + static_cast<size_t>(row) * w * 4);
            return true;
        };
        for (int pass = 0; pass < 2; pass++) {  // a new map, then over it
            filled = base;
            std::fill(raster.begin(), raster.end(), 0);
            ASSERT_TRUE(write_map_files_as_filled(filled_path, format,
                                                  {w, h, 8, 4, nullptr, raster.data()}, fill,
                                                  filled, 2, message))
                << message;
            EXPECT_EQ(filled.back(), whole.back()) << ext;
            EXPECT_TRUE(read_file(filled_path) == read_file(whole_path)) << ext;
            EXPECT_EQ(read_file(filled_path + ".json"), read_file(whole_path + ".json")) << ext;
        }

        // No data: nothing is written, the old files stay.
        filled = base;
        const std::string before = read_file(filled_path);
        ASSERT_FALSE(write_map_files_as_filled(
            filled_path, format, {w, h, 8, 4, nullptr, raster.data()},
            [](const map_rows_handed&) { return false; }, filled, 2, message));
        EXPECT_EQ(message, "");
        EXPECT_TRUE(read_file(filled_path) == before);
    }
    size_t files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
    EXPECT_EQ(files, 8u);  // the temporaries are gone

    // Into a pipe.
    const std::string fifo = dir + "/pipe.ppm";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string piped;
    std::thread reader([&] { piped = read_file(fifo); });
    json_members record = base;
    std::vector<uint8_t> raster(bytes.size(), 0);
    std::string message;
    const bool ok = write_map_files_as_filled(
        fifo, map_file_format::ppm, {w, h, 8, 4, nullptr, raster.data()},
        [&](const map_rows_handed& handed) {
            EXPECT_FALSE(handed);
            std::copy(bytes.begin(), bytes.end(), raster.begin());
            return true;
        },
        record, 2, message);
    reader.join();
    ASSERT_TRUE(ok) << message;
    EXPECT_TRUE(piped == read_file(dir + "/whole.ppm"));
    EXPECT_EQ(read_file(fifo + ".json"), read_file(dir + "/whole.ppm.json"));
}

// A sidecar of another run (a kill between the renames, two runs on one
// map): the map's own record is used and the sidecar named stale. A map
// without a record of its own is described by its sidecar, as before.
TEST(MapFiles, SidecarOfAnotherRunIsStaleAndTheMapsOwnRecordIsUsed)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/map.png";
    const int w = 36, h = 18;
    std::string message;
    std::vector<std::string> ids;
    std::vector<std::string> sidecars;
    for (double cm : {10.0, 20.0}) {
        map_metadata m = equatorial_record(10, w, h, 8);
        m.frame->view.cm = cm;
        json_members record = metadata_members(m);
        const std::vector<uint16_t> samples = rgba_samples(w, h, 8, static_cast<int>(cm));
        ASSERT_TRUE(write_map_files(path, map_file_format::png, {w, h, 8, 4, samples.data()},
                                    record, 1, message));
        ids.push_back(record.back().second);
        sidecars.push_back(read_file(path + ".json"));
    }
    write_file(path + ".json", sidecars[0]);  // the first run's sidecar beside the second's map
    map_record r;
    ASSERT_EQ(read_map_record(path, info_of(path), r, message), record_read::found) << message;
    EXPECT_TRUE(r.embedded);
    EXPECT_FALSE(r.sidecar_agrees);
    EXPECT_EQ(r.meta.frame->view.cm, 20);
    EXPECT_EQ(r.sidecar_problem, " is another run's (run id " + ids[0].substr(1, 16) +
                                     ", the map's is " + ids[1].substr(1, 16) + ")");
    write_file(path + ".json", "{\"cm\": 30");
    ASSERT_EQ(read_map_record(path, info_of(path), r, message), record_read::found);
    EXPECT_EQ(r.meta.frame->view.cm, 20);
    EXPECT_NE(r.sidecar_problem.find(" is not valid JSON"), std::string::npos);

    // A map without a record: the sidecar describes it, and is checked as strictly.
    const std::string plain = dir + "/plain.ppm";
    write_file(plain, "P6\n36 18\n255\n" + std::string(36 * 18 * 3, '\x40'));
    ASSERT_EQ(read_map_record(plain, info_of(plain), r, message), record_read::none);
    write_file(plain + ".json", sidecars[0]);
    ASSERT_EQ(read_map_record(plain, info_of(plain), r, message), record_read::found) << message;
    EXPECT_FALSE(r.embedded);
    EXPECT_EQ(r.meta.frame->view.cm, 10);
    write_file(plain + ".json", "{\"cm\": 400, \"b0\": 0}");
    EXPECT_EQ(read_map_record(plain, info_of(plain), r, message), record_read::failed);
    EXPECT_EQ(message, "Sidecar " + plain + ".json: cm missing or out of range 0...360.\n");
}

// A record must describe the map it comes with: its stated size, and the
// size its layout and scale make.
TEST(MapFiles, RecordMustFitTheMapsSize)
{
    struct row {
        const char* layout;
        double gpp;
        std::optional<double> min_lat;
        int record_w, record_h;  // 0: not stated
        int w, h;
        std::string why;  // "": fits
    } rows[] = {
        {"equatorial", 0.5, {}, 0, 0, 720, 360, ""},
        {"equatorial", 0.5, {}, 720, 360, 720, 360, ""},
        {"equatorial", 0.6, {}, 0, 0, 600, 300, ""},
        {"equatorial",
         0.5,
         {},
         0,
         0,
         600,
         300,
         ": gpp 0.5 makes a map of 720 x 360, not 600 x 300"},
        {"equatorial", 0.5, {}, 720, 360, 720, 300, " describes a map of 720 x 360, not 720 x 300"},
        {"north", 0.5, 45.0, 0, 0, 180, 180, ""},
        {"south", 0.5, 45.0, 0, 0, 182, 182,
         ": gpp 0.5 and min_lat makes a polar map of 180 x 180, not 182 x 182"},
        {"north", 0.5, {}, 0, 0, 200, 200, ""},
        {"north",
         0.5,
         {},
         0,
         0,
         200,
         100,
         ": gpp 0.5 makes at most a polar map of 360 x 360, not 200 x 100"},
        {"north",
         0.5,
         {},
         0,
         0,
         400,
         400,
         ": gpp 0.5 makes at most a polar map of 360 x 360, not 400 x 400"},
    };
    for (const row& r : rows) {
        map_metadata m;
        m.layout = *layout_from_name(r.layout);
        m.gpp = r.gpp;
        m.min_lat = r.min_lat;
        m.width = r.record_w;
        m.height = r.record_h;
        std::string why;
        EXPECT_EQ(record_fits_map(m, r.w, r.h, why), r.why.empty()) << r.layout << " " << r.w;
        EXPECT_EQ(why, r.why);
    }
}

// A FITS output carries the record as a long-string keyword in printable
// ASCII (other characters as JSON escapes), read back as the same record.
TEST(MapFiles, FitsOutputCarriesTheRecordAsAKeyword)
{
    const std::string dir = make_temp_dir();
    const std::string path = dir + "/map.fits";
    map_metadata m = equatorial_record(45, 8, 4, 16);
    json_members record = metadata_members(m);
    record.emplace_back("run_id", json_string("0123456789abcdef"));
    const std::string text = json_object(record);
    const std::vector<uint16_t> samples(8 * 4 * 3, 1000);
    const fits_keyword keywords[] = {record_fits_keyword_of(text)};
    std::string message;
    ASSERT_TRUE(
        write_fits(path, {8, 4, 3, fits_sample::u16}, samples.data(), true, keywords, message))
        << message;
    std::string back;
    ASSERT_EQ(read_map_record_text(path.c_str(), back), record_text_status::found);
    EXPECT_NE(back, text);  // escaped
    map_metadata parsed;
    std::string why;
    ASSERT_TRUE(parse_map_metadata(back, parsed, why)) << why << ": " << back;
    EXPECT_EQ(parsed.frame->image, m.frame->image);
    EXPECT_EQ(parsed.run_id, "0123456789abcdef");
    EXPECT_EQ(parsed.frame->view.b0, -3.25);
}

// The record is read from the header alone, bounded, without waiting on a
// FIFO; damage where the record would be is told apart from no record.
TEST(MapFiles, RecordReaderTakesOnlyWhatAHeaderHolds)
{
    const std::string dir = make_temp_dir();
    const std::string png = dir + "/map.png";
    const int w = 36, h = 18;
    const std::vector<uint16_t> samples = rgba_samples(w, h, 8);
    json_members record = metadata_members(equatorial_record(10, w, h, 8));
    std::string message, text;
    ASSERT_TRUE(write_map_files(png, map_file_format::png, {w, h, 8, 4, samples.data()}, record, 1,
                                message));
    const std::string bytes = read_file(png);
    // The iTXt chunk follows the 33 bytes of signature and header.
    ASSERT_EQ(bytes.substr(37, 4), "iTXt");

    struct row {
        const char* label;
        std::string file;
        record_text_status status;
    } rows[] = {
        {"as written", bytes, record_text_status::found},
        {"text chunk damaged", bytes.substr(0, 60) + "X" + bytes.substr(61),
         record_text_status::unreadable},
        {"cut in the text chunk", bytes.substr(0, 60), record_text_status::unreadable},
        {"no record", "P6\n# map image created by Velmora\n2 1\n255\nabcdef",
         record_text_status::absent},
        {"a comment of another kind", "P6\n# velmora recorded\n2 1\n255\nabcdef",
         record_text_status::absent},
        {"record in a PGM", "P5\n# velmora record {}\n2 1\n255\nab", record_text_status::found},
        {"record too long",
         "P6\n# velmora record " + std::string((1 << 20) + 1, 'x') + "\n1 1\n255\nabc",
         record_text_status::too_large},
        {"header cut short", "P6\n# velmora rec", record_text_status::unreadable},
        {"a TIFF", "II*\0" + std::string(100, '\0'), record_text_status::absent},
        {"not an image", "hello", record_text_status::absent},
    };
    for (const row& r : rows) {
        const std::string path = dir + "/case";
        write_file(path, r.file);
        EXPECT_EQ(read_map_record_text(path.c_str(), text), r.status) << r.label;
        EXPECT_EQ(text.empty(), r.status != record_text_status::found) << r.label;
    }
    const std::string fifo = dir + "/fifo.png";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(read_map_record_text(fifo.c_str(), text), record_text_status::not_regular);
    EXPECT_EQ(read_map_record_text((dir + "/none.png").c_str(), text),
              record_text_status::unreadable);
}
