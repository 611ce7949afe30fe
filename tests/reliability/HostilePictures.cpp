/*
 * Builds picture files as byte vectors, both small readable ones and damaged ones for tests that
 * feed them to a picture reader. The integer writers at the top serve the container writers for
 * PNG, GIF, TIFF, PCX and TGA, which take sizes and data without checking that they agree. The
 * makers pass them matching values, while the damaged files come from mismatched values or from
 * patching bytes of a finished file. Formats with their own libraries go through
 * testing::encodePicture instead. The table in pictureFormats() ties each format's name to its
 * maker, and claimingSize() accepts the same names.
 */
#include "HostilePictures.h"

#include "tests/image/NewFormatPictures.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include <zlib.h>

namespace pagrin::test {

namespace {

// Low byte first, and bits above the requested bytes are dropped: 0x7FFFFFFF in two bytes gives FF
// FF. `bytes` must not exceed 4, because a shift by 32 is undefined for a 32-bit value.
void putLe(Bytes& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Starts with the highest requested byte, so 300 in four bytes becomes 00 00 01 2C.
void putBe(Bytes& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Overwrites bytes already in `out` and never grows it, so `at + bytes` must not pass its size.
// The damaged TIFFs use it to change offsets after the file is built.
void setLe(Bytes& out, size_t at, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out[at + size_t(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// `more` must be a different vector from `out`, since inserting a vector's own range into itself
// is undefined.
void append(Bytes& out, const Bytes& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

// ---- PNG

Bytes pngChunk(const char* type, const Bytes& data)
{
    Bytes out;
    // The length counts the data alone, without the four type bytes or the checksum.
    putBe(out, uint32_t(data.size()), 4);
    Bytes body(type, type + 4);
    append(body, data);
    append(out, body);
    // The checksum covers type and data but not the length, which is why those two are joined in
    // `body` first.
    putBe(out, uint32_t(crc32(0, body.data(), uInt(body.size()))), 4);
    return out;
}

// Width and height go into the header as given and are never compared with what `idat` inflates
// to. The PNG bombs and claimed sizes depend on that.
Bytes pngFile(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType, const Bytes& idat)
{
    Bytes out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    Bytes header;
    putBe(header, width, 4);
    putBe(header, height, 4);
    header.insert(header.end(), {bitDepth, colourType, 0, 0, 0});
    append(out, pngChunk("IHDR", header));
    append(out, pngChunk("IDAT", idat));
    append(out, pngChunk("IEND", {}));
    return out;
}

Bytes zlibCompress(const Bytes& raw)
{
    // compressBound gives the largest size the result can have, so compress2 cannot run out of
    // room. The call then replaces `size` with the length it really used.
    uLongf size = compressBound(uLong(raw.size()));
    Bytes out(size);
    if (compress2(out.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK)
        throw std::runtime_error("compress2 failed");
    // Without this cut, the unused tail of the buffer would follow the stream into the IDAT chunk.
    out.resize(size);
    return out;
}

// A zlib stream of `count` zero bytes, made without holding them.
Bytes zlibZeros(size_t count)
{
    // Zeroed fields make zlib use its own allocator, and avail_in starts at 0 so that the first
    // pass of the loop loads input.
    z_stream z{};
    if (deflateInit(&z, 9) != Z_OK)
        throw std::runtime_error("deflateInit failed");
    // The same 1 MiB of zeros is fed again and again, so a 256 MiB stream takes 256 refills and
    // the input is never held whole.
    const Bytes zeros(1 << 20, 0);
    Bytes out;
    Bytes chunk(1 << 16);
    size_t left = count;
    int flush = Z_NO_FLUSH;
    do {
        // New input is loaded after the last piece is used up, and no more once finishing has
        // begun. For a count of 4096 the first pass loads everything and switches to Z_FINISH at
        // once; a count of 0 gives a valid empty stream.
        if (z.avail_in == 0 && flush == Z_NO_FLUSH) {
            const size_t n = std::min(left, zeros.size());
            z.next_in = const_cast<Bytef*>(zeros.data());
            z.avail_in = uInt(n);
            left -= n;
            // zlib requires Z_FINISH to be repeated until it reports Z_STREAM_END, so `flush` is
            // never set back.
            if (left == 0)
                flush = Z_FINISH;
        }
        z.next_out = chunk.data();
        z.avail_out = uInt(chunk.size());
        const int result = deflate(&z, flush);
        // avail_out is the room left over, so the difference is what this pass wrote; a pass may
        // write nothing while deflate gathers input.
        out.insert(out.end(), chunk.data(), chunk.data() + (chunk.size() - z.avail_out));
        if (result == Z_STREAM_END)
            break;
    } while (true);
    deflateEnd(&z);
    return out;
}

// ---- GIF

// Little-endian bit packing of LZW codes into sub-blocks.
class CodeWriter {
public:
    // A new code goes above the bits still waiting, and whole bytes leave from the bottom. The
    // 3-bit codes 4, 1, 7 add up to 0x1CC: byte CC goes out and one bit stays. `code` must fit in
    // `bits`, or its upper bits would mix with the next code.
    void put(uint32_t code, int bits)
    {
        buffer_ |= uint64_t(code) << count_;
        count_ += bits;
        while (count_ >= 8) {
            bytes_.push_back(uint8_t(buffer_));
            buffer_ >>= 8;
            count_ -= 8;
        }
    }
    // Ends the stream: a partly filled byte is padded with zero bits, then the bytes are split
    // into pieces of at most 255, each behind its length, with a zero length as terminator. 600
    // bytes become pieces of 255, 255 and 90. Codes put after this call would start on a new byte.
    Bytes blocks()
    {
        if (count_ > 0)
            bytes_.push_back(uint8_t(buffer_));
        count_ = 0;
        buffer_ = 0;
        Bytes out;
        for (size_t i = 0; i < bytes_.size(); i += 255) {
            const size_t n = std::min<size_t>(255, bytes_.size() - i);
            out.push_back(uint8_t(n));
            out.insert(out.end(), bytes_.begin() + std::ptrdiff_t(i), bytes_.begin() + std::ptrdiff_t(i + n));
        }
        out.push_back(0);
        return out;
    }

private:
    Bytes bytes_;
    // Bits not yet written, the oldest lowest. At most 7 remain between calls, so 64 bits leave
    // ample room for the next code.
    uint64_t buffer_ = 0;
    int count_ = 0;
};

// Header, logical screen and a global table of 2^bits colours.
Bytes gifStart(uint32_t width, uint32_t height, int bits)
{
    Bytes out = {'G', 'I', 'F', '8', '9', 'a'};
    putLe(out, width, 2);
    putLe(out, height, 2);
    // The top bit announces the global table and the low three bits hold its size exponent less
    // one: 0xF7 for 8 bits, 0x91 for 2. `bits` must be from 1 to 8.
    out.push_back(uint8_t(0x80 | ((bits - 1) << 4) | (bits - 1)));
    out.push_back(0);
    out.push_back(0);
    for (int i = 0; i < (1 << bits); ++i) {
        // The 256 colours are three bits of red, three of green and two of blue, each spread over
        // 0 to 255. makeGif packs its pixel indices in the same layout, so the two must change
        // together.
        if (bits == 8) {
            out.push_back(uint8_t((i >> 5) * 255 / 7));
            out.push_back(uint8_t(((i >> 2) & 7) * 255 / 7));
            out.push_back(uint8_t((i & 3) * 255 / 3));
        } else {
            // Smaller tables are an even grey ramp; 2 bits give 0, 85, 170 and 255.
            const uint8_t v = uint8_t(i * 255 / ((1 << bits) - 1));
            out.insert(out.end(), {v, v, v});
        }
    }
    return out;
}

void gifImageDescriptor(Bytes& out, uint32_t width, uint32_t height)
{
    out.push_back(',');
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    putLe(out, width, 2);
    putLe(out, height, 2);
    // No local colour table and no interlacing, so the pixels use the table from gifStart.
    out.push_back(0);
}

// ---- TIFF

struct TiffEntry {
    uint16_t tag;
    uint16_t type;  // 3 SHORT, 4 LONG
    // The entry's count field is taken from this vector's size, so it cannot disagree with the
    // values written.
    std::vector<uint32_t> values;
};

// A little-endian TIFF: header, `data`, then the arrays that do not fit an
// entry, then the directory. `ifdAt` gets the directory's offset and
// `nextAt` the offset of its next-directory field.
Bytes tiffFile(const Bytes& data, std::vector<TiffEntry> entries, size_t* ifdAt = nullptr,
               size_t* nextAt = nullptr)
{
    // Bytes 4 to 7 are a placeholder for the directory offset. `data` therefore begins at offset
    // 8, which tiffRgbEntries relies on.
    Bytes out = {'I', 'I', 42, 0, 0, 0, 0, 0};
    append(out, data);
    // TIFF wants the entries in ascending tag order, so callers may list them in any order.
    std::sort(entries.begin(), entries.end(), [](const TiffEntry& a, const TiffEntry& b) { return a.tag < b.tag; });
    // Zero marks a value stored inside its entry. No array can really lie at 0, as the header is
    // there.
    std::vector<uint32_t> arrayAt(entries.size(), 0);
    for (size_t i = 0; i < entries.size(); ++i) {
        const TiffEntry& e = entries[i];
        const int size = e.type == 3 ? 2 : 4;
        // An entry has four bytes for its value: two SHORTs or one LONG fit, while the three
        // SHORTs of tag 258 need an array.
        if (e.values.size() * size_t(size) <= 4)
            continue;
        // TIFF offsets must be even, so a padding byte goes in after data of odd length.
        if (out.size() % 2)
            out.push_back(0);
        arrayAt[i] = uint32_t(out.size());
        for (uint32_t v : e.values)
            putLe(out, v, size);
    }
    if (out.size() % 2)
        out.push_back(0);
    const size_t ifd = out.size();
    setLe(out, 4, uint32_t(ifd), 4);
    putLe(out, uint32_t(entries.size()), 2);
    for (size_t i = 0; i < entries.size(); ++i) {
        const TiffEntry& e = entries[i];
        putLe(out, e.tag, 2);
        putLe(out, e.type, 2);
        putLe(out, uint32_t(e.values.size()), 4);
        if (arrayAt[i] != 0) {
            putLe(out, arrayAt[i], 4);
        } else if (e.type == 3) {
            // SHORTs fill the four-byte field from its start, and a missing second one is written
            // as zero to keep the entry at 12 bytes.
            putLe(out, e.values.empty() ? 0 : e.values[0], 2);
            putLe(out, e.values.size() > 1 ? e.values[1] : 0, 2);
        } else {
            putLe(out, e.values.empty() ? 0 : e.values[0], 4);
        }
    }
    // Noted before the four zero bytes are written, so a caller can patch them to continue the
    // chain. Left at zero, they end it.
    if (nextAt)
        *nextAt = out.size();
    putLe(out, 0, 4);
    if (ifdAt)
        *ifdAt = ifd;
    return out;
}

// The entries of an uncompressed RGB picture in strips of `rowsPerStrip`
// rows starting at offset 8.
std::vector<TiffEntry> tiffRgbEntries(uint32_t width, uint32_t height, uint32_t rowsPerStrip)
{
    std::vector<uint32_t> offsets, counts;
    // Computed in 64 bits because claimed sizes overflow 32: 65535 x 65535 RGB needs
    // 12,884,508,675 bytes. The stored values are then capped at the largest LONG.
    const uint64_t stripBytes = uint64_t(width) * 3 * rowsPerStrip;
    uint64_t at = 0;
    // The cap of 4096 strips keeps the lists small for a huge claimed height. `rowsPerStrip` must
    // not be 0, or `row` would never advance.
    for (uint32_t row = 0; row < height && offsets.size() < 4096; row += rowsPerStrip) {
        // The last strip may hold fewer rows. A 24 x 16 picture in strips of 8 rows has two strips
        // of 576 bytes, at offsets 8 and 584.
        const uint64_t rows = std::min<uint64_t>(rowsPerStrip, height - row);
        offsets.push_back(uint32_t(std::min<uint64_t>(8 + at, UINT32_MAX)));
        counts.push_back(uint32_t(std::min<uint64_t>(uint64_t(width) * 3 * rows, UINT32_MAX)));
        at += stripBytes;
    }
    return {
        {256, 4, {width}},
        {257, 4, {height}},
        {258, 3, {8, 8, 8}},
        {259, 3, {1}},
        {262, 3, {2}},
        {273, 4, offsets},
        {277, 3, {3}},
        {278, 4, {rowsPerStrip}},
        {279, 4, counts},
        {284, 3, {1}},
    };
}

// Rows run from the top without padding, matching the width * 3 bytes per row that tiffRgbEntries
// counts.
Bytes tiffRgbPixels(int width, int height, const PixelFunction& pixel)
{
    Bytes data;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            data.insert(data.end(), {c.r, c.g, c.b});
        }
    }
    return data;
}

// ---- PCX

void pcxRun(Bytes& out, uint8_t value, int count)
{
    // A byte with both top bits set reads as a run count, so a single value from 0xC0 up still
    // needs one: C5 is written as C1 C5. The count has six bits, so `count` must be from 1 to 63.
    if (count == 1 && value < 0xC0) {
        out.push_back(value);
        return;
    }
    out.push_back(uint8_t(0xC0 | count));
    out.push_back(value);
}

Bytes pcxHeader(uint32_t width, uint32_t height, int planes)
{
    Bytes out = {10, 5, 1, 8};
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    // PCX stores the last column and row rather than the size, so a width of 64 is written as 63.
    putLe(out, width - 1, 2);
    putLe(out, height - 1, 2);
    putLe(out, 72, 2);
    putLe(out, 72, 2);
    out.insert(out.end(), 48, 0);
    out.push_back(0);
    out.push_back(uint8_t(planes));
    // Bytes per line of one plane, rounded up to even: 25 becomes 26. makePcx pads its lines by
    // the same rule, and a difference would shift every later line.
    putLe(out, (width + 1) & ~1u, 2);
    putLe(out, 1, 2);
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    out.insert(out.end(), 54, 0);
    return out;
}

// ---- TGA

Bytes tgaHeader(uint8_t type, uint32_t width, uint32_t height)
{
    // With no ID text and no colour map, the pixels begin right after these 18 bytes.
    Bytes out = {0, 0, type, 0, 0, 0, 0, 0};
    putLe(out, 0, 2);
    putLe(out, 0, 2);
    putLe(out, width, 2);
    putLe(out, height, 2);
    out.push_back(24);
    out.push_back(0);  // bottom row first
    return out;
}

// A few bytes that stand for the start of a picture's data.
Bytes somePixelBytes()
{
    // The same 64 bytes on every call, all different. The BMP header's file size and the strip
    // length in tiffWithSelfLoopAndNoSize both count on 64.
    Bytes out(64);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = uint8_t(i * 37 + 11);
    return out;
}

} // namespace

Bytes makeBmp(int width, int height, const PixelFunction& pixel)
{
    return bmpBytes(width, height, pixel);
}

Bytes makeJpeg(int width, int height, const PixelFunction& pixel)
{
    return jpegBytes(width, height, pixel);
}

Bytes makePng(int width, int height, const PixelFunction& pixel)
{
    Bytes raw;
    for (int y = 0; y < height; ++y) {
        // Each PNG row starts with a filter byte, and 0 means the samples are stored unchanged.
        raw.push_back(0);
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            raw.insert(raw.end(), {c.r, c.g, c.b});
        }
    }
    return pngFile(uint32_t(width), uint32_t(height), 8, 2, zlibCompress(raw));
}

Bytes makeGif(int width, int height, const PixelFunction& pixel)
{
    Bytes out = gifStart(uint32_t(width), uint32_t(height), 8);
    gifImageDescriptor(out, uint32_t(width), uint32_t(height));
    // A minimum code size of 8 makes 256 the clear code and 257 the end, and lets codes start at 9
    // bits.
    out.push_back(8);
    // Every pixel as a literal 9-bit code, with a clear code before the
    // table would grow past 9 bits.
    constexpr uint32_t clear = 256, end = 257;
    CodeWriter codes;
    int sinceClear = 0;
    codes.put(clear, 9);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // A reader adds an entry for each code but the first after a clear, starting at 258.
            // After 250 codes it has reached 506, still below the 512 where codes would widen to
            // 10 bits.
            if (sinceClear == 250) {
                codes.put(clear, 9);
                sinceClear = 0;
            }
            const Rgb c = pixel(x, y);
            // Keeps the top bits of each channel: (200, 100, 50) gives 192 + 12 + 0 = 204, whose
            // table colour is (218, 109, 0).
            codes.put(uint32_t((c.r >> 5) << 5 | (c.g >> 5) << 2 | (c.b >> 6)), 9);
            ++sinceClear;
        }
    }
    codes.put(end, 9);
    append(out, codes.blocks());
    out.push_back(';');
    return out;
}

Bytes makePcx(int width, int height, const PixelFunction& pixel)
{
    Bytes out = pcxHeader(uint32_t(width), uint32_t(height), 3);
    const int lineBytes = (width + 1) & ~1;
    std::vector<uint8_t> line(static_cast<size_t>(lineBytes));
    for (int y = 0; y < height; ++y) {
        for (int plane = 0; plane < 3; ++plane) {
            for (int x = 0; x < lineBytes; ++x) {
                // An odd width leaves one padding column, filled with black without asking `pixel`
                // for a point outside the picture. `pixel` is called once per plane, so it must
                // give the same colour each time.
                const Rgb c = x < width ? pixel(x, y) : Rgb{};
                line[size_t(x)] = plane == 0 ? c.r : plane == 1 ? c.g : c.b;
            }
            for (int x = 0; x < lineBytes;) {
                int run = 1;
                // Runs stop at 63, the most a count byte holds, and at the end of each plane's
                // line.
                while (x + run < lineBytes && run < 63 && line[size_t(x + run)] == line[size_t(x)])
                    ++run;
                pcxRun(out, line[size_t(x)], run);
                x += run;
            }
        }
    }
    return out;
}

Bytes makeTga(int width, int height, const PixelFunction& pixel)
{
    Bytes out = tgaHeader(10, uint32_t(width), uint32_t(height));
    // Rows go out from the bottom up, as the zero descriptor byte in tgaHeader declares.
    for (int y = height - 1; y >= 0; --y) {
        std::vector<Rgb> row;
        for (int x = 0; x < width; ++x)
            row.push_back(pixel(x, y));
        auto same = [](const Rgb& a, const Rgb& b) { return a.r == b.r && a.g == b.g && a.b == b.b; };
        for (int x = 0; x < width;) {
            int run = 1;
            while (x + run < width && run < 128 && same(row[size_t(x + run)], row[size_t(x)]))
                ++run;
            if (run > 1) {
                // The top bit marks a repeated pixel and the rest is the count less one, so a run
                // of 5 gives 0x84. Colours are stored blue first.
                out.push_back(uint8_t(0x80 | (run - 1)));
                out.insert(out.end(), {row[size_t(x)].b, row[size_t(x)].g, row[size_t(x)].r});
                x += run;
                continue;
            }
            int raw = 1;
            // A literal packet grows until the next two pixels are equal, leaving them to a run. A
            // B C C becomes a literal packet of two, then a run of two. Neither kind crosses a
            // row.
            while (x + raw < width && raw < 128
                   && !(x + raw + 1 < width && same(row[size_t(x + raw)], row[size_t(x + raw + 1)])))
                ++raw;
            out.push_back(uint8_t(raw - 1));
            for (int k = 0; k < raw; ++k)
                out.insert(out.end(), {row[size_t(x + k)].b, row[size_t(x + k)].g, row[size_t(x + k)].r});
            x += raw;
        }
    }
    return out;
}

Bytes makeTiff(int width, int height, const PixelFunction& pixel)
{
    const Bytes data = tiffRgbPixels(width, height, pixel);
    return tiffFile(data, tiffRgbEntries(uint32_t(width), uint32_t(height), 8));
}

namespace {

testing::RgbPicture rgbPicture(int width, int height, const PixelFunction& pixel)
{
    testing::RgbPicture picture{width, height, false, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            picture.bytes.insert(picture.bytes.end(), {c.r, c.g, c.b});
        }
    }
    return picture;
}

// Covers the four formats written through testing::encodePicture. Any other name throws, even one
// that pictureFormats() lists.
testing::NewFormat newFormatNamed(const std::string& name)
{
    if (name == "webp")
        return testing::NewFormat::Webp;
    if (name == "avif")
        return testing::NewFormat::Avif;
    if (name == "jxl")
        return testing::NewFormat::Jxl;
    if (name == "heic")
        return testing::NewFormat::Heif;
    throw std::invalid_argument("no picture format " + name);
}

} // namespace

Bytes makeWebp(int width, int height, const PixelFunction& pixel)
{
    return testing::encodePicture(testing::NewFormat::Webp, rgbPicture(width, height, pixel));
}

Bytes makeAvif(int width, int height, const PixelFunction& pixel)
{
    return testing::encodePicture(testing::NewFormat::Avif, rgbPicture(width, height, pixel));
}

Bytes makeJxl(int width, int height, const PixelFunction& pixel)
{
    return testing::encodePicture(testing::NewFormat::Jxl, rgbPicture(width, height, pixel));
}

Bytes makeHeic(int width, int height, const PixelFunction& pixel)
{
    return testing::encodePicture(testing::NewFormat::Heif, rgbPicture(width, height, pixel));
}

const std::vector<PictureFormat>& pictureFormats()
{
    // Built on the first call and kept until the program ends, so references handed out by
    // pictureFormat() stay valid.
    static const std::vector<PictureFormat> formats = {
        {"bmp", ".bmp", makeBmp},    {"gif", ".gif", makeGif},    {"jpeg", ".jpg", makeJpeg},
        {"pcx", ".pcx", makePcx},    {"png", ".png", makePng},    {"tga", ".tga", makeTga},
        {"tiff", ".tif", makeTiff},  {"webp", ".webp", makeWebp}, {"avif", ".avif", makeAvif},
        {"jxl", ".jxl", makeJxl},    {"heic", ".heic", makeHeic},
    };
    return formats;
}

// Matches the format's name, not its extension: "jpeg" is found, while "jpg" throws.
const PictureFormat& pictureFormat(const std::string& name)
{
    for (const PictureFormat& f : pictureFormats()) {
        if (name == f.name)
            return f;
    }
    throw std::invalid_argument("no picture format " + name);
}

std::vector<size_t> cutPoints(size_t size)
{
    std::vector<size_t> cuts;
    for (size_t n = 0; n < std::min<size_t>(size, 64); ++n)
        cuts.push_back(n);
    if (size > 64) {
        // Division can give 0 for a file just over 64 bytes, and a step of 0 would loop forever.
        // For 1000 bytes the step is 936 / 32 = 29.
        const size_t step = std::max<size_t>(1, (size - 64) / 32);
        for (size_t n = 64; n < size; n += step)
            cuts.push_back(n);
    }
    // The test against `size` keeps the subtraction from wrapping for files under four bytes; an
    // empty file gets no cuts.
    for (size_t k = 1; k <= 4 && k <= size; ++k)
        cuts.push_back(size - k);
    std::sort(cuts.begin(), cuts.end());
    // The last four lengths often repeat earlier ones, and unique removes just neighbouring
    // duplicates, so the sort must come first.
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

bool claimsAreScaledUp(const std::string& format)
{
    return format == "avif";
}

Bytes claimingSize(const std::string& format, uint32_t width, uint32_t height)
{
    if (format == "webp" || format == "avif" || format == "jxl" || format == "heic")
        return testing::claimingSize(newFormatNamed(format), width, height);
    // A row of 16,000 RGB pixels needs 48,001 bytes with its filter byte, so 4096 bytes do not
    // fill even one.
    if (format == "png")
        return pngFile(width, height, 8, 2, zlibZeros(4096));
    if (format == "gif") {
        Bytes out = gifStart(width, height, 2);
        gifImageDescriptor(out, width, height);
        out.push_back(2);
        CodeWriter codes;
        // With a minimum code size of 2, code 4 clears the table and the colours are 0 to 3. The
        // stream stops after 40 colour codes, with no end code.
        codes.put(4, 3);
        for (int i = 0; i < 40; ++i)
            codes.put(uint32_t(i % 4), 3);
        append(out, codes.blocks());
        out.push_back(';');
        return out;
    }
    if (format == "jpeg") {
        Bytes out = makeJpeg(16, 16, [](int, int) { return Rgb{90, 120, 150}; });
        // Starts behind the two-byte start marker; the bound keeps the patched bytes, up to i + 8,
        // inside the file.
        for (size_t i = 2; i + 9 < out.size(); ++i) {
            if (out[i] == 0xFF && out[i + 1] == 0xC0) {
                // In the frame header the height comes before the width, both high byte first,
                // after the marker, the length and the precision byte.
                out[i + 5] = uint8_t(height >> 8), out[i + 6] = uint8_t(height);
                out[i + 7] = uint8_t(width >> 8), out[i + 8] = uint8_t(width);
            }
            if (out[i] == 0xFF && out[i + 1] == 0xDA) {
                // The scan's header and a few bytes of its data; no end.
                const size_t length = size_t(out[i + 2]) << 8 | out[i + 3];
                // The length counts its own two bytes but not the marker, so scan data begins at i
                // + 2 + length and eight bytes of it are kept. The other limit drops at least the
                // end marker.
                out.resize(std::min(out.size() - 2, i + 2 + length + 8));
                break;
            }
        }
        return out;
    }
    if (format == "bmp") {
        // The file size counts the 64 bytes of pixels that follow; no pixel size.
        Bytes out = bmpHeader(int32_t(width), int32_t(height), 54 + 64, 0);
        append(out, somePixelBytes());
        return out;
    }
    if (format == "tga") {
        // Type 2 is uncompressed, so the 64 bytes that follow amount to 21 whole pixels.
        Bytes out = tgaHeader(2, width, height);
        append(out, somePixelBytes());
        return out;
    }
    if (format == "pcx") {
        Bytes out = pcxHeader(width, height, 3);
        append(out, somePixelBytes());
        return out;
    }
    // One strip as tall as the picture, so its byte count claims the whole image while 64 bytes
    // are present.
    if (format == "tiff")
        return tiffFile(somePixelBytes(), tiffRgbEntries(width, height, height));
    throw std::invalid_argument("no picture format " + format);
}

Bytes jpegEndingEarly(const Bytes& jpeg, size_t scanBytes)
{
    Bytes out = jpeg;
    for (size_t i = 2; i + 3 < out.size(); ++i) {
        if (out[i] == 0xFF && out[i + 1] == 0xDA) {
            const size_t length = size_t(out[i + 2]) << 8 | out[i + 3];
            // Keeps the scan header and at most `scanBytes` of data, and always drops the old end
            // marker so that the file does not get two. A scan shorter than asked for is kept
            // whole.
            out.resize(std::min(out.size() - 2, i + 2 + length + scanBytes));
            break;
        }
    }
    // A marker may not start inside the kept data's last byte.
    if (!out.empty() && out.back() == 0xFF)
        out.pop_back();
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

Bytes pngBombSmallHeader(size_t inflatedBytes)
{
    return pngFile(64, 64, 8, 2, zlibZeros(inflatedBytes));
}

Bytes pngBombHugeHeader(size_t inflatedBytes)
{
    // Type 0 with 8 bits is grey, one byte per pixel, so a row takes 65,536 bytes with its filter
    // byte. 64 MiB of zeros thus inflate to 1,024 valid rows of the 65,535 claimed.
    return pngFile(65535, 65535, 8, 0, zlibZeros(inflatedBytes));
}

Bytes gifWithCodeBeyondTable()
{
    Bytes out = gifStart(8, 8, 2);
    gifImageDescriptor(out, 8, 8);
    out.push_back(2);
    CodeWriter codes;
    codes.put(4, 3);  // clear
    // The first code after a clear adds no table entry, so 6 is still free when the next one
    // arrives. A 6 would be legal there, as the string about to be added.
    codes.put(1, 3);
    // The next free code is 6; 7 names a string that does not exist yet.
    codes.put(7, 3);
    // More valid codes and an end code follow, so the bad code is the fault rather than a stream
    // that runs out.
    for (int i = 0; i < 30; ++i)
        codes.put(2, 3);
    codes.put(5, 3);
    append(out, codes.blocks());
    out.push_back(';');
    return out;
}

Bytes gifWithOversizedCodeSize()
{
    Bytes out = gifStart(8, 8, 2);
    gifImageDescriptor(out, 8, 8);
    // GIF codes have at most 12 bits, but a minimum size of 13 makes the first ones 14 bits wide.
    out.push_back(13);
    CodeWriter codes;
    // The remainder keeps each value within the 13-bit colour range, below the clear code: i = 9
    // gives 8793 - 8192 = 601.
    for (int i = 0; i < 40; ++i)
        codes.put(uint32_t(i * 977 % 8192), 14);
    append(out, codes.blocks());
    out.push_back(';');
    return out;
}

Bytes tiffWithDirectoryPastTheEnd()
{
    Bytes out = makeTiff(24, 16, scanLike(24, 16, 1));
    // The file itself is whole, but its header now sends a reader 4096 bytes beyond the last one.
    setLe(out, 4, uint32_t(out.size() + 4096), 4);
    return out;
}

Bytes tiffWithSelfLoopAndNoSize()
{
    size_t ifd = 0, next = 0;
    // Tags 256 and 257, width and height, are left out. Every value fits its entry, and the strip
    // at offset 8 is the 64 bytes of pixel data.
    Bytes out = tiffFile(somePixelBytes(), {{259, 3, {1}}, {262, 3, {2}}, {273, 4, {8}}, {277, 3, {3}}, {279, 4, {64}}},
                         &ifd, &next);
    setLe(out, next, uint32_t(ifd), 4);
    return out;
}

Bytes tiffWithTwoDirectoryLoop()
{
    const int w = 24, h = 16;
    const Bytes data = tiffRgbPixels(w, h, scanLike(w, h, 2));
    size_t first = 0, firstNext = 0;
    Bytes out = tiffFile(data, tiffRgbEntries(w, h, 8), &first, &firstNext);
    // A second copy of the directory, behind the first, and each names the
    // other as the next.
    const Bytes directory(out.begin() + std::ptrdiff_t(first), out.end());
    // The copy's entries hold offsets from the start of the file, so they still lead to the first
    // directory's arrays and strips. Here the first directory is at 1182 and the copy at 1308.
    const size_t second = out.size();
    append(out, directory);
    setLe(out, firstNext, uint32_t(second), 4);
    // The next field lies equally far into both copies: 1304 - 1182 = 122, so the second one is at
    // 1430.
    setLe(out, second + (firstNext - first), uint32_t(first), 4);
    return out;
}

Bytes tiffWithHugeEntryCount()
{
    Bytes out = makeTiff(24, 16, scanLike(24, 16, 3));
    // makeTiff does not report where its directory went, so the offset is read back from the
    // header, low byte first.
    const size_t ifd = size_t(out[4]) | size_t(out[5]) << 8 | size_t(out[6]) << 16 | size_t(out[7]) << 24;
    // Ten entries are present. A reader trusting the count would want 786,420 bytes of them, far
    // past the end of the file.
    setLe(out, ifd, 0xFFFF, 2);
    return out;
}

Bytes tiffWithStripsPastTheEnd()
{
    const int w = 24, h = 16;
    const Bytes data = tiffRgbPixels(w, h, scanLike(w, h, 4));
    std::vector<TiffEntry> entries = tiffRgbEntries(w, h, 8);
    for (TiffEntry& e : entries) {
        if (e.tag == 273) {
            // Moves each strip by 1 MiB, so offset 8 becomes 1,048,584 in a file of under 2 KB.
            // The directory, sizes and byte counts stay correct, so the fault shows when the
            // pixels are read.
            for (uint32_t& offset : e.values)
                offset += 1 << 20;
        }
    }
    return tiffFile(data, entries);
}

} // namespace pagrin::test
