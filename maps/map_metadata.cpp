#include "map_metadata.h"

#include <cmath>

#include "json_read.h"

namespace
{

std::string text_or_null(const std::string& s)
{
    return s.empty() ? "null" : json_string(s);
}

std::string optional_number(const std::optional<double>& v)
{
    return v ? json_number(*v) : "null";
}

std::string boolean(bool b)
{
    return b ? "true" : "false";
}

json_members disk_members(const disk_record& d)
{
    return {{"x", json_number(d.x)},       {"y", json_number(d.y)},
            {"ra", json_number(d.ra)},     {"rp", json_number(d.rp)},
            {"fitted", boolean(d.fitted)}, {"rms", optional_number(d.rms)}};
}

// Reading one record: each member looked up by name, its type and range
// checked; the first fault ends the reading with its reason.
struct record_reader {
    const json_value& doc;
    std::string& why;

    bool fault(const std::string& text)
    {
        why = ": " + text;
        return false;
    }

    // A number within lo...hi; absent leaves `value` as it is. `seen` tells
    // whether it was there.
    bool number(const json_value& obj, const char* key, double lo, double hi, const char* range,
                double& value, bool* seen = nullptr)
    {
        const json_value* v = obj.find(key);
        if (seen) *seen = v != nullptr;
        if (v == nullptr) return true;
        if (v->type != json_value::kind::number || !(v->number >= lo && v->number <= hi))
            return fault(std::string(key) + " missing or out of range " + range);
        value = v->number;
        return true;
    }

    // A number or null.
    bool optional(const json_value& obj, const char* key, double lo, double hi, const char* range,
                  std::optional<double>& value)
    {
        const json_value* v = obj.find(key);
        if (v == nullptr || v->type == json_value::kind::null) return true;
        double x = 0;
        if (!number(obj, key, lo, hi, range, x)) return false;
        value = x;
        return true;
    }

    bool whole(const json_value& obj, const char* key, int lo, int hi, int& value)
    {
        const json_value* v = obj.find(key);
        if (v == nullptr) return true;
        if (v->type != json_value::kind::number || v->number != std::floor(v->number) ||
            !(v->number >= lo && v->number <= hi))
            return fault(std::string(key) + " is not a whole number " + std::to_string(lo) + "..." +
                         std::to_string(hi));
        value = static_cast<int>(v->number);
        return true;
    }

    // A string; null or absent leave it empty.
    bool text(const json_value& obj, const char* key, std::string& value, const char* fault_text)
    {
        const json_value* v = obj.find(key);
        value.clear();
        if (v == nullptr || v->type == json_value::kind::null) return true;
        if (v->type != json_value::kind::string) return fault(fault_text);
        value = v->text;
        return true;
    }

    bool flag(const json_value& obj, const char* key, bool& value)
    {
        const json_value* v = obj.find(key);
        if (v == nullptr) return true;
        if (v->type != json_value::kind::boolean)
            return fault(std::string(key) + " is not true or false");
        value = v->boolean;
        return true;
    }

