// Reads arbitrary bytes as an action list, writes the list back and reads it
// again: the reader must stay inside its input whatever the bytes, and what it
// built must survive a write and a second read unchanged.

#include "swf/SwfActionReader.h"
#include "swf/SwfActionWriter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

using namespace pagrin;

namespace {

std::vector<uint8_t> written(const SwfActionList& list, SwfProfile profile) {
    SwfActionWriter writer(profile);
    writer.writeActions(&list);
    return writer.output().bytes();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The first byte picks the string handling, as the two profiles do.
    const SwfProfile profile = size > 0 && (data[0] & 1) ? SwfProfile::flashLite11() : SwfProfile::version4Local();
    SwfActionReader reader(profile);
    reader.setData(data, size);
    auto list = reader.readActionList();

    const std::vector<uint8_t> once = written(*list, profile);
    SwfActionReader again(profile);
    again.setData(once.data(), once.size());
    auto relist = again.readActionList();
    const std::vector<uint8_t> twice = written(*relist, profile);
    // Records whose sizes overflow their 16-bit fields cannot round-trip;
    // everything smaller must.
    if (once.size() < 0xFFFF && twice != once)
        std::abort();
    return 0;
}
