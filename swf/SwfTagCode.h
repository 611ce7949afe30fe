#pragma once
// Tag codes of the SWF file format used by the library and its callers.

#include <cstdint>

namespace pagrin {

struct SwfTagCode {
    enum : uint16_t {
        End = 0,
        ShowFrame = 1,
        DefineShape = 2,
        PlaceObject = 4,
        RemoveObject = 5,
        DefineBits = 6,
        DefineButton = 7,
        JPEGTables = 8,
        SetBackgroundColor = 9,
        DefineFont = 10,
        DefineText = 11,
        DoAction = 12,
        DefineFontInfo = 13,
        DefineSound = 14,
        StartSound = 15,
        SoundStreamHead = 18,
        SoundStreamBlock = 19,
        DefineBitsLossless = 20,
        DefineBitsJPEG2 = 21,
        DefineShape2 = 22,
        PlaceObject2 = 26,
        RemoveObject2 = 28,
        DefineShape3 = 32,
        DefineText2 = 33,
        DefineButton2 = 34,
        DefineBitsJPEG3 = 35,
        DefineBitsLossless2 = 36,
        DefineEditText = 37,
        DefineSprite = 39,
        FrameLabel = 43,
        SoundStreamHead2 = 45,
        DefineMorphShape = 46,
        DefineFont2 = 48,
        DoInitAction = 59,
    };
};

// Codes of the tags that define a character and take an identifier from the
// movie: 2, 6, 7, 10, 11, 14, 20, 21, 22, 32 to 39, 46, 48.
bool swfIsDefinitionCode(uint16_t code);
// Codes of the tags allowed in a sprite's timeline: 0, 1, 4, 5, 12, 15, 18,
// 19, 26, 28, 43, 45.
bool swfIsSpriteControlCode(uint16_t code);

}  // namespace pagrin
