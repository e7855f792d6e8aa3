#include "map_stream.h"

#include <future>
#include <new>
#include <system_error>

#include "read_map_image.h"

namespace
{

// Decodes into `out`, whose buffers are reused from the map before.
void load(const map_input& m, loaded_map& out)
{
    out.error.clear();
    try {
        if (read_map_image(m.path.c_str(), out.pixels, out.error) &&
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
                 const std::function<void(int map, const loaded_map&)>& use, std::string& error)
{
    const size_t n = order.size();
    if (n == 0) return true;
    // Map k of the pass goes to slot (k + first) % 2; the first map may be
    // in memory already.
    const size_t first = slots.held[1] == order[0] ? 1 : 0;
    auto slot_of = [first](size_t k) { return (k + first) % 2; };
    std::future<void> pending[2];
    auto launch = [&](size_t k) {
        if (k >= n) return;
        const size_t s = slot_of(k);
        if (slots.held[s] == order[k] && slots.slot[s].error.empty()) return;
        slots.held[s] = -1;
        auto task = [&maps, &order, &slots, s, k] {
            load(maps[order[k]], slots.slot[s]);
            slots.held[s] = order[k];
        };
        try {
            pending[s] = std::async(std::launch::async, task);
        } catch (const std::system_error&) {
            // No thread to be had: the map is read when it is wanted.
            pending[s] = std::async(std::launch::deferred, task);
        }
    };
    launch(0);
    launch(1);
    for (size_t k = 0; k < n; k++) {
        const size_t s = slot_of(k);
        if (pending[s].valid()) pending[s].get();
        const loaded_map& m = slots.slot[s];
        if (!m.error.empty()) {
            error = m.error;
            const size_t other = 1 - s;
            if (pending[other].valid()) pending[other].wait();
            return false;
        }
        use(order[k], m);
        launch(k + 2);  // into the buffers just used
    }
    return true;
}
