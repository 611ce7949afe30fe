/*
 * Turns a movie's tag objects into SWF bytes. writeMovie writes a provisional header, lets the
 * tags call back into their visit methods through accept, then goes back to fill in the length
 * and, if the profile asks, compresses the result. A record's length stands before its body, so
 * bodies of varying size are built in a separate SwfBuffer and handed to writeRecord, while fixed
 * or stored ones go straight to the output. A sprite is written by a second SwfWriter aimed at its
 * body buffer. The profile is shared with the nested, action and shape writers.
 */
#include "swf/SwfWriter.h"

#include "swf/SwfActionWriter.h"
#include "swf/SwfControlTags.h"
#include "swf/SwfDefineBits.h"
#include "swf/SwfDefineButton2.h"
#include "swf/SwfDefineShape.h"
#include "swf/SwfDefineSprite.h"
#include "swf/SwfShapeWriter.h"
#include "swf/SwfText.h"
#include "swf/SwfTextTags.h"
#include "swf/SwfZlib.h"

#include <algorithm>
#include <vector>

namespace pagrin {

SwfWriter::SwfWriter(SwfProfile profile, SwfBuffer* output) : profile_(profile)
{
    if (output == nullptr) {
        ownedOutput_ = std::make_unique<SwfBuffer>();
        output = ownedOutput_.get();
    }
    // A caller's buffer is only borrowed and must outlive the writer.
    output_ = output;
}

SwfWriter::~SwfWriter() = default;

void SwfWriter::writeHeader(const Header& header)
{
    const uint8_t signature[3] = {static_cast<uint8_t>(header.compressed ? 'C' : 'F'), 'W', 'S'};
    output_->writeBytes(signature, 3);
    output_->writeU8(header.version);
    output_->writeU32(header.fileLength);
    output_->writeRect(header.frameRect);
    output_->writeU16(header.frameRate);
    output_->writeU16(header.frameCount);
}

void SwfWriter::writeMovie(const SwfMovie* movie)
{
    if (movie == nullptr)
        return;
    Header header;
    header.compressed = profile_.compressed != 0;
    header.version = profile_.version;
    header.frameRect = movie->frameRect();
    header.frameRate = movie->frameRate();
    header.frameCount = movie->frameCount();
    // The length is not known yet, so this pass writes 0 and merely reserves the space.
    writeHeader(header);
    for (size_t i = 0; i < movie->tagCount(); ++i) {
        if (SwfTag* tag = movie->tagAt(i))
            tag->accept(*this);
    }
    // The header has the same size the second time; only the length differs.
    header.fileLength = output_->size();
    output_->seek(0, SwfSeekOrigin::Start);
    writeHeader(header);
    output_->seek(0, SwfSeekOrigin::End);
    // Compression comes last, since the length field holds the uncompressed size.
    if (header.compressed)
        compressOutput();
}

void SwfWriter::compressOutput()
{
    SwfBuffer compressed;
    const uint8_t* start = output_->pointerAt(0);
    const uint32_t total = output_->size();
    if (start == nullptr || total < 8)
        return;
    // Signature, version and length (3 + 1 + 4 bytes) stay plain; the zlib stream begins at the
    // frame rectangle.
    compressed.writeBytes(start, 8);
    if (auto body = swfZlibCompress(start + 8, total - 8))
        compressed.writeBytes(body->data(), body->size());
    // start points into output_, so the old image may be cleared only after the compression has
    // read it.
    output_->clear();
    output_->append(compressed);
}

void SwfWriter::writeTagHeader(uint16_t code, uint32_t bodyLength)
{
    // For code 11, a 20-byte body gives 11 * 64 + 20 = 724, and a 100-byte body gives 767 followed
    // by 100.
    if (bodyLength <= 62) {
        output_->writeU16(static_cast<uint16_t>((code << 6) | bodyLength));
    } else {
        output_->writeU16(static_cast<uint16_t>((code << 6) | 63));
        output_->writeU32(bodyLength);
    }
}

void SwfWriter::writeRecord(uint16_t code, const SwfBuffer& body)
{
    writeTagHeader(code, body.size());
    output_->append(body);
}

void SwfWriter::visitGenericTag(SwfGenericTag& tag)
{
    writeTagHeader(tag.code, static_cast<uint32_t>(tag.body.size()));
    output_->writeBytes(tag.body.data(), tag.body.size());
}

void SwfWriter::visitRawTag(SwfRawTag& tag)
{
    const auto size = static_cast<uint32_t>(tag.body.size());
    writeTagHeader(tag.code, size);
    // The identifier comes from characterId rather than from the stored body, so a renumbered
    // character goes out under its new id. The size is unchanged, which keeps the header just
    // written correct.
    if (tag.isDefinition() && tag.length >= 2 && size >= 2) {
        output_->writeU16(tag.characterId);
        output_->writeBytes(tag.body.data() + 2, size - 2);
    } else {
        output_->writeBytes(tag.body.data(), size);
    }
}

void SwfWriter::visitPlaceObject2(SwfPlaceObject2& tag)
{
    // A field goes out only when its flag bit is set, and the flags are written as stored: a value
    // assigned without its flag does not reach the file.
    SwfBuffer body;
    body.writeU8(tag.flags);
    body.writeU16(tag.depth);
    if (tag.flags & SwfPlaceObject2::HasCharacter)
        body.writeU16(tag.characterId);
    if (tag.flags & SwfPlaceObject2::HasMatrix)
        body.writeMatrix(tag.matrix);
    if (tag.flags & SwfPlaceObject2::HasColorTransform)
        body.writeColorTransform(tag.colorTransform, true);
    if (tag.flags & SwfPlaceObject2::HasRatio)
        body.writeU16(tag.ratio);
    if (tag.flags & SwfPlaceObject2::HasName)
        body.writeString(tag.name, utf8());
    writeRecord(tag.code, body);
}

void SwfWriter::visitRemoveObject2(SwfRemoveObject2& tag)
{
    writeTagHeader(tag.code, 2);
    output_->writeU16(tag.depth);
}

void SwfWriter::visitShowFrame(SwfShowFrame& tag)
{
    writeTagHeader(tag.code, 0);
}

void SwfWriter::visitSetBackgroundColor(SwfSetBackgroundColor& tag)
{
    // The length is fixed at three bytes because false leaves out the alpha.
    writeTagHeader(tag.code, 3);
    output_->writeColor(tag.color, false);
}

void SwfWriter::visitEnd(SwfEnd& tag)
{
    writeTagHeader(tag.code, 0);
}

void SwfWriter::visitDoAction(SwfDoAction& tag)
{
    SwfBuffer body;
    SwfActionWriter actions(profile_, &body);
    actions.writeActions(tag.actions.get());
    writeRecord(tag.code, body);
}

void SwfWriter::visitDoInitAction(SwfDoInitAction& tag)
{
    SwfBuffer body;
    body.writeU16(tag.spriteId);
    SwfActionWriter actions(profile_, &body);
    actions.writeActions(tag.actions.get());
    writeRecord(tag.code, body);
}

namespace {

// The bitmap body shared by the bitmap tags (after their identifier) and
// JPEGTables.
void writeBitmapBody(SwfBuffer& body, const SwfBitmap& bitmap)
{
    if (bitmap.isJpeg && !bitmap.hasAlpha) {
        body.writeBytes(bitmap.data.data(), bitmap.data.size());
        return;
    }
    if (bitmap.isJpeg) {
        // The size tells a reader where the JPEG data ends and the alpha data begins.
        body.writeU32(static_cast<uint32_t>(bitmap.data.size()));
        body.writeBytes(bitmap.data.data(), bitmap.data.size());
        if (bitmap.alphaCompressed) {
            body.writeBytes(bitmap.alphaData.data(), bitmap.alphaData.size());
        } else if (auto alpha = swfZlibCompress(bitmap.alphaData.data(), bitmap.alphaData.size())) {
            body.writeBytes(alpha->data(), alpha->size());
        }
        return;
    }
    body.writeU8(bitmap.format);
    body.writeU16(bitmap.width);
    body.writeU16(bitmap.height);
    const bool colorMapped = bitmap.format == SwfBitmap::ColorMapped8;
    if (bitmap.dataCompressed) {
        // The field holds the number of colours less one, so that 256 fits a byte as 255. The
        // table itself has to be part of the already compressed data.
        if (colorMapped)
            body.writeU8(static_cast<uint8_t>(bitmap.colorTableSize - 1));
        body.writeBytes(bitmap.data.data(), bitmap.data.size());
        return;
    }
    // Palette and pixels share one zlib stream, palette first, so both are gathered before
    // compressing.
    SwfBuffer plain;
    if (colorMapped) {
        body.writeU8(static_cast<uint8_t>(bitmap.palette.size() - 1));
        for (const SwfColor& entry : bitmap.palette)
            plain.writeColor(entry, bitmap.hasAlpha);
    }
    plain.writeBytes(bitmap.data.data(), bitmap.data.size());
    const uint8_t* start = plain.pointerAt(0);
    // A null start is paired with length 0, since swfZlibCompress refuses null data of any other
    // length.
    if (auto packed = swfZlibCompress(start, start ? plain.size() : 0))
        body.writeBytes(packed->data(), packed->size());
}

}  // namespace

void SwfWriter::writeBitmapTag(SwfDefinitionTag& tag, const SwfBitmap* bitmap)
{
    SwfBuffer body;
    body.writeU16(tag.characterId);
    // A tag without a bitmap is still written, its body holding the identifier alone.
    if (bitmap != nullptr)
        writeBitmapBody(body, *bitmap);
    writeRecord(tag.code, body);
}

// The five tags that go through writeBitmapTag get their layout from the bitmap's own fields, not
// from the tag type, so the bitmap must suit the tag that holds it.
void SwfWriter::visitDefineBits(SwfDefineBits& tag)
{
    writeBitmapTag(tag, tag.bitmap.get());
}
void SwfWriter::visitDefineBitsJPEG2(SwfDefineBitsJPEG2& tag)
{
    writeBitmapTag(tag, tag.bitmap.get());
}
void SwfWriter::visitDefineBitsJPEG3(SwfDefineBitsJPEG3& tag)
{
    writeBitmapTag(tag, tag.bitmap.get());
}
void SwfWriter::visitDefineBitsLossless(SwfDefineBitsLossless& tag)
{
    writeBitmapTag(tag, tag.bitmap.get());
}
void SwfWriter::visitDefineBitsLossless2(SwfDefineBitsLossless2& tag)
{
    writeBitmapTag(tag, tag.bitmap.get());
}

void SwfWriter::visitJPEGTables(SwfJPEGTables& tag)
{
    // Unlike in writeBitmapTag, no identifier precedes the data.
    SwfBuffer body;
    if (tag.bitmap)
        writeBitmapBody(body, *tag.bitmap);
    writeRecord(tag.code, body);
}

void SwfWriter::writeShapeTag(SwfDefinitionTag& tag, const SwfShape* shape, bool extended)
{
    // Without a shape the whole tag is dropped, whereas writeBitmapTag keeps a tag without its
    // bitmap.
    if (shape == nullptr)
        return;
    SwfBuffer body;
    body.writeU16(tag.characterId);
    body.writeRect(shape->bounds());
    SwfShapeWriter shapes(profile_, &body);
    shapes.writeShapeWithStyle(*shape, extended);
    writeRecord(tag.code, body);
}

void SwfWriter::visitDefineShape(SwfDefineShape& tag)
{
    // DefineShape has one-byte style counts: a shape beyond them is dropped.
    if (tag.shape && (tag.shape->fillStyleCount() > 255 || tag.shape->lineStyleCount() > 255))
        return;
    writeShapeTag(tag, tag.shape.get(), false);
}

void SwfWriter::visitDefineShape2(SwfDefineShape2& tag)
{
    writeShapeTag(tag, tag.shape.get(), true);
}

namespace {

// The font name as stored: its length byte counts the terminator, so at most
// 254 bytes, cut before a character rather than inside one.
std::string fontNameBytes(const std::string& fontName, bool utf8)
{
    std::string name = utf8 ? ansiToUtf8(fontName) : fontName;
    // An embedded null would end the stored string early while the length byte counted on past it.
    name = name.substr(0, name.find('\0'));
    if (name.size() > 254) {
        // name[254] is the first byte to be lost. If it continues a character, the cut moves back
        // to that character's lead byte: with a three-byte character at offsets 253 to 255, it
        // goes from 254 to 253.
        size_t cut = 254;
        while (cut > 0 && (static_cast<uint8_t>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    return name;
}

}  // namespace

void SwfWriter::visitDefineFont2(SwfDefineFont2& tag)
{
    SwfBuffer body;
    body.writeU16(tag.characterId);
    body.writeU8(tag.fontFlags);
    body.writeU8(tag.languageCode);
    const std::string name = fontNameBytes(tag.fontName, utf8());
    body.writeU8(static_cast<uint8_t>(name.size() + 1));
    // fontNameBytes has already converted the name, so it must not be converted a second time
    // here.
    body.writeString(name, false);

    const size_t n = tag.glyphs.size();
    body.writeU16(static_cast<uint16_t>(n));
    // A font without glyphs gets neither offsets nor codes, and its WideOffsets bit stays as it
    // was.
    if (n > 0) {
        static const SwfShape emptyGlyph;
        SwfBuffer shapes;
        SwfShapeWriter glyphWriter(profile_, &shapes);
        std::vector<uint32_t> starts;
        starts.reserve(n);
        for (const SwfGlyph& glyph : tag.glyphs) {
            // Starts are relative to the first glyph shape; the size of the offset table is added
            // once its entry width is chosen.
            starts.push_back(shapes.size());
            // A missing shape still writes an empty one, so every glyph has its place in the
            // offset table.
            glyphWriter.writeShapeRecords(glyph.glyphShape ? *glyph.glyphShape : emptyGlyph, 1, 0);
        }
        // 16-bit offsets unless an offset, the code table's included, would
        // not fit in them.
        const uint64_t narrowTable = 2 * uint64_t(n) + 2;
        // The table has n entries plus one for the code table. With 100 glyphs it takes 202 bytes,
        // so 65333 bytes of shapes still fit (65535 in all) and 65334 do not.
        const bool wide = uint64_t(shapes.size()) + narrowTable > 0xFFFF;
        if (wide) {
            const uint64_t table = 4 * uint64_t(n) + 4;
            for (uint32_t start : starts)
                body.writeU32(static_cast<uint32_t>(start + table));
            // The last entry points just behind the shapes, where the code table begins.
            body.writeU32(static_cast<uint32_t>(shapes.size() + table));
        } else {
            for (uint32_t start : starts)
                body.writeU16(static_cast<uint16_t>(start + narrowTable));
            body.writeU16(static_cast<uint16_t>(shapes.size() + narrowTable));
        }
        body.append(shapes);
        for (const SwfGlyph& glyph : tag.glyphs) {
            // Without WideCodes only the low byte of a code is stored, so codes above 255 need
            // that flag.
            if (tag.fontFlags & SwfDefineFont2::WideCodes)
                body.writeU16(glyph.glyphCode);
            else
                body.writeU8(static_cast<uint8_t>(glyph.glyphCode));
        }
        tag.fontFlags = static_cast<uint8_t>(wide ? (tag.fontFlags | SwfDefineFont2::WideOffsets)
                                                  : (tag.fontFlags & ~SwfDefineFont2::WideOffsets));
        // The flags went out before the offset width was known, so their byte is overwritten at
        // offset 2, right behind the identifier. The seek to the end lets the layout be appended
        // again.
        body.seek(2, SwfSeekOrigin::Start);
        body.writeU8(tag.fontFlags);
        body.seek(0, SwfSeekOrigin::End);
    }
    if (tag.fontFlags & SwfDefineFont2::HasLayout) {
        body.writeU16(tag.ascent);
        body.writeU16(tag.descent);
        body.writeU16(tag.leading);
        for (const SwfGlyph& glyph : tag.glyphs)
            body.writeU16(glyph.advance);
        // The layout has a bounds rectangle for each glyph; empty ones keep the kerning count in
        // its proper place.
        for (size_t i = 0; i < n; ++i)
            body.writeRect(SwfRect());
        body.writeU16(0);  // no kerning records
    }
    writeRecord(tag.code, body);
}

void SwfWriter::visitDefineText(SwfDefineText& tag)
{
    // One pair of bit widths serves all records of the tag, so a first pass finds the largest
    // values before anything is written.
    uint32_t largestIndex = 0;
    int32_t largestAdvance = 0;
    for (const SwfTextRecord& record : tag.textRecords) {
        for (uint32_t index : record.glyphIndices)
            largestIndex = std::max(largestIndex, index);
        for (int32_t advance : record.glyphAdvances)
            largestAdvance = swfMaxMagnitude(largestAdvance, advance);
    }
    // Indices are unsigned and advances signed: a largest index of 5 takes 3 bits, a largest
    // advance of -300 takes 10.
    const unsigned glyphBits = swfUnsignedBits(largestIndex);
    const unsigned advanceBits = swfSignedBits(largestAdvance);

    SwfBuffer body;
    body.writeU16(tag.characterId);
    body.writeRect(tag.bounds);
    body.writeMatrix(tag.matrix);
    body.writeU8(static_cast<uint8_t>(glyphBits));
    body.writeU8(static_cast<uint8_t>(advanceBits));
    for (const SwfTextRecord& record : tag.textRecords) {
        body.writeU8(record.styleFlags);
        if (record.styleFlags & SwfTextRecord::HasFont)
            body.writeU16(record.fontId);
        if (record.styleFlags & SwfTextRecord::HasColor)
            body.writeColor(record.color, false);
        // Offsets are signed, and the cast keeps their bits: -20 goes out as 0xFFEC.
        if (record.styleFlags & SwfTextRecord::HasXOffset)
            body.writeU16(static_cast<uint16_t>(record.xOffset));
        if (record.styleFlags & SwfTextRecord::HasYOffset)
            body.writeU16(static_cast<uint16_t>(record.yOffset));
        // The height shares the font's flag but follows the offsets in the file, so it cannot be
        // written together with the font id.
        if (record.styleFlags & SwfTextRecord::HasFont)
            body.writeU16(record.textHeight);
        // Glyphs are written as pairs of index and advance, so the shorter list sets the count.
        const size_t count = std::min(record.glyphIndices.size(), record.glyphAdvances.size());
        body.writeU8(static_cast<uint8_t>(count));
        body.beginBits();
        for (size_t i = 0; i < count; ++i) {
            body.writeBits(record.glyphIndices[i], glyphBits);
            body.writeSignedBits(record.glyphAdvances[i], advanceBits);
        }
        // The next record begins on a whole byte, so leftover bits are flushed first.
        body.flushBits();
    }
    // A zero in place of a record's flags ends the list, which is why real records need RecordType
    // set.
    body.writeU8(0);
    writeRecord(tag.code, body);
}

void SwfWriter::visitDefineEditText(SwfDefineEditText& tag)
{
    SwfBuffer body;
    body.writeU16(tag.characterId);
    body.writeRect(tag.bounds);
    body.writeU8(static_cast<uint8_t>(tag.editFlags >> 8));
    body.writeU8(static_cast<uint8_t>(tag.editFlags));
    if (tag.editFlags & SwfDefineEditText::HasFont) {
        body.writeU16(tag.fontId);
        body.writeU16(tag.fontHeight);
    }
    if (tag.editFlags & SwfDefineEditText::HasTextColor)
        body.writeColor(tag.textColor, true);
    if (tag.editFlags & SwfDefineEditText::HasMaxLength)
        body.writeU16(tag.maxLength);
    if (tag.editFlags & SwfDefineEditText::HasLayout) {
        body.writeU8(tag.align);
        body.writeU16(tag.leftMargin);
        body.writeU16(tag.rightMargin);
        body.writeU16(tag.indent);
        body.writeU16(tag.leading);
    }
    // The variable name has no flag and is written even when empty; only the initial text is
    // optional.
    body.writeString(tag.variableName, utf8());
    if (tag.editFlags & SwfDefineEditText::HasText)
        body.writeString(tag.initialText, utf8());
    writeRecord(tag.code, body);
}

void SwfWriter::visitDefineButton2(SwfDefineButton2& tag)
{
    SwfBuffer records;
    for (const SwfButtonRecord& record : tag.buttonRecords) {
        records.writeU8(record.recordFlags);
        records.writeU16(record.characterId);
        records.writeU16(record.depth);
        records.writeMatrix(record.matrix);
        records.writeColorTransform(record.colorTransform, true);
    }
    // This zero ends the record list and is counted in records.size(), so the offset to the first
    // condition action covers it.
    records.writeU8(0);

    SwfBuffer body;
    body.writeU16(tag.characterId);
    body.writeU8(tag.trackAsMenu);
    // From the start of this field to the first condition action.
    body.writeU16(static_cast<uint16_t>(tag.condActions.empty() ? 0 : 2 + records.size()));
    body.append(records);
    for (size_t i = 0; i < tag.condActions.size(); ++i) {
        const SwfButtonCondAction& condAction = tag.condActions[i];
        SwfBuffer actions;
        SwfActionWriter writer(profile_, &actions);
        writer.writeActions(condAction.actions.get());
        // The last block stores 0 instead of a distance. For the others, 4 covers this field and
        // the two condition bytes: 10 bytes of actions give 14.
        const bool last = i + 1 == tag.condActions.size();
        // From the start of this field to the next condition action.
        body.writeU16(static_cast<uint16_t>(last ? 0 : 4 + actions.size()));
        body.writeU8(static_cast<uint8_t>(condAction.conditions >> 8));
        body.writeU8(static_cast<uint8_t>(condAction.conditions));
        body.append(actions);
    }
    writeRecord(tag.code, body);
}

void SwfWriter::visitDefineSprite(SwfDefineSprite& tag)
{
    // Tags are collected first because the frame count precedes them in the body. Null entries and
    // tags that are not sprite control tags are left out.
    std::vector<SwfTag*> timeline;
    if (tag.timeline) {
        for (size_t i = 0; i < tag.timeline->tagCount(); ++i) {
            SwfTag* inner = tag.timeline->tagAt(i);
            if (inner != nullptr && inner->isSpriteControl())
                timeline.push_back(inner);
        }
    }
    // A trailing End is taken off so that the next check sees the tag before it; the End written
    // at the bottom replaces it.
    if (!timeline.empty() && timeline.back()->code == SwfTagCode::End)
        timeline.pop_back();
    // An empty timeline counts as unclosed too, so a sprite has at least one frame.
    const bool closeFrame = timeline.empty() || timeline.back()->code != SwfTagCode::ShowFrame;
    // The header counts the frames the sprite really has, the closing
    // ShowFrame included.
    uint32_t frames = closeFrame ? 1 : 0;
    // With two ShowFrame tags and then a placement, the count starts at 1 for the closing frame
    // and reaches 3.
    for (SwfTag* inner : timeline) {
        if (inner->code == SwfTagCode::ShowFrame)
            ++frames;
    }

    SwfBuffer body;
    SwfWriter nested(profile_, &body);
    body.writeU16(tag.characterId);
    // The field has 16 bits, so a larger count is held at 65535 instead of wrapping round.
    body.writeU16(static_cast<uint16_t>(std::min<uint32_t>(frames, 0xFFFF)));
    for (SwfTag* inner : timeline)
        inner->accept(nested);
    if (closeFrame)
        nested.writeTagHeader(SwfTagCode::ShowFrame, 0);
    nested.writeTagHeader(SwfTagCode::End, 0);
    writeRecord(tag.code, body);
}

}  // namespace pagrin