    // An object member, or nullptr when absent; false when it is another type.
    bool object(const json_value& obj, const char* key, const json_value*& member)
    {
        member = obj.find(key);
        if (member != nullptr && member->type == json_value::kind::null) member = nullptr;
        if (member != nullptr && member->type != json_value::kind::object)
            return fault(std::string(key) + " is not an object");
        return true;
    }
};

constexpr double huge = 1e300;

std::string triple(const double v[3])
{
    return json_array({json_number(v[0]), json_number(v[1]), json_number(v[2])});
}

json_members photometry_members(const photometry_record& p)
{
    json_members out = {{"law", json_string(law_name(p.law))}};
    if (p.law == law_kind::linear) out.emplace_back("beta", json_number(p.beta));
    if (p.law != law_kind::minnaert) return out;
    out.emplace_back("k", triple(p.k));
    if (p.fitted) {
        out.emplace_back("k_error", triple(p.k_error));
        out.emplace_back("a", triple(p.a));
    }
    out.emplace_back("fitted", boolean(p.fitted));
    return out;
}

// Three numbers in lo...hi (lo itself allowed when lo_open is false).
bool read_triple(record_reader& r, const json_value& obj, const char* key, double lo, bool lo_open,
                 double hi, const char* range, double out[3])
{
    const json_value* v = obj.find(key);
    const std::string what = std::string("photometry ") + key;
    if (v == nullptr || v->type != json_value::kind::array || v->items.size() != 3)
        return r.fault(what + " is not three numbers");
    for (int c = 0; c < 3; c++) {
        const json_value& e = v->items[c];
        if (e.type != json_value::kind::number || !(lo_open ? e.number > lo : e.number >= lo) ||
            !(e.number <= hi))
            return r.fault(what + " is not three numbers " + range);
        out[c] = e.number;
    }
    return true;
}

bool read_photometry(record_reader& r, const json_value& obj, photometry_record& p)
{
    std::string law;
    if (!r.text(obj, "law", law, "photometry law is not a string")) return false;
    if (law == "none") {
        p.law = law_kind::none;
    } else if (law == "linear") {
        p.law = law_kind::linear;
        bool seen = false;
        if (!r.number(obj, "beta", 0, huge, "0 or more", p.beta, &seen)) return false;
        if (!seen) return r.fault("photometry beta missing");
    } else if (law == "minnaert") {
        p.law = law_kind::minnaert;
        if (!read_triple(r, obj, "k", 0, true, 3, "in 0...3", p.k)) return false;
        const json_value* fitted = obj.find("fitted");
        if (fitted == nullptr || fitted->type != json_value::kind::boolean)
            return r.fault("photometry fitted is not true or false");
        p.fitted = fitted->boolean;
        if (p.fitted && (!read_triple(r, obj, "k_error", 0, false, huge, "0 or more", p.k_error) ||
                         !read_triple(r, obj, "a", 0, false, huge, "0 or more", p.a)))
            return false;
    } else {
        return r.fault(law.empty() ? "photometry law missing" : "unknown photometry law " + law);
    }
    return true;
}

bool read_frame_record(record_reader& r, frame_record& f)
{
    const json_value& d = r.doc;
    observation& o = f.view;
    bool seen = false;
    if (!r.number(d, "cm", 0, 360, "0...360", o.cm)) return false;
    if (!r.number(d, "b0", -90, 90, "-90...+90", o.b0, &seen)) return false;
    if (!seen) return r.fault("b0 missing or out of range -90...+90");
    if (!r.text(d, "time_utc", o.time_utc, "time_utc is not a string") ||
        !r.text(d, "time_source", o.time_source, "time_source is not a string") ||
        !r.optional(d, "p", 0, 360, "0...360", o.p) ||
        !r.number(d, "pa", -360, 360, "-360...360", o.pa) ||
        !r.number(d, "north", -360, 360, "-360...360", o.north) || !r.flag(d, "flip", f.flip) ||
        !r.number(d, "delta", 0, 90, "0...90", f.delta) ||
        !r.number(d, "beta", 0, huge, "0 or more", f.beta) ||
        !r.text(d, "image", f.image, "image is not a string"))
        return false;
    const json_value* disk = nullptr;
    if (!r.object(d, "disk", disk)) return false;
    if (disk != nullptr) {
        disk_record& k = f.disk;
        if (!r.number(*disk, "x", -huge, huge, "of numbers", k.x) ||
            !r.number(*disk, "y", -huge, huge, "of numbers", k.y) ||
            !r.number(*disk, "ra", 0, huge, "0 or more", k.ra) ||
            !r.number(*disk, "rp", 0, huge, "0 or more", k.rp) ||
            !r.flag(*disk, "fitted", k.fitted) ||
            !r.optional(*disk, "rms", 0, huge, "0 or more", k.rms))
            return false;
    }
    if (!r.optional(d, "seeing", 0, huge, "0 or more", f.seeing)) return false;
    const json_value* sun = nullptr;
    if (!r.object(d, "sun", sun)) return false;
    if (sun != nullptr) {
        sun_point s;
        if (!r.number(*sun, "lon", 0, 360, "0...360", s.lon) ||
            !r.number(*sun, "lat", -90, 90, "-90...+90", s.lat))
            return false;
        o.sun = s;
    }
    return true;
}

}  // namespace

const char* law_name(law_kind law)
{
    switch (law) {
        case law_kind::none:
            return "none";
        case law_kind::linear:
            return "linear";
        case law_kind::minnaert:
            return "minnaert";
    }
    return "none";
}

