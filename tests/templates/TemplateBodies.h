#pragma once
// Test helpers: the pieces of the loaded templates, cut out of the raw tag
// bodies by hand (not by the code under test).

#include "swf/SwfMovie.h"
#include "swf/SwfTag.h"

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace pagrin::test {

std::unique_ptr<SwfMovie> loadIndexTemplate();
std::unique_ptr<SwfMovie> loadPartTemplate();

// The raw tag at `index`; fails the test (and gives an empty tag) otherwise.
const SwfRawTag& rawTagAt(const SwfMovie& movie, size_t index);

struct ButtonCondition {
    uint8_t firstByte = 0;
    uint8_t secondByte = 0;
    std::vector<uint8_t> actions;
};
struct ButtonBody {
    uint16_t id = 0;
    uint8_t trackAsMenu = 0;
    uint16_t actionOffset = 0;
    std::vector<uint8_t> records;  // button records and their end byte
    std::vector<ButtonCondition> conditions;
    bool wellFormed = false;
};
ButtonBody splitButton(std::span<const uint8_t> body);

struct SpriteRecord {
    uint16_t code = 0;
    std::vector<uint8_t> body;
};
struct SpriteBody {
    uint16_t id = 0;
    uint16_t frameCount = 0;
    std::vector<SpriteRecord> records;
    bool wellFormed = false;
};
SpriteBody splitSprite(std::span<const uint8_t> body);

uint16_t u16At(std::span<const uint8_t> bytes, size_t offset);

} // namespace pagrin::test
