#pragma once
// The order of a clip list by id, and putting a list back into an order it
// once had: what undoing and redoing an edit of the list comes down to.

#include "core/ClipList.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace pagrin {

// The ids of a list, front to back.
using ClipOrder = std::vector<int32_t>;

// Clips out of the list, by id, kept for an order that will need them again.
using ClipShelf = std::map<int32_t, std::unique_ptr<Clip>>;

ClipOrder orderOf(const ClipList& list);

// Moves every clip of `run` onto the shelf; the run is left empty.
void shelve(ClipRun& run, ClipShelf& shelf);

// Rearranges `list` into `order`, each clip taken from the list itself or
// from the shelf; the clips of the list that `order` does not name go onto
// the shelf. An id found in neither, and every repeat of an id, is passed
// over.
void arrangeInOrder(ClipList& list, const ClipOrder& order, ClipShelf& shelf);

} // namespace pagrin
