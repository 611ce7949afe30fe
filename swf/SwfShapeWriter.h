#pragma once
// Writes shapes, their styles and gradients in the SWF form.

#include "swf/SwfBuffer.h"
#include "swf/SwfProfile.h"
#include "swf/SwfShape.h"

#include <memory>
#include <vector>

namespace pagrin {

class SwfShapeWriter {
public:
    // A null `output` makes the writer create and own a buffer of its own.
    explicit SwfShapeWriter(SwfProfile profile, SwfBuffer* output = nullptr);
    ~SwfShapeWriter();
    SwfShapeWriter(const SwfShapeWriter&) = delete;
    SwfShapeWriter& operator=(const SwfShapeWriter&) = delete;

    // Count as one byte; with `extended`, 255 and above as 0xFF then u16.
    void writeFillStyles(const std::vector<SwfFillStyle>& styles, bool withAlpha, bool extended);
    void writeLineStyles(const std::vector<SwfLineStyle>& styles, bool withAlpha, bool extended);
    // A null gradient writes an empty one (count 0).
    void writeGradient(const SwfGradient* gradient, bool withAlpha, bool focal);
    // The bit-count byte, then every record and the end record in one bit
    // stream, padded to a whole byte.
    void writeShapeRecords(const SwfShape& shape, unsigned fillBits, unsigned lineBits);
    // Styles, then records with bit counts from the style counts.
    void writeShapeWithStyle(const SwfShape& shape, bool extended);

    SwfBuffer& output() { return *output_; }

private:
    void writeStyleCount(size_t count, bool extended);

    SwfProfile profile_;
    std::unique_ptr<SwfBuffer> ownedOutput_;
    SwfBuffer* output_;
};

}  // namespace pagrin
