#include "map_stream.h"

#include <new>

#include "read_map_image.h"

namespace
{

// Decodes into `out`, whose buffers are reused from the map before.
void load(const map_input& m, loaded_map& out, int threads)
{
    out.error.clear();
    try {
        if (read_map_image(m.path.c_str(), out.pixels, out.error, threads) &&
            (out.pixels.width != m.width || out.pixels.height != m.height))
            out.error = "Map " + m.path + " changed while it was read.\n";
    } catch (const std::bad_alloc&) {
        out.pixels = map_raster{};
        out.error = "Memory allocation failed.\n";
    }
}

}  // namespace

bool stream_maps(map_slots& slots, const std::vector<map_input>& maps,
                 const std::vector<int>& order,
                 const std::function<void(int map, const loaded_map&)>& use, int threads,
                 std::string& error)
{
    for (const int k : order) {
        if (slots.held != k || !slots.slot.error.empty()) {
            slots.held = -1;
            load(maps[k], slots.slot, threads);
            slots.held = k;
        }
        if (!slots.slot.error.empty()) {
            error = slots.slot.error;
            return false;
        }
        use(k, slots.slot);
    }
    return true;
}
