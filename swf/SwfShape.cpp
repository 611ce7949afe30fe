/*
 * Builds a shape as style lists and a sequence of records in absolute twips, and works out its
 * bounding box. Style changes name styles by the 1-based numbers that the add methods return. An
 * edge stores no start point: it begins where the record before it left the pen, so the order of
 * the records is part of the drawing.
 */
#include "swf/SwfShape.h"

#include <algorithm>

namespace pagrin {

SwfFillStyle SwfFillStyle::bitmap(uint16_t bitmapId, const SwfMatrix& matrix, uint8_t type)
{
    SwfFillStyle style;
    style.type = type;
    style.color = SwfColor{0, 0, 0, 255};
    style.bitmapId = bitmapId;
    style.bitmapMatrix = matrix;
    return style;
}

SwfFillStyle SwfFillStyle::solid(SwfColor color)
{
    SwfFillStyle style;
    style.type = Solid;
    style.color = color;
    return style;
}

int SwfShape::addFillStyle(const SwfFillStyle& style)
{
    fillStyles.push_back(style);
    // The size after the push is the new style's number: the first style gets 1, which leaves 0 to
    // mean no style.
    return static_cast<int>(fillStyles.size());
}

int SwfShape::addLineStyle(const SwfLineStyle& style)
{
    lineStyles.push_back(style);
    return static_cast<int>(lineStyles.size());
}

void SwfShape::addStyleChange(int32_t fillStyle0, int32_t fillStyle1, int32_t lineStyle)
{
    auto record = std::make_unique<SwfShapeRecord>();
    record->kind = SwfShapeRecord::StyleChange;
    // The flag is kept apart from the value because 0 is a real choice (no style) and must be
    // written, while -1 leaves the field out.
    if (fillStyle0 != -1) {
        record->changeFlags |= SwfShapeRecord::FillStyle0;
        record->fillStyle0 = fillStyle0;
    }
    if (fillStyle1 != -1) {
        record->changeFlags |= SwfShapeRecord::FillStyle1;
        record->fillStyle1 = fillStyle1;
    }
    if (lineStyle != -1) {
        record->changeFlags |= SwfShapeRecord::LineStyle;
        record->lineStyle = lineStyle;
    }
    records.push_back(std::move(record));
}

void SwfShape::addMoveStyleChange(int32_t moveX, int32_t moveY, int32_t fillStyle0, int32_t fillStyle1,
                                  int32_t lineStyle)
{
    addStyleChange(fillStyle0, fillStyle1, lineStyle);
    // The record just appended is the last one, so the move is added to it and both end up in a
    // single record.
    SwfShapeRecord& record = *records.back();
    record.changeFlags |= SwfShapeRecord::MoveTo;
    record.moveX = moveX;
    record.moveY = moveY;
}

void SwfShape::addStraightEdge(int32_t x, int32_t y)
{
    auto record = std::make_unique<SwfShapeRecord>();
    record->kind = SwfShapeRecord::StraightEdge;
    record->endX = x;
    record->endY = y;
    records.push_back(std::move(record));
}

void SwfShape::addCurvedEdge(int32_t controlX, int32_t controlY, int32_t anchorX, int32_t anchorY)
{
    auto record = std::make_unique<SwfShapeRecord>();
    record->kind = SwfShapeRecord::CurvedEdge;
    record->controlX = controlX;
    record->controlY = controlY;
    record->anchorX = anchorX;
    record->anchorY = anchorY;
    records.push_back(std::move(record));
}

void SwfShape::addRecord(std::unique_ptr<SwfShapeRecord> record)
{
    if (record)
        records.push_back(std::move(record));
}

const SwfShapeRecord* SwfShape::recordAt(size_t index) const
{
    return index < records.size() ? records[index].get() : nullptr;
}

SwfRect SwfShape::bounds() const
{
    // A move to (100, 50) and an edge to (300, 20) give x 100 to 300 and y 20 to 50; the edge
    // alone gives x 0 to 300 and y 0 to 20.
    int32_t minX = 0, maxX = 0, minY = 0, maxY = 0;
    // The pen starts at the origin. A move before anything is drawn starts the
    // box afresh; once an edge has been drawn from the origin, the origin
    // stays in the box.
    bool onlyOrigin = true;
    auto extend = [&](int32_t x, int32_t y) {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        onlyOrigin = false;
    };
    for (const auto& record : records) {
        if (!record)
            continue;
        switch (record->kind) {
        case SwfShapeRecord::StyleChange:
            if (record->changeFlags & SwfShapeRecord::MoveTo) {
                // Only a move that comes before any other point replaces the origin. A second move
                // straight after it widens the box instead.
                if (onlyOrigin) {
                    minX = maxX = record->moveX;
                    minY = maxY = record->moveY;
                    onlyOrigin = false;
                } else {
                    extend(record->moveX, record->moveY);
                }
            }
            break;
        case SwfShapeRecord::StraightEdge:
            extend(record->endX, record->endY);
            break;
        case SwfShapeRecord::CurvedEdge:
            // A quadratic curve stays inside the triangle of its start, control and anchor points,
            // so the box holds the whole curve, though it may be larger than needed.
            extend(record->controlX, record->controlY);
            extend(record->anchorX, record->anchorY);
            break;
        }
    }
    return SwfRect(minX, minY, maxX, maxY);
}

}  // namespace pagrin
