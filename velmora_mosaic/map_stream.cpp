#include "map_stream.h"

#include <future>
#include <memory>
#include <new>

#include "read_map_image.h"

namespace
{

std::unique_ptr<loaded_map> load(const map_input& m)
{
    auto out = std::make_unique<loaded_map>();
    try {
        if (read_map_image(m.path.c_str(), out->pixels, out->data, out->error) &&
            (out->pixels.width != m.width || out->pixels.height != m.height))
            out->error = "Map " + m.path + " changed while it was read.\n";
    } catch (const std::bad_alloc&) {
        out->pixels = frame{};
        out->data.clear();
        out->error = "Out of memory reading map " + m.path + ".\n";
    }
    return out;
}

}  // namespace

bool stream_maps(const std::vector<map_input>& maps, const std::vector<int>& order,
                 const std::function<void(int map, const loaded_map&)>& use, std::string& error)
{
    using pending = std::future<std::unique_ptr<loaded_map>>;
    const size_t n = order.size();
    pending slot[2];
    auto launch = [&](size_t k) {
        if (k < n) slot[k % 2] = std::async(std::launch::async, load, std::cref(maps[order[k]]));
    };
    launch(0);
    launch(1);
    for (size_t k = 0; k < n; k++) {
        std::unique_ptr<loaded_map> m = slot[k % 2].get();
        if (!m->error.empty()) {
            error = m->error;
            return false;  // a decode still running is waited for by its future
        }
        use(order[k], *m);
        m.reset();  // freed before the next one starts
        launch(k + 2);
    }
    return true;
}
