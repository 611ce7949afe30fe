#include "core/ClipOrder.h"

#include <utility>

namespace pagrin {

ClipOrder orderOf(const ClipList& list)
{
    ClipOrder order;
    order.reserve(static_cast<std::size_t>(list.count()));
    for (int32_t i = 0; i < list.count(); ++i)
        order.push_back(list.idAt(i));
    return order;
}

void shelve(ClipRun& run, ClipShelf& shelf)
{
    for (std::unique_ptr<Clip>& clip : run) {
        if (clip) {
            const int32_t id = clip->id;
            shelf[id] = std::move(clip);
        }
    }
    run.clear();
}

void arrangeInOrder(ClipList& list, const ClipOrder& order, ClipShelf& shelf)
{
    // Everything goes onto the shelf and comes back in the new order; taking
    // from the back keeps each removal cheap.
    while (list.count() > 0) {
        std::unique_ptr<Clip> clip = list.removeAt(list.count() - 1);
        const int32_t id = clip->id;
        shelf[id] = std::move(clip);
    }
    for (int32_t id : order) {
        const auto found = shelf.find(id);
        if (found == shelf.end())
            continue;
        list.append(std::move(found->second));
        shelf.erase(found);
    }
}

} // namespace pagrin
