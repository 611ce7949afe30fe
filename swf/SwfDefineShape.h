#pragma once
// The shape definition tags.

#include "swf/SwfShape.h"
#include "swf/SwfTag.h"

#include <memory>

namespace pagrin {

// DefineShape (code 2). The writer computes the bounds from the shape and
// writes nothing at all for a shape of more than 255 fill or line styles.
class SwfDefineShape : public SwfDefinitionTag {
public:
    explicit SwfDefineShape(std::unique_ptr<SwfShape> ownedShape);
    ~SwfDefineShape() override;
    void accept(SwfTagVisitor& visitor) override;

    SwfRect bounds;  // not used when writing
    std::unique_ptr<SwfShape> shape;

protected:
    SwfDefineShape(uint16_t tagCode, std::unique_ptr<SwfShape> ownedShape);
};

// The shape tags with extended style counts: DefineShape2 (code 22) by
// default; DefineShape3 (code 32) when the caller sets the code and gives the
// shape hasAlpha. No style limit; 255 styles and more use the 0xFF escape.
class SwfDefineShape2 : public SwfDefineShape {
public:
    explicit SwfDefineShape2(std::unique_ptr<SwfShape> ownedShape, uint16_t tagCode = SwfTagCode::DefineShape2);
    void accept(SwfTagVisitor& visitor) override;
};

}  // namespace pagrin
