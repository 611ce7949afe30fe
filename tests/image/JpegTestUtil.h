#pragma once
// Decoding of JPEG streams in the tests, as a player decodes a page: the
// part's JPEGTables stream first, then the page's abbreviated stream.

#include "image/PageImage.h"

#include <csetjmp>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace pagrin::testing {

struct DecodeError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

inline void decodeErrorExit(j_common_ptr cinfo)
{
    std::longjmp(reinterpret_cast<DecodeError*>(cinfo->err)->jump, 1);
}

inline bool decodeRgbInto(jpeg_decompress_struct* cinfo, DecodeError* err, const uint8_t* data, size_t size,
                          uint8_t* pixels, size_t capacity, int* w, int* h)
{
    cinfo->err = jpeg_std_error(&err->pub);
    err->pub.error_exit = decodeErrorExit;
    if (setjmp(err->jump)) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    jpeg_create_decompress(cinfo);
    jpeg_mem_src(cinfo, data, (unsigned long)size);
    jpeg_read_header(cinfo, TRUE);
    cinfo->out_color_space = JCS_RGB;
    jpeg_start_decompress(cinfo);
    *w = int(cinfo->output_width);
    *h = int(cinfo->output_height);
    if (size_t(*w) * size_t(*h) * 3 > capacity) {
        jpeg_destroy_decompress(cinfo);
        return false;
    }
    while (cinfo->output_scanline < cinfo->output_height) {
        JSAMPROW row = pixels + size_t(cinfo->output_scanline) * size_t(*w) * 3;
        jpeg_read_scanlines(cinfo, &row, 1);
    }
    jpeg_finish_decompress(cinfo);
    jpeg_destroy_decompress(cinfo);
    return true;
}

inline bool decodeRgb(const std::vector<uint8_t>& stream, PageImage& out)
{
    std::vector<uint8_t> pixels(4 << 20);
    jpeg_decompress_struct cinfo;
    DecodeError err;
    int w = 0, h = 0;
    if (!decodeRgbInto(&cinfo, &err, stream.data(), stream.size(), pixels.data(), pixels.size(), &w, &h))
        return false;
    out.pixels.clear();
    out.reset(w, h);
    std::memcpy(out.pixels.data(), pixels.data(), size_t(w) * size_t(h) * 3);
    return true;
}

// The tables stream without its EOI, then the page stream without its SOI:
// one complete stream, as a player joins JPEGTables and DefineBits.
inline bool decodeWithTables(const std::vector<uint8_t>& tables, const uint8_t* bits, size_t size, PageImage& out)
{
    if (tables.size() < 4 || size < 4)
        return false;
    std::vector<uint8_t> stream(tables.begin(), tables.end() - 2);
    stream.insert(stream.end(), bits + 2, bits + size);
    return decodeRgb(stream, out);
}

} // namespace pagrin::testing
