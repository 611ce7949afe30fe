#pragma once
// JPEG encoding of pages as abbreviated streams: the compressed picture
// without quantisation and Huffman tables. Every part movie carries those
// tables once, in its JPEGTables tag, and that tag must be exactly
// jpegTablesStream() of the pages' quality: the encoder and the tables form
// one pair.

#include "core/ExportOptions.h"
#include "image/PageImage.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pagrin {

// The tables-only stream libjpeg writes at its default settings and the
// given quality (1 to 100; 75 is libjpeg's own default), with the standard
// Huffman tables: SOI, DQT 0, DQT 1, DHT DC 0, DHT AC 0, DHT DC 1, DHT AC 1,
// EOI; 574 bytes. Empty for a quality outside 1 to 100.
std::vector<uint8_t> jpegTablesStream(int32_t quality = defaultJpegQuality);

// Encodes the page with libjpeg's defaults at `quality`, tables suppressed:
// the stream holds SOI, APP0 (JFIF), SOF0, SOS, the scan and EOI, and is
// appended to out. Returns false when the library reports an error (for
// instance a side longer than 65,500 pixels); *error (if given) then gets
// the library's message and out keeps whatever had been written.
bool encodeAbbreviatedJpeg(const PageImage& page, std::vector<uint8_t>& out, std::string* error,
                           int32_t quality = defaultJpegQuality);

// A page's pixels, red, green, blue, rows top first without padding.
struct PagePixels {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> rgb;
};

// Decodes an abbreviated page stream as the player does: after the tables
// of jpegTablesStream(quality), at libjpeg's default settings. False when
// the stream cannot be decoded whole, or a side exceeds `maxSide`.
bool decodeAbbreviatedJpeg(const std::vector<uint8_t>& stream, PagePixels& out, int32_t maxSide,
                           int32_t quality = defaultJpegQuality);

// The same encoding fed a row at a time, top row first, so that a page is
// never held whole: start(), height() calls of writeRow(), finish(). Each
// returns false when the library reports an error (*error, if given, then
// gets its message, out keeps whatever had been written, and the page is
// over); a page may also be given up with abandon(). Reusable page after
// page.
class PageJpegWriter {
public:
    PageJpegWriter();
    ~PageJpegWriter();
    PageJpegWriter(const PageJpegWriter&) = delete;
    PageJpegWriter& operator=(const PageJpegWriter&) = delete;

    // Begins a width x height page at `quality` (1 to 100), appended to
    // out, which must stay until the page is finished or given up.
    bool start(int32_t width, int32_t height, std::vector<uint8_t>& out, std::string* error,
               int32_t quality = defaultJpegQuality);
    // One row of 3 * width bytes, red, green, blue; only read.
    bool writeRow(const uint8_t* row, std::string* error);
    bool finish(std::string* error);
    void abandon();

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace pagrin
