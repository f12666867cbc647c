// Sort-tile-recursive packing of boxes into the nodes of a tree, level by
// level: the outline index and the ring crossings' trees are built with it.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orb::topology {

// Orders `items` (anything with a .box of minx, miny, maxx, maxy) into
// slices by the x of their boxes' centres, each slice into runs of
// `fanout` by the y, and returns one Node{box, begin, end} per run: the box
// covering the run and its range in `items`.
template <typename Node, typename Item>
std::vector<Node> str_pack(std::vector<Item>& items, size_t fanout) {
    auto cx = [](const Item& i) { return i.box.minx / 2 + i.box.maxx / 2; };
    auto cy = [](const Item& i) { return i.box.miny / 2 + i.box.maxy / 2; };
    const size_t n = items.size();
    const size_t nodes = (n + fanout - 1) / fanout;
    const size_t slices = static_cast<size_t>(std::ceil(std::sqrt(static_cast<double>(nodes))));
    const size_t per_slice = fanout * ((nodes + slices - 1) / slices);
    std::stable_sort(items.begin(), items.end(), [&](const Item& a, const Item& b) { return cx(a) < cx(b); });
    for (size_t s = 0; s < n; s += per_slice)
        std::stable_sort(items.begin() + s, items.begin() + std::min(n, s + per_slice),
                         [&](const Item& a, const Item& b) { return cy(a) < cy(b); });
    std::vector<Node> out;
    out.reserve(nodes);
    for (size_t s = 0; s < n; s += per_slice) {
        const size_t slice_end = std::min(n, s + per_slice);
        for (size_t b = s; b < slice_end; b += fanout) {
            const size_t e = std::min(slice_end, b + fanout);
            auto box = items[b].box;
            for (size_t i = b + 1; i < e; ++i) {
                box.minx = std::min(box.minx, items[i].box.minx);
                box.miny = std::min(box.miny, items[i].box.miny);
                box.maxx = std::max(box.maxx, items[i].box.maxx);
                box.maxy = std::max(box.maxy, items[i].box.maxy);
            }
            out.push_back(Node{box, static_cast<uint32_t>(b), static_cast<uint32_t>(e)});
        }
    }
    return out;
}

}  // namespace orb::topology