json_members metadata_members(const map_metadata& m)
{
    json_members out;
    const frame_record* f = m.frame ? &*m.frame : nullptr;
    out.emplace_back("planet", text_or_null(m.planet));
    if (f) {
        out.emplace_back("time_utc", text_or_null(f->view.time_utc));
        out.emplace_back("time_source",
                         f->view.time_utc.empty() ? "null" : json_string(f->view.time_source));
    }
    out.emplace_back("system", text_or_null(m.system));
    if (f) {
        out.emplace_back("cm", json_number(f->view.cm));
        out.emplace_back("b0", json_number(f->view.b0));
        out.emplace_back("p", optional_number(f->view.p));
        out.emplace_back("pa", json_number(f->view.pa));
        out.emplace_back("north", json_number(f->view.north));
        out.emplace_back("flip", boolean(f->flip));
    }
    out.emplace_back("gpp", json_number(m.gpp));
    out.emplace_back("projection", json_string(layout_name(m.layout)));
    out.emplace_back("min_lat", optional_number(m.min_lat));
    out.emplace_back("latitude", json_string(latitude_name(m.latitude)));
    if (m.flattening) out.emplace_back("flattening", json_number(*m.flattening));
    if (f) {
        out.emplace_back("delta", json_number(f->delta));
        out.emplace_back("beta", json_number(f->beta));
        out.emplace_back("disk", json_object(disk_members(f->disk)));
        if (f->seeing) out.emplace_back("seeing", json_number(*f->seeing));
        if (f->view.sun)
            out.emplace_back("sun", json_object({{"lon", json_number(f->view.sun->lon)},
                                                 {"lat", json_number(f->view.sun->lat)}}));
    }
    if (m.photometry)
        out.emplace_back("photometry", json_object(photometry_members(*m.photometry)));
    out.emplace_back("width", std::to_string(m.width));
    out.emplace_back("height", std::to_string(m.height));
    out.emplace_back("depth", std::to_string(m.depth));
    if (f) out.emplace_back("image", json_string(f->image));
    out.emplace_back("version", json_string(m.version));
    return out;
}

bool parse_map_metadata(std::string_view text, map_metadata& out, std::string& why)
{
    out = map_metadata{};
    json_value doc;
    std::string error;
    if (!parse_json(text, doc, error)) {
        why = " is not valid JSON: " + error;
        return false;
    }
    if (doc.type != json_value::kind::object) {
        why = " is not a JSON object";
        return false;
    }
    record_reader r{doc, why};
    if (!r.text(doc, "planet", out.planet, "planet and system must be strings") ||
        !r.text(doc, "system", out.system, "planet and system must be strings"))
        return false;
    std::string layout;
    if (!r.text(doc, "projection", layout, "projection is not a string")) return false;
    if (!layout.empty()) {
        const auto l = layout_from_name(layout);
        if (!l) return r.fault("unknown projection " + layout);
        out.layout = *l;
    }
    if (const json_value* gpp = doc.find("gpp")) {
        if (gpp->type != json_value::kind::number || !(gpp->number > 0 && gpp->number <= 360))
            return r.fault("gpp missing or not positive");
        out.gpp = gpp->number;
    }
    std::string latitude;
    if (!r.text(doc, "latitude", latitude, "latitude is not a string")) return false;
    if (!latitude.empty()) {
        const auto l = latitude_from_name(latitude);
        if (!l) return r.fault("unknown latitude " + latitude);
        out.latitude = *l;
    }
    if (!r.optional(doc, "flattening", 0, 0.99, "0...0.99", out.flattening) ||
        !r.optional(doc, "min_lat", -90, 90, "-90...+90", out.min_lat) ||
        !r.whole(doc, "width", 0, 1 << 30, out.width) ||
        !r.whole(doc, "height", 0, 1 << 30, out.height) ||
        !r.whole(doc, "depth", 8, 16, out.depth) ||
        !r.text(doc, "version", out.version, "version is not a string") ||
        !r.text(doc, "run_id", out.run_id, "run_id is not a string"))
        return false;
    if (out.depth != 8 && out.depth != 16) return r.fault("depth is not 8 or 16");
    const json_value* photometry = nullptr;
    if (!r.object(doc, "photometry", photometry)) return false;
    if (photometry != nullptr) {
        photometry_record p;
        if (!read_photometry(r, *photometry, p)) return false;
        out.photometry = p;
    }
    if (doc.find("cm") != nullptr) {
        frame_record f;
        if (!read_frame_record(r, f)) return false;
        out.frame = std::move(f);
    }
    return true;
}
