/*
 * Loads the two templates and cuts button and sprite bodies into their parts for the tests. The
 * split functions walk the bytes with a position and check the remaining size before reading a
 * header. When a check fails they return what was gathered so far with wellFormed still false, so
 * callers must look at that flag before relying on the parts.
 */
#include "TemplateBodies.h"

#include "ScriptListing.h"
#include "templates/TemplateLoader.h"
#include "templates/TemplateResources.h"

#include <gtest/gtest.h>

namespace pagrin::test {

std::unique_ptr<SwfMovie> loadIndexTemplate()
{
    return loadTemplateMovie(exportProfile(), TemplateId::Index);
}

std::unique_ptr<SwfMovie> loadPartTemplate()
{
    return loadTemplateMovie(exportProfile(), TemplateId::Part);
}

const SwfRawTag& rawTagAt(const SwfMovie& movie, size_t index)
{
    // Static because the function returns a reference, which must stay valid after the call when
    // the tag is missing.
    static const SwfRawTag none;
    auto* raw = dynamic_cast<const SwfRawTag*>(movie.tagAt(index));
    EXPECT_NE(raw, nullptr) << "no raw tag at " << index;
    return raw ? *raw : none;
}

// Reads low byte first: 86 06 gives 0x0686. There is no bounds check, so the caller must ensure
// that two bytes exist at `offset`.
uint16_t u16At(std::span<const uint8_t> bytes, size_t offset)
{
    return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

ButtonBody splitButton(std::span<const uint8_t> body)
{
    ButtonBody button;
    if (body.size() < 5)
        return button;
    button.id = u16At(body, 0);
    button.trackAsMenu = body[2];
    // Counted from this field's own position at byte 3: a value of 10 puts the first condition at
    // byte 13.
    button.actionOffset = u16At(body, 3);
    if (button.actionOffset == 0 || 3u + button.actionOffset > body.size())
        return button;
    button.records.assign(body.begin() + 5, body.begin() + 3 + button.actionOffset);
    size_t at = 3 + button.actionOffset;
    for (;;) {
        // `at` has been checked against the body size by now, so the subtraction cannot wrap.
        if (body.size() - at < 4)
            return button;
        const uint16_t size = u16At(body, at);
        // The size includes its own four-byte header, so 7 means three action bytes. Zero marks
        // the last condition, which runs to the end of the body; a list without such an entry is
        // not well formed.
        const size_t end = size == 0 ? body.size() : at + size;
        if (end > body.size() || (size != 0 && size < 4))
            return button;
        button.conditions.push_back({body[at + 2], body[at + 3], {body.begin() + at + 4, body.begin() + end}});
        if (size == 0)
            break;
        at = end;
    }
    button.wellFormed = true;
    return button;
}

SpriteBody splitSprite(std::span<const uint8_t> body)
{
    SpriteBody sprite;
    if (body.size() < 4)
        return sprite;
    sprite.id = u16At(body, 0);
    sprite.frameCount = u16At(body, 2);
    size_t at = 4;
    while (at < body.size()) {
        if (body.size() - at < 2)
            return sprite;
        const uint16_t header = u16At(body, at);
        at += 2;
        size_t length = header & 0x3F;
        if (length == 63) {
            if (body.size() - at < 4)
                return sprite;
            // The upper half is widened before the shift, which would otherwise overflow an int
            // for values from 0x8000 up.
            length = u16At(body, at) | static_cast<size_t>(u16At(body, at + 2)) << 16;
            at += 4;
        }
        // Compared with the bytes left rather than added to `at`, so a huge declared length cannot
        // wrap around.
        if (body.size() - at < length)
            return sprite;
        sprite.records.push_back({static_cast<uint16_t>(header >> 6), {body.begin() + at, body.begin() + at + length}});
        at += length;
    }
    sprite.wellFormed = true;
    return sprite;
}

} // namespace pagrin::test
