// Whether a polygon's holes provably lie inside its shell and apart from one
// another, told from its vertices within a bounded amount of work.
#pragma once

#include "topology/outline_index.h"

#include <cstddef>
#include <functional>
#include <vector>

namespace orb::topology {

// The work allowed for one proof, in box and segment tests per vertex of the
// polygon and per hole (and a few hundred besides): past it the proof gives
// up.  A hole asks the tree of chunks a few times, each query comparing the
// children of the nodes on a path or two from the root, which a small hole's
// own vertices would not pay for among thousands of holes.
constexpr size_t kLayoutWorkPerVertex = 48;
constexpr size_t kLayoutWorkPerHole = 1024;
constexpr size_t kLayoutWorkBase = 512;

// True when, at every point off the outline, the inside of each hole (the
// points a ray leaves by an odd number of its crossings) lies inside the
// shell's and meets no other hole's.  `index` was made of the rings
// (ring_sizes[0] vertices of the shell, then each hole's), whose every
// coordinate is 0 or of magnitude between 2^-300 and 2^300, where no product
// of coordinate differences underflows or overflows.  False when that is not
// so, or not shown within the work allowed.  `poll` is called after every
// kLayoutPollWork units of work, so that a caller may stop a long proof by
// throwing from it.
constexpr size_t kLayoutPollWork = size_t{1} << 16;
bool holes_inside_and_apart(const OutlineIndex& index, const std::vector<size_t>& ring_sizes,
                            const std::function<void()>& poll = {});

}  // namespace orb::topology
