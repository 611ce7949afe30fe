// Constructors, queries and visitor dispatch of every tag class.

#include "swf/SwfTag.h"

#include "swf/SwfControlTags.h"
#include "swf/SwfDefineBits.h"
#include "swf/SwfDefineButton2.h"
#include "swf/SwfDefineShape.h"
#include "swf/SwfDefineSprite.h"
#include "swf/SwfTagVisitor.h"
#include "swf/SwfTextTags.h"

namespace pagrin {

// A code not listed falls to false, including some the library names: 8 (JPEGTables), 9
// (SetBackgroundColor), 13 (DefineFontInfo) and 59 (DoInitAction). SwfRawTag asks this at each
// query, so a change to the list also changes how raw tags already in memory answer.
bool swfIsDefinitionCode(uint16_t code)
{
    switch (code) {
    case 2:
    case 6:
    case 7:
    case 10:
    case 11:
    case 14:
    case 20:
    case 21:
    case 22:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 39:
    case 46:
    case 48:
        return true;
    default:
        return false;
    }
}

// Shares no code with swfIsDefinitionCode, so a raw tag is never both a definition and a sprite
// control. Codes such as 9 and 59 are in neither list.
bool swfIsSpriteControlCode(uint16_t code)
{
    switch (code) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 12:
    case 15:
    case 18:
    case 19:
    case 26:
    case 28:
    case 43:
    case 45:
        return true;
    default:
        return false;
    }
}

// Takes over the bytes without looking inside them; `characterId` stays 0 even when the body
// starts with an identifier.
SwfRawTag::SwfRawTag(uint16_t tagCode, std::vector<uint8_t> bodyBytes)
    : SwfDefinitionTag(tagCode), body(std::move(bodyBytes))
{
    // Read from the member, because the parameter has already been moved from. This is a one-time
    // copy: changing `body` later does not update `length`.
    length = static_cast<uint32_t>(body.size());
}

// Must override the constant true of SwfDefinitionTag: a raw tag derives from that class to have a
// `characterId`, yet may carry any code. A default-constructed one has code 0xFFFF and answers
// false.
bool SwfRawTag::isDefinition() const
{
    return swfIsDefinitionCode(code);
}
bool SwfRawTag::isSpriteControl() const
{
    return swfIsSpriteControlCode(code);
}
// Two virtual calls pick the code that runs: this one selects by tag class, the visit call by
// visitor. The tag's code plays no part, so a raw tag with code 2 still arrives as a raw tag and
// not as a DefineShape.
void SwfRawTag::accept(SwfTagVisitor& visitor)
{
    visitor.visitRawTag(*this);
}

void SwfEnd::accept(SwfTagVisitor& visitor)
{
    visitor.visitEnd(*this);
}
void SwfShowFrame::accept(SwfTagVisitor& visitor)
{
    visitor.visitShowFrame(*this);
}

SwfPlaceObject2::~SwfPlaceObject2() = default;

// The caller owns the result and may still add fields, but each optional one needs its flag set as
// well.
std::unique_ptr<SwfPlaceObject2> SwfPlaceObject2::place(uint16_t characterId, int32_t translateX, int32_t translateY,
                                                        uint16_t depth)
{
    auto tag = std::make_unique<SwfPlaceObject2>();
    // Gives 0x02 | 0x04 = 0x06. Move stays clear, which marks a new placement rather than a change
    // to what stands at the depth.
    tag->flags = HasCharacter | HasMatrix;
    tag->depth = depth;
    tag->characterId = characterId;
    tag->matrix = SwfMatrix::translation(translateX, translateY);
    return tag;
}

std::unique_ptr<SwfPlaceObject2> SwfPlaceObject2::replace(uint16_t characterId, uint16_t depth)
{
    auto tag = std::make_unique<SwfPlaceObject2>();
    // Gives 0x01 | 0x02 = 0x03. HasMatrix is left out on purpose of the operation: the default
    // `matrix` in this tag is not meant for output, and the placement already at that depth stays
    // in force.
    tag->flags = Move | HasCharacter;
    tag->depth = depth;
    tag->characterId = characterId;
    return tag;
}

void SwfPlaceObject2::accept(SwfTagVisitor& visitor)
{
    visitor.visitPlaceObject2(*this);
}

