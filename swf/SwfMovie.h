#pragma once
// One SWF file in memory: profile, header values and the ordered tags it owns.

#include "swf/SwfProfile.h"
#include "swf/SwfTag.h"
#include "swf/SwfTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pagrin {

class SwfMovie {
public:
    // Profile version4Local, frame 550 x 400 pixels (0..11000, 0..8000 twips),
    // 12 frames per second, next character identifier 1, room for 1000 tags.
    SwfMovie();
    virtual ~SwfMovie();
    SwfMovie(const SwfMovie&) = delete;
    SwfMovie& operator=(const SwfMovie&) = delete;

    void setProfile(SwfProfile profile) { profile_ = profile; }
    SwfProfile profile() const { return profile_; }
    void setFrameRect(const SwfRect& rect) { frameRect_ = rect; }
    SwfRect frameRect() const { return frameRect_; }
    // 8.8 fixed point; always 12 frames per second.
    uint16_t frameRate() const { return frameRate_; }
    uint16_t nextCharacterId() const { return nextCharacterId_; }

    size_t tagCount() const { return tags_.size(); }
    size_t tagCapacity() const { return tags_.capacity(); }
    // The tag at `index`, or null when `index` is not below tagCount().
    SwfTag* tagAt(size_t index) const;

    // Appends the tag and takes it over. A definition tag added with
    // `assignId` receives the next character identifier, which is returned;
    // otherwise 0 is returned and the tag's identifier is left alone. Nothing
    // happens for a null tag.
    uint16_t addTag(std::unique_ptr<SwfTag> tag, bool assignId);
    // Puts `tag` at `index` and hands the tag that was there back to the
    // caller. A null tag or an index not below tagCount() changes nothing and
    // gives null.
    std::unique_ptr<SwfTag> replaceTagAt(size_t index, std::unique_ptr<SwfTag> tag);

    // The ShowFrame tags (code 1, raw or not) of this timeline; those inside
    // sprites do not count. Stops at 65535.
    uint16_t frameCount() const;

private:
    SwfProfile profile_;
    SwfRect frameRect_;
    uint16_t frameRate_ = 0x0C00;
    uint16_t nextCharacterId_ = 1;
    std::vector<std::unique_ptr<SwfTag>> tags_;
};

}  // namespace pagrin
