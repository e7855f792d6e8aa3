#include "map_stream.h"

#include <future>
#include <new>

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
        out.error = "Out of memory reading map " + m.path + ".\n";
    }
}

}  // namespace

bool stream_maps(const std::vector<map_input>& maps, const std::vector<int>& order,
                 const std::function<void(int map, const loaded_map&)>& use, std::string& error)
{
    const size_t n = order.size();
    loaded_map slot[2];
    std::future<void> pending[2];
    auto launch = [&](size_t k) {
        if (k < n)
            pending[k % 2] = std::async(std::launch::async, [&maps, &order, &slot, k] {
                load(maps[order[k]], slot[k % 2]);
            });
    };
    launch(0);
    launch(1);
    for (size_t k = 0; k < n; k++) {
        pending[k % 2].get();
        const loaded_map& m = slot[k % 2];
        if (!m.error.empty()) {
            error = m.error;
            if (pending[(k + 1) % 2].valid()) pending[(k + 1) % 2].wait();
            return false;
        }
        use(order[k], m);
        launch(k + 2);  // into the buffers just used
    }
    return true;
}
