/*
 * Declares the interface through which a tag reaches the operation for its own class, so that code
 * working on tags can stay outside the tag classes. A tag's `accept` calls one operation and
 * passes itself by non-const reference. The tag classes are only forward-declared, which keeps
 * their headers out of this one.
 */
#pragma once
// One operation per tag kind, in the fixed slot order below. SwfWriter is the
// visitor that turns tags into records.

namespace pagrin {

class SwfGenericTag;
class SwfRawTag;
class SwfPlaceObject2;
class SwfRemoveObject2;
class SwfShowFrame;
class SwfSetBackgroundColor;
class SwfEnd;
class SwfDoAction;
class SwfDoInitAction;
class SwfDefineBits;
class SwfJPEGTables;
class SwfDefineBitsJPEG2;
class SwfDefineBitsJPEG3;
class SwfDefineBitsLossless;
class SwfDefineBitsLossless2;
class SwfDefineShape;
class SwfDefineShape2;
class SwfDefineFont2;
class SwfDefineText;
class SwfDefineEditText;
class SwfDefineButton2;
class SwfDefineSprite;

// The operations are pure virtual, so adding one here means that each concrete visitor must
// implement it before it can be instantiated.
class SwfTagVisitor {
public:
    virtual void visitGenericTag(SwfGenericTag& tag) = 0;
    // Receives the records read by swfReadTagStream whatever their code, even one that has an
    // operation of its own below.
    virtual void visitRawTag(SwfRawTag& tag) = 0;
    virtual void visitPlaceObject2(SwfPlaceObject2& tag) = 0;
    virtual void visitRemoveObject2(SwfRemoveObject2& tag) = 0;
    virtual void visitShowFrame(SwfShowFrame& tag) = 0;
    virtual void visitSetBackgroundColor(SwfSetBackgroundColor& tag) = 0;
    virtual void visitEnd(SwfEnd& tag) = 0;
    virtual void visitDoAction(SwfDoAction& tag) = 0;
    virtual void visitDoInitAction(SwfDoInitAction& tag) = 0;
    virtual void visitDefineBits(SwfDefineBits& tag) = 0;
    virtual void visitJPEGTables(SwfJPEGTables& tag) = 0;
    virtual void visitDefineBitsJPEG2(SwfDefineBitsJPEG2& tag) = 0;
    virtual void visitDefineBitsJPEG3(SwfDefineBitsJPEG3& tag) = 0;
    virtual void visitDefineBitsLossless(SwfDefineBitsLossless& tag) = 0;
    virtual void visitDefineBitsLossless2(SwfDefineBitsLossless2& tag) = 0;
    virtual void visitDefineShape(SwfDefineShape& tag) = 0;
    virtual void visitDefineShape2(SwfDefineShape2& tag) = 0;
    virtual void visitDefineFont2(SwfDefineFont2& tag) = 0;
    virtual void visitDefineText(SwfDefineText& tag) = 0;
    virtual void visitDefineEditText(SwfDefineEditText& tag) = 0;
    virtual void visitDefineButton2(SwfDefineButton2& tag) = 0;
    // Called once for the sprite; its inner tags are not visited by `accept`.
    virtual void visitDefineSprite(SwfDefineSprite& tag) = 0;

    virtual ~SwfTagVisitor() = default;
};

}  // namespace pagrin