SwfDoAction::SwfDoAction(std::unique_ptr<SwfActionList> actionList)
    : SwfTag(SwfTagCode::DoAction), actions(std::move(actionList))
{
}
SwfDoAction::~SwfDoAction() = default;
void SwfDoAction::accept(SwfTagVisitor& visitor)
{
    visitor.visitDoAction(*this);
}

// Further control tags.

SwfGenericTag::SwfGenericTag(uint16_t tagCode, std::vector<uint8_t> bodyBytes)
    : SwfTag(tagCode), body(std::move(bodyBytes))
{
}
// Follows the code as in SwfRawTag: a frame label (43) may stand in a sprite, while a generic tag
// with code 9 may not.
bool SwfGenericTag::isSpriteControl() const
{
    return swfIsSpriteControlCode(code);
}
void SwfGenericTag::accept(SwfTagVisitor& visitor)
{
    visitor.visitGenericTag(*this);
}

// Copies the label bytes as they are, with no change of encoding. The label "ab" gives the body 61
// 62 00, and an empty label gives the single byte 00.
std::unique_ptr<SwfGenericTag> swfFrameLabel(std::string_view label)
{
    std::vector<uint8_t> body(label.begin(), label.end());
    // SWF strings end with a zero byte, and a string_view does not include one.
    body.push_back(0);
    return std::make_unique<SwfGenericTag>(SwfTagCode::FrameLabel, std::move(body));
}

void SwfRemoveObject2::accept(SwfTagVisitor& visitor)
{
    visitor.visitRemoveObject2(*this);
}
void SwfSetBackgroundColor::accept(SwfTagVisitor& visitor)
{
    visitor.visitSetBackgroundColor(*this);
}

// Keeps the sprite's identifier as a plain number; nothing here ties it to a SwfDefineSprite, so
// it has to match the `characterId` that sprite ends up with.
SwfDoInitAction::SwfDoInitAction(uint16_t spriteIdValue, std::unique_ptr<SwfActionList> actionList)
    : SwfTag(SwfTagCode::DoInitAction), spriteId(spriteIdValue), actions(std::move(actionList))
{
}
SwfDoInitAction::~SwfDoInitAction() = default;
void SwfDoInitAction::accept(SwfTagVisitor& visitor)
{
    visitor.visitDoInitAction(*this);
}

// Bitmaps.

std::unique_ptr<SwfBitmap> SwfBitmap::jpeg(std::vector<uint8_t> jpegData)
{
    // The bytes are stored unparsed, so only `isJpeg` tells that `data` holds a JPEG stream; the
    // other fields keep their defaults.
    auto bitmap = std::make_unique<SwfBitmap>();
    bitmap->isJpeg = true;
    bitmap->data = std::move(jpegData);
    return bitmap;
}

SwfDefineBits::SwfDefineBits(std::unique_ptr<SwfBitmap> ownedBitmap)
    : SwfDefineBits(SwfTagCode::DefineBits, std::move(ownedBitmap))
{
}
// The bitmap definition classes below come through here with their own tag code, so the base class
// owns the bitmap for all of them.
SwfDefineBits::SwfDefineBits(uint16_t tagCode, std::unique_ptr<SwfBitmap> ownedBitmap)
    : SwfDefinitionTag(tagCode), bitmap(std::move(ownedBitmap))
{
}
SwfDefineBits::~SwfDefineBits() = default;
void SwfDefineBits::accept(SwfTagVisitor& visitor)
{
    visitor.visitDefineBits(*this);
}

SwfDefineBitsJPEG2::SwfDefineBitsJPEG2(std::unique_ptr<SwfBitmap> ownedBitmap)
    : SwfDefineBits(SwfTagCode::DefineBitsJPEG2, std::move(ownedBitmap))
{
}
// Each derived bitmap class needs its own override; with the inherited one it would be handed to
// visitDefineBits.
void SwfDefineBitsJPEG2::accept(SwfTagVisitor& visitor)
{
    visitor.visitDefineBitsJPEG2(*this);
}

