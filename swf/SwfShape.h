#pragma once
// The shape model: fill styles, line styles and shape records in absolute
// twips; SwfShapeWriter turns them into the bit-packed SWF form.

#include "swf/SwfTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pagrin {

class SwfGradient {
public:
    struct Entry {
        uint8_t ratio = 0;
        SwfColor color;
        bool operator==(const Entry&) const = default;
    };

    virtual ~SwfGradient() = default;

    std::vector<Entry> entries;  // up to 15 in the file
    uint16_t focalPoint = 0;     // 8.8; written for focal radial fills only
};

struct SwfFillStyle {
    static constexpr uint8_t Solid = 0x00;
    static constexpr uint8_t LinearGradient = 0x10;
    static constexpr uint8_t RadialGradient = 0x12;
    static constexpr uint8_t FocalRadialGradient = 0x13;
    static constexpr uint8_t RepeatingBitmap = 0x40;
    static constexpr uint8_t ClippedBitmap = 0x41;
    static constexpr uint8_t NonSmoothedRepeatingBitmap = 0x42;
    static constexpr uint8_t NonSmoothedClippedBitmap = 0x43;

    // A bitmap fill of `type`: colour opaque black, identity gradient matrix,
    // no gradient.
    static SwfFillStyle bitmap(uint16_t bitmapId, const SwfMatrix& matrix, uint8_t type);
    static SwfFillStyle solid(SwfColor color);

    uint8_t type = Solid;
    SwfColor color;
    SwfMatrix gradientMatrix;
    // Shared by the copies of the style, so copying a style never frees or
    // duplicates the gradient.
    std::shared_ptr<SwfGradient> gradient;
    uint16_t bitmapId = 0;
    SwfMatrix bitmapMatrix;  // bitmap pixels to shape coordinates
};

struct SwfLineStyle {
    uint16_t width = 0;  // twips
    SwfColor color;
};

// One record of a shape, in absolute twips; the writer makes deltas of them.
struct SwfShapeRecord {
    enum Kind : uint8_t { StyleChange = 0, StraightEdge = 1, CurvedEdge = 2 };

    // changeFlags of a style change. NewStyles (0x10) is never set.
    static constexpr uint8_t MoveTo = 0x01;
    static constexpr uint8_t FillStyle0 = 0x02;
    static constexpr uint8_t FillStyle1 = 0x04;
    static constexpr uint8_t LineStyle = 0x08;

    Kind kind = StyleChange;
    // Style change.
    uint8_t changeFlags = 0;
    int32_t moveX = 0;
    int32_t moveY = 0;
    int32_t fillStyle0 = 0;
    int32_t fillStyle1 = 0;
    int32_t lineStyle = 0;
    // Straight edge: the end point.
    int32_t endX = 0;
    int32_t endY = 0;
    // Curved edge.
    int32_t controlX = 0;
    int32_t controlY = 0;
    int32_t anchorX = 0;
    int32_t anchorY = 0;
};

class SwfShape {
public:
    SwfShape() = default;
    virtual ~SwfShape() = default;
    SwfShape(const SwfShape&) = delete;
    SwfShape& operator=(const SwfShape&) = delete;

    // Appends a copy; returns the new fill style count, the 1-based index to
    // use in style changes.
    int addFillStyle(const SwfFillStyle& style);
    int addLineStyle(const SwfLineStyle& style);
    // A style change without a move. -1 leaves that style as it is; any other
    // value selects it (flags FillStyle0, FillStyle1, LineStyle).
    void addStyleChange(int32_t fillStyle0, int32_t fillStyle1, int32_t lineStyle);
    // The same with a move of the pen to (moveX, moveY) first (MoveTo).
    void addMoveStyleChange(int32_t moveX, int32_t moveY, int32_t fillStyle0, int32_t fillStyle1, int32_t lineStyle);
    void addStraightEdge(int32_t x, int32_t y);
    void addCurvedEdge(int32_t controlX, int32_t controlY, int32_t anchorX, int32_t anchorY);
    void addRecord(std::unique_ptr<SwfShapeRecord> record);

    size_t fillStyleCount() const { return fillStyles.size(); }
    size_t lineStyleCount() const { return lineStyles.size(); }
    size_t recordCount() const { return records.size(); }
    // Null when `index` is not below recordCount().
    const SwfShapeRecord* recordAt(size_t index) const;

    // The box of the first move point (or (0, 0) when the shape starts without
    // a move), every later move point, edge end point and curve point. Line
    // widths are not added.
    SwfRect bounds() const;

    uint8_t hasAlpha = 0;  // colours written as RGBA when set, else RGB
    std::vector<SwfFillStyle> fillStyles;
    std::vector<SwfLineStyle> lineStyles;
    std::vector<std::unique_ptr<SwfShapeRecord>> records;
};

}  // namespace pagrin
