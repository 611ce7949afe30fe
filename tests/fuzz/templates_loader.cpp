// Fuzzes the template loader: any bytes as a template resource. A movie that
// loads must hold whole records only, convert its DoActions and write back.

#include "swf/SwfTagCode.h"
#include "swf/SwfWriter.h"
#include "templates/TemplateLoader.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace pagrin;

// Loading may fail, and that ends the run quietly. A movie that does load has its records measured
// against the input first, and then each DoAction is swapped for its parsed form before the whole
// movie is written.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const SwfProfile profile = SwfProfile::flashLite11();
    auto movie = loadTemplateMovie(profile, std::span<const uint8_t>(data, size));
    if (!movie)
        return 0;

    // Each record counts its body plus two bytes, the shortest header an SWF record can have, so
    // the sum never overstates the input used: bodies of 3 and 0 bytes count as 7.
    size_t recordBytes = 0;
    for (size_t i = 0; i < movie->tagCount(); ++i) {
        auto* raw = dynamic_cast<SwfRawTag*>(movie->tagAt(i));
        if (!raw || raw->body.size() != raw->length)
            __builtin_trap();
        recordBytes += raw->body.size() + 2;
    }
    // The size test must come first, because size - 4 would wrap round for a shorter input and let
    // any sum pass.
    if (size < 4 || recordBytes > size - 4)
        __builtin_trap();

    for (size_t i = 0; i < movie->tagCount(); ++i) {
        if (movie->tagAt(i)->code != SwfTagCode::DoAction)
            continue;
        // The static_cast rests on the first loop, which trapped on any tag that was not a
        // SwfRawTag. A second tag goes to the parser because the movie holds the first until
        // replaceTagAt.
        auto raw = std::make_unique<SwfRawTag>(SwfTagCode::DoAction,
                                               static_cast<SwfRawTag*>(movie->tagAt(i))->body);
        auto parsed = parseRawDoAction(profile, std::move(raw));
        if (!parsed)
            __builtin_trap();
        movie->replaceTagAt(i, std::move(parsed));
    }
    SwfWriter writer(profile);
    writer.writeMovie(*movie);
    return 0;
}