SwfDefineBitsJPEG3::SwfDefineBitsJPEG3(std::unique_ptr<SwfBitmap> ownedBitmap)
    : SwfDefineBits(SwfTagCode::DefineBitsJPEG3, std::move(ownedBitmap))
{
}
void SwfDefineBitsJPEG3::accept(SwfTagVisitor& visitor)
{
    visitor.visitDefineBitsJPEG3(*this);
}

SwfDefineBitsLossless::SwfDefineBitsLossless(std::unique_ptr<SwfBitmap> ownedBitmap)
    : SwfDefineBits(SwfTagCode::DefineBitsLossless, std::move(ownedBitmap))
{
}
void SwfDefineBitsLossless::accept(SwfTagVisitor& visitor)
{
    visitor.visitDefineBitsLossless(*this);
}

SwfDefineBitsLossless2::SwfDefineBitsLossless2(std::unique_ptr<SwfBitmap> ownedBitmap)
    : SwfDefineBits(SwfTagCode::DefineBitsLossless2, std::move(ownedBitmap))
{
}
void SwfDefineBitsLossless2::accept(SwfTagVisitor& visitor)
{
    visitor.visitDefineBitsLossless2(*this);
}

// Holds a bitmap but is a plain SwfTag and not a definition: it has no `characterId`, in line with
// code 8 being absent from the definition codes.
SwfJPEGTables::SwfJPEGTables(std::unique_ptr<SwfBitmap> ownedBitmap)
    : SwfTag(SwfTagCode::JPEGTables), bitmap(std::move(ownedBitmap))
{
}
SwfJPEGTables::~SwfJPEGTables() = default;
void SwfJPEGTables::accept(SwfTagVisitor& visitor)
{
    visitor.visitJPEGTables(*this);
}

// Shapes.

SwfDefineShape::SwfDefineShape(std::unique_ptr<SwfShape> ownedShape)
    : SwfDefineShape(SwfTagCode::DefineShape, std::move(ownedShape))
{
}
// Lets a derived shape class set its own code while the shape stays owned here.
SwfDefineShape::SwfDefineShape(uint16_t tagCode, std::unique_ptr<SwfShape> ownedShape)
    : SwfDefinitionTag(tagCode), shape(std::move(ownedShape))
{
}
SwfDefineShape::~SwfDefineShape() = default;
void SwfDefineShape::accept(SwfTagVisitor& visitor)
{
    visitor.visitDefineShape(*this);
}

// The code comes from the caller, so one class can stand for several shape tags.
SwfDefineShape2::SwfDefineShape2(std::unique_ptr<SwfShape> ownedShape, uint16_t tagCode)
    : SwfDefineShape(tagCode, std::move(ownedShape))
{
}
// Chosen by class, whatever the code. The visitor has no operation for DefineShape3, so it must
// read `code` to tell such a tag from a DefineShape2.
void SwfDefineShape2::accept(SwfTagVisitor& visitor)
{
    visitor.visitDefineShape2(*this);
}

// Fonts and text.

SwfDefineFont2::~SwfDefineFont2() = default;
void SwfDefineFont2::accept(SwfTagVisitor& visitor)
{
    visitor.visitDefineFont2(*this);
}
void SwfDefineText::accept(SwfTagVisitor& visitor)
{
    visitor.visitDefineText(*this);
}
void SwfDefineEditText::accept(SwfTagVisitor& visitor)
{
    visitor.visitDefineEditText(*this);
}

// Buttons and sprites.

SwfDefineButton2::~SwfDefineButton2() = default;
void SwfDefineButton2::accept(SwfTagVisitor& visitor)
{
    visitor.visitDefineButton2(*this);
}

// A null timeline is replaced by a default-constructed movie, so `timeline` is set once
// construction ends.
SwfDefineSprite::SwfDefineSprite(std::unique_ptr<SwfMovie> ownedTimeline)
    : SwfDefinitionTag(SwfTagCode::DefineSprite), timeline(std::move(ownedTimeline))
{
    // Tests the member, since the parameter is null after the move in either case.
    if (!timeline)
        timeline = std::make_unique<SwfMovie>();
}
SwfDefineSprite::~SwfDefineSprite() = default;
// Hands over the sprite alone; the tags in its timeline are reached only if the visitor walks
// them.
void SwfDefineSprite::accept(SwfTagVisitor& visitor)
{
    visitor.visitDefineSprite(*this);
}

}  // namespace pagrin
