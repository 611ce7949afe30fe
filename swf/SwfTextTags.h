#pragma once
// Font and text definition tags: DefineFont2, DefineText, DefineEditText.

#include "swf/SwfShape.h"
#include "swf/SwfTag.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pagrin {

struct SwfGlyph {
    uint16_t glyphCode = 0;
    std::unique_ptr<SwfShape> glyphShape;  // null writes an empty glyph
    uint16_t advance = 0;
};

// DefineFont2 (code 48). The writer decides between 16-bit and 32-bit glyph
// offsets and stores its choice in the WideOffsets bit of `fontFlags`: the
// one change writing makes to a tag.
class SwfDefineFont2 : public SwfDefinitionTag {
public:
    static constexpr uint8_t HasLayout = 0x80;
    static constexpr uint8_t ShiftJIS = 0x40;
    static constexpr uint8_t SmallText = 0x20;
    static constexpr uint8_t Ansi = 0x10;
    static constexpr uint8_t WideOffsets = 0x08;
    static constexpr uint8_t WideCodes = 0x04;
    static constexpr uint8_t Italic = 0x02;
    static constexpr uint8_t Bold = 0x01;

    SwfDefineFont2() : SwfDefinitionTag(SwfTagCode::DefineFont2) {}
    ~SwfDefineFont2() override;
    void accept(SwfTagVisitor& visitor) override;

    uint8_t fontFlags = 0;
    uint8_t languageCode = 0;
    std::string fontName;  // at most 254 bytes once converted
    std::vector<SwfGlyph> glyphs;
    uint16_t ascent = 0;
    uint16_t descent = 0;
    uint16_t leading = 0;
};

struct SwfTextRecord {
    static constexpr uint8_t RecordType = 0x80;  // the caller sets it
    static constexpr uint8_t HasFont = 0x08;
    static constexpr uint8_t HasColor = 0x04;
    static constexpr uint8_t HasYOffset = 0x02;
    static constexpr uint8_t HasXOffset = 0x01;

    uint8_t styleFlags = 0;
    uint16_t fontId = 0;
    SwfColor color;  // written as RGB
    int16_t xOffset = 0;
    int16_t yOffset = 0;
    uint16_t textHeight = 0;
    std::vector<uint32_t> glyphIndices;
    std::vector<int32_t> glyphAdvances;  // as many as glyphIndices
};

// DefineText (code 11).
class SwfDefineText : public SwfDefinitionTag {
public:
    SwfDefineText() : SwfDefinitionTag(SwfTagCode::DefineText) {}
    void accept(SwfTagVisitor& visitor) override;

    SwfRect bounds;
    SwfMatrix matrix;
    std::vector<SwfTextRecord> textRecords;
};

// DefineEditText (code 37). `editFlags`: the first flag byte of the file is
// the high byte.
class SwfDefineEditText : public SwfDefinitionTag {
public:
    static constexpr uint16_t HasText = 0x8000;
    static constexpr uint16_t WordWrap = 0x4000;
    static constexpr uint16_t Multiline = 0x2000;
    static constexpr uint16_t Password = 0x1000;
    static constexpr uint16_t ReadOnly = 0x0800;
    static constexpr uint16_t HasTextColor = 0x0400;
    static constexpr uint16_t HasMaxLength = 0x0200;
    static constexpr uint16_t HasFont = 0x0100;
    static constexpr uint16_t AutoSize = 0x0040;
    static constexpr uint16_t HasLayout = 0x0020;
    static constexpr uint16_t NoSelect = 0x0010;
    static constexpr uint16_t Border = 0x0008;
    static constexpr uint16_t Html = 0x0002;
    static constexpr uint16_t UseOutlines = 0x0001;

    SwfDefineEditText() : SwfDefinitionTag(SwfTagCode::DefineEditText) {}
    void accept(SwfTagVisitor& visitor) override;

    SwfRect bounds;
    uint16_t editFlags = 0;
    uint16_t fontId = 0;
    uint16_t fontHeight = 0;
    SwfColor textColor;  // RGBA
    uint16_t maxLength = 0;
    uint8_t align = 0;
    uint16_t leftMargin = 0;
    uint16_t rightMargin = 0;
    uint16_t indent = 0;
    uint16_t leading = 0;
    std::string variableName;
    std::string initialText;
};

}  // namespace pagrin
