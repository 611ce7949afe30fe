#pragma once
// Serialises movies: the file header, and every tag as a record (header and
// body, the body built first so that its length is known).

#include "swf/SwfBuffer.h"
#include "swf/SwfMovie.h"
#include "swf/SwfProfile.h"
#include "swf/SwfTagVisitor.h"

#include <cstdint>
#include <memory>

namespace pagrin {

class SwfShape;
class SwfBitmap;

class SwfWriter : public SwfTagVisitor {
public:
    // The writer's profile decides signature, version and string encoding.
    // A null `output` makes the writer create and own a buffer of its own.
    explicit SwfWriter(SwfProfile profile, SwfBuffer* output = nullptr);
    ~SwfWriter() override;
    SwfWriter(const SwfWriter&) = delete;
    SwfWriter& operator=(const SwfWriter&) = delete;

    // Appends the whole file image of `movie` (expects an empty output): the
    // header with the final file length, then every tag in order (null entries
    // skipped), then compression when the profile asks for it. Adds no End
    // or ShowFrame of its own. Nothing for a null movie.
    void writeMovie(const SwfMovie* movie);
    void writeMovie(const SwfMovie& movie) { writeMovie(&movie); }

    // A body of up to 62 bytes: one u16 of code * 64 + length; 63 and more:
    // code * 64 + 63, then the length as u32.
    void writeTagHeader(uint16_t code, uint32_t bodyLength);

    SwfBuffer& output() { return *output_; }
    const SwfProfile& profile() const { return profile_; }

    void visitGenericTag(SwfGenericTag& tag) override;
    void visitRawTag(SwfRawTag& tag) override;
    void visitPlaceObject2(SwfPlaceObject2& tag) override;
    void visitRemoveObject2(SwfRemoveObject2& tag) override;
    void visitShowFrame(SwfShowFrame& tag) override;
    void visitSetBackgroundColor(SwfSetBackgroundColor& tag) override;
    void visitEnd(SwfEnd& tag) override;
    void visitDoAction(SwfDoAction& tag) override;
    void visitDoInitAction(SwfDoInitAction& tag) override;
    void visitDefineBits(SwfDefineBits& tag) override;
    void visitJPEGTables(SwfJPEGTables& tag) override;
    void visitDefineBitsJPEG2(SwfDefineBitsJPEG2& tag) override;
    void visitDefineBitsJPEG3(SwfDefineBitsJPEG3& tag) override;
    void visitDefineBitsLossless(SwfDefineBitsLossless& tag) override;
    void visitDefineBitsLossless2(SwfDefineBitsLossless2& tag) override;
    void visitDefineShape(SwfDefineShape& tag) override;
    void visitDefineShape2(SwfDefineShape2& tag) override;
    void visitDefineFont2(SwfDefineFont2& tag) override;
    void visitDefineText(SwfDefineText& tag) override;
    void visitDefineEditText(SwfDefineEditText& tag) override;
    void visitDefineButton2(SwfDefineButton2& tag) override;
    void visitDefineSprite(SwfDefineSprite& tag) override;

private:
    struct Header {
        bool compressed = false;
        uint8_t version = 0;
        uint32_t fileLength = 0;
        SwfRect frameRect;
        uint16_t frameRate = 0;
        uint16_t frameCount = 0;
    };
    void writeHeader(const Header& header);
    void writeRecord(uint16_t code, const SwfBuffer& body);
    void writeBitmapTag(SwfDefinitionTag& tag, const SwfBitmap* bitmap);
    void writeShapeTag(SwfDefinitionTag& tag, const SwfShape* shape, bool extended);
    void compressOutput();
    bool utf8() const { return profile_.utf8Strings != 0; }

    SwfProfile profile_;
    std::unique_ptr<SwfBuffer> ownedOutput_;
    SwfBuffer* output_;
};

}  // namespace pagrin
