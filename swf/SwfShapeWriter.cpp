/*
 * Packs a shape into the SWF bit format: fill styles, line styles, then the shape records and
 * their end mark. writeShapeWithStyle takes the alpha choice and the widths of the style indexes
 * from the shape and passes them down, so that the parts agree. The record writer follows the pen,
 * because the file stores edges as deltas while the model holds absolute points. All output goes
 * to one buffer, either the caller's or one the writer owns.
 */
#include "swf/SwfShapeWriter.h"

#include <algorithm>

namespace pagrin {

SwfShapeWriter::SwfShapeWriter(SwfProfile profile, SwfBuffer* output) : profile_(profile)
{
    // A buffer passed in stays the caller's and must outlive its use here; only the one made here
    // is held by ownedOutput_.
    if (output == nullptr) {
        ownedOutput_ = std::make_unique<SwfBuffer>();
        output = ownedOutput_.get();
    }
    output_ = output;
}

SwfShapeWriter::~SwfShapeWriter() = default;

void SwfShapeWriter::writeStyleCount(size_t count, bool extended)
{
    // A count of 255 needs the long form too, because the byte 0xFF is the escape itself: 254 is
    // written as one byte, 255 as 0xFF and a 16-bit 255.
    if (extended && count >= 255) {
        output_->writeU8(0xFF);
        output_->writeU16(static_cast<uint16_t>(count));
    } else {
        output_->writeU8(static_cast<uint8_t>(count));
    }
}

void SwfShapeWriter::writeFillStyles(const std::vector<SwfFillStyle>& styles, bool withAlpha, bool extended)
{
    writeStyleCount(styles.size(), extended);
    for (const SwfFillStyle& style : styles) {
        output_->writeU8(style.type);
        switch (style.type) {
        case SwfFillStyle::Solid:
            output_->writeColor(style.color, withAlpha);
            break;
        case SwfFillStyle::LinearGradient:
        case SwfFillStyle::RadialGradient:
            output_->writeMatrix(style.gradientMatrix);
            writeGradient(style.gradient.get(), withAlpha, false);
            break;
        case SwfFillStyle::FocalRadialGradient:
            output_->writeMatrix(style.gradientMatrix);
            writeGradient(style.gradient.get(), withAlpha, true);
            break;
        case SwfFillStyle::RepeatingBitmap:
        case SwfFillStyle::ClippedBitmap:
        case SwfFillStyle::NonSmoothedRepeatingBitmap:
        case SwfFillStyle::NonSmoothedClippedBitmap:
            output_->writeU16(style.bitmapId);
            output_->writeMatrix(style.bitmapMatrix);
            break;
        default:
            break;  // unknown types carry nothing; callers must not use them
        }
    }
}

void SwfShapeWriter::writeLineStyles(const std::vector<SwfLineStyle>& styles, bool withAlpha, bool extended)
{
    writeStyleCount(styles.size(), extended);
    for (const SwfLineStyle& style : styles) {
        output_->writeU16(style.width);
        output_->writeColor(style.color, withAlpha);
    }
}

void SwfShapeWriter::writeGradient(const SwfGradient* gradient, bool withAlpha, bool focal)
{
    // A missing gradient is written as one with no entries, and a focal fill still gets its focal
    // point, so a reader finds the next style where it expects it.
    if (gradient == nullptr) {
        output_->writeU8(0);
        if (focal)
            output_->writeU16(0);
        return;
    }
    output_->writeU8(static_cast<uint8_t>(gradient->entries.size()));
    for (const SwfGradient::Entry& entry : gradient->entries) {
        output_->writeU8(entry.ratio);
        output_->writeColor(entry.color, withAlpha);
    }
    if (focal)
        output_->writeU16(gradient->focalPoint);
}

namespace {

uint32_t magnitude(int32_t v)
{
    // Widened to 64 bits first, as negating -2147483648 would overflow an int32_t.
    return v < 0 ? static_cast<uint32_t>(-static_cast<int64_t>(v)) : static_cast<uint32_t>(v);
}

// Bits for the deltas of an edge: from the largest magnitude, at least 2.
unsigned edgeBits(std::initializer_list<int32_t> deltas)
{
    int32_t largest = 0;
    for (int32_t d : deltas) {
        if (magnitude(d) > magnitude(largest))
            largest = d;
    }
    // The floor of 2 keeps the `bits - 2` that the edge records store from dropping below 0.
    return std::max(swfSignedBits(largest), 2u);
}

// The largest delta that fits in 17 signed bits with either sign; 17 is the 15 a 4-bit field can
// hold plus 2.
constexpr int64_t maxEdgeDelta = 65535;

void writeStraightEdge(SwfBuffer& out, int32_t dx, int32_t dy)
{
    const unsigned bits = edgeBits({dx, dy});
    // The first bit marks an edge, the second a straight one.
    out.writeBits(1, 1);
    out.writeBits(1, 1);
    out.writeBits(bits - 2, 4);
    // The next bit tells a reader whether both deltas follow or only one.
    if (dx != 0 && dy != 0) {
        out.writeBits(1, 1);
        out.writeSignedBits(dx, bits);
        out.writeSignedBits(dy, bits);
    } else {
        // A zero-length edge comes out as a vertical edge of length 0.
        out.writeBits(0, 1);
        const bool vertical = dx == 0;
        // An edge of (0, 40) is written as flag 1 and 40, one of (40, 0) as flag 0 and 40; the
        // zero delta is left out.
        out.writeBits(vertical ? 1 : 0, 1);
        out.writeSignedBits(vertical ? dy : dx, bits);
    }
}

}  // namespace

void SwfShapeWriter::writeShapeRecords(const SwfShape& shape, unsigned fillBits, unsigned lineBits)
{
    SwfBuffer& out = *output_;
    out.beginBits();
    // The two widths fill one byte and tell a reader how many bits each style index below takes.
    out.writeBits(fillBits, 4);
    out.writeBits(lineBits, 4);
    out.flushBits();

    out.beginBits();
    int32_t penX = 0;
    int32_t penY = 0;
    for (const auto& record : shape.records) {
        if (!record)
            continue;
        switch (record->kind) {
        case SwfShapeRecord::StyleChange: {
            // A 0 bit marks a record that is not an edge. The fields after the five flags have a
            // fixed order: move, fill style 0, fill style 1, line style.
            out.writeBits(0, 1);
            out.writeBits(record->changeFlags & 0x1F, 5);
            if (record->changeFlags & SwfShapeRecord::MoveTo) {
                const uint32_t larger = std::max(magnitude(record->moveX), magnitude(record->moveY));
                // The clamp matters only for a coordinate of -2147483648, whose magnitude does not
                // fit in an int32_t.
                const unsigned bits = swfSignedBits(static_cast<int32_t>(std::min<uint32_t>(larger, 0x7FFFFFFF)));
                out.writeBits(bits, 5);
                // Unlike an edge, a move is written relative to the shape's origin, so the pen is
                // not subtracted.
                out.writeSignedBits(record->moveX, bits);
                out.writeSignedBits(record->moveY, bits);
                penX = record->moveX;
                penY = record->moveY;
            }
            if (record->changeFlags & SwfShapeRecord::FillStyle0)
                out.writeBits(static_cast<uint32_t>(record->fillStyle0), fillBits);
            if (record->changeFlags & SwfShapeRecord::FillStyle1)
                out.writeBits(static_cast<uint32_t>(record->fillStyle1), fillBits);
            if (record->changeFlags & SwfShapeRecord::LineStyle)
                out.writeBits(static_cast<uint32_t>(record->lineStyle), lineBits);
            break;
        }
        case SwfShapeRecord::StraightEdge: {
            // An edge holds deltas of at most 17 bits (NumBits - 2 has 4 bits),
            // so a longer edge, such as the side of a tall page, is drawn as
            // several pieces along the same line.
            const int64_t dx = int64_t(record->endX) - penX;
            const int64_t dy = int64_t(record->endY) - penY;
            const int64_t longest = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
            // Rounds up: a length of 150000 gives 3 pieces. The lower limit of 1 keeps an edge of
            // length 0 as one record.
            const int64_t pieces = std::max<int64_t>(1, (longest + maxEdgeDelta - 1) / maxEdgeDelta);
            const int64_t startX = penX;
            const int64_t startY = penY;
            for (int64_t k = 1; k <= pieces; ++k) {
                // Each end is worked out from the start of the whole edge, so rounding does not
                // add up and the last piece lands exactly on the end point: 150000 is cut at 50000
                // and 100000.
                const auto x = static_cast<int32_t>(startX + dx * k / pieces);
                const auto y = static_cast<int32_t>(startY + dy * k / pieces);
                writeStraightEdge(out, x - penX, y - penY);
                penX = x;
                penY = y;
            }
            break;
        }
        case SwfShapeRecord::CurvedEdge: {
            const int32_t cdx = record->controlX - penX;
            const int32_t cdy = record->controlY - penY;
            // The anchor is relative to the control point, not to the pen: from (0, 0), control
            // (100, 0) and anchor (100, 80) give the deltas 100, 0, 0, 80.
            const int32_t adx = record->anchorX - record->controlX;
            const int32_t ady = record->anchorY - record->controlY;
            const unsigned bits = edgeBits({cdx, cdy, adx, ady});
            out.writeBits(1, 1);
            out.writeBits(0, 1);
            out.writeBits(bits - 2, 4);
            out.writeSignedBits(cdx, bits);
            out.writeSignedBits(cdy, bits);
            out.writeSignedBits(adx, bits);
            out.writeSignedBits(ady, bits);
            penX = record->anchorX;
            penY = record->anchorY;
            break;
        }
        }
    }
    // Six zero bits are the end record. A style change with no flags set comes out as the same
    // bits, so each one needs at least one flag.
    out.writeBits(0, 6);
    out.flushBits();
}

void SwfShapeWriter::writeShapeWithStyle(const SwfShape& shape, bool extended)
{
    const bool withAlpha = shape.hasAlpha != 0;
    writeFillStyles(shape.fillStyles, withAlpha, extended);
    writeLineStyles(shape.lineStyles, withAlpha, extended);
    // Indexes start at 1, so the width must hold the count itself: 3 styles need 2 bits, 4 styles
    // need 3.
    writeShapeRecords(shape, swfUnsignedBits(static_cast<uint32_t>(shape.fillStyles.size())),
                      swfUnsignedBits(static_cast<uint32_t>(shape.lineStyles.size())));
}

}  // namespace pagrin
