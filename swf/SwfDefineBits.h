#pragma once
// The bitmap tags and JPEGTables; all write the bitmap body of SwfBitmap.h.

#include "swf/SwfBitmap.h"
#include "swf/SwfTag.h"

#include <memory>

namespace pagrin {

// DefineBits (code 6): a JPEG stream whose tables are in the JPEGTables tag.
class SwfDefineBits : public SwfDefinitionTag {
public:
    explicit SwfDefineBits(std::unique_ptr<SwfBitmap> ownedBitmap);
    ~SwfDefineBits() override;
    void accept(SwfTagVisitor& visitor) override;

    std::unique_ptr<SwfBitmap> bitmap;

protected:
    SwfDefineBits(uint16_t tagCode, std::unique_ptr<SwfBitmap> ownedBitmap);
};

// DefineBitsJPEG2 (code 21): a complete JPEG stream.
class SwfDefineBitsJPEG2 : public SwfDefineBits {
public:
    explicit SwfDefineBitsJPEG2(std::unique_ptr<SwfBitmap> ownedBitmap);
    void accept(SwfTagVisitor& visitor) override;
};

// DefineBitsJPEG3 (code 35): a JPEG stream with an alpha plane.
class SwfDefineBitsJPEG3 : public SwfDefineBits {
public:
    explicit SwfDefineBitsJPEG3(std::unique_ptr<SwfBitmap> ownedBitmap);
    void accept(SwfTagVisitor& visitor) override;
};

// DefineBitsLossless (code 20).
class SwfDefineBitsLossless : public SwfDefineBits {
public:
    explicit SwfDefineBitsLossless(std::unique_ptr<SwfBitmap> ownedBitmap);
    void accept(SwfTagVisitor& visitor) override;
};

// DefineBitsLossless2 (code 36): lossless with alpha.
class SwfDefineBitsLossless2 : public SwfDefineBits {
public:
    explicit SwfDefineBitsLossless2(std::unique_ptr<SwfBitmap> ownedBitmap);
    void accept(SwfTagVisitor& visitor) override;
};

// JPEGTables (code 8): the tables shared by every DefineBits of the movie;
// the bitmap's `data` holds them. Not a definition: no identifier.
class SwfJPEGTables : public SwfTag {
public:
    explicit SwfJPEGTables(std::unique_ptr<SwfBitmap> ownedBitmap);
    ~SwfJPEGTables() override;
    void accept(SwfTagVisitor& visitor) override;

    std::unique_ptr<SwfBitmap> bitmap;
};

}  // namespace pagrin
