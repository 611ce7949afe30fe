/*
 * Encodes pictures in memory for tests, pulling the pixels a row at a time from the caller's
 * RowFiller. The JPEG path hands those rows to libjpeg and copies the stream it produced into a
 * vector; a libjpeg error jumps out of the library and becomes a C++ exception. The BMP path
 * builds its header from little-endian fields and then appends the pixel rows, last row first.
 */
#include "PictureWriters.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <jpeglib.h>

namespace pagrin::test {

namespace {

// libjpeg ends every error through error_exit: back to encodeJpeg's setjmp.
struct ErrorJump {
    // Must stay the first member: onJpegError casts the address of this manager back to the
    // ErrorJump around it.
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void onJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    // Low byte first, as BMP stores its numbers: 54 over four bytes gives 36 00 00 00.
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

int channelsOf(JpegColour colour)
{
    switch (colour) {
    case JpegColour::Rgb:
        return 3;
    case JpegColour::Grey:
        return 1;
    case JpegColour::Cmyk:
        return 4;
    }
    return 3;
}

std::vector<uint8_t> encodeJpeg(int width, int height, const JpegSettings& settings, const RowFiller& fill)
{
    // Everything the error path touches is made before setjmp: the jump
    // leaves no C++ object half made.
    jpeg_compress_struct info{};
    ErrorJump error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = onJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    const int channels = channelsOf(settings.colour);
    std::vector<uint8_t> row(size_t(channels) * size_t(width > 0 ? width : 0));
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::runtime_error("libjpeg failed to write a test picture");
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = channels;
    info.in_color_space = settings.colour == JpegColour::Rgb    ? JCS_RGB
                          : settings.colour == JpegColour::Grey ? JCS_GRAYSCALE
                                                                : JCS_CMYK;
    // Picks its defaults from in_color_space, so that is set first; the calls below then change
    // those defaults and must come before jpeg_start_compress.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, settings.quality, TRUE);
    // Component 0 is luma, sampled 2x2 against 1x1 chroma by default for RGB input; 1x1 here makes
    // them equal.
    if (settings.fullChroma)
        info.comp_info[0].h_samp_factor = info.comp_info[0].v_samp_factor = 1;
    if (settings.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        fill(int(info.next_scanline), row.data());
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // The memory destination sets buffer and size when the stream is finished, so the copy into
    // out has to wait for this call.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

std::vector<uint8_t> bmpHeader(int32_t width, int32_t height, uint32_t fileSize, uint32_t pixelBytes)
{
    std::vector<uint8_t> out = {'B', 'M'};
    putLe(out, fileSize, 4);
    putLe(out, 0, 4);   // reserved
    putLe(out, 54, 4);  // where the pixels start
    putLe(out, 40, 4);  // BITMAPINFOHEADER
    putLe(out, uint32_t(width), 4);
    putLe(out, uint32_t(height), 4);  // positive: bottom-up
    putLe(out, 1, 2);                 // planes
    putLe(out, 24, 2);                // bits a pixel
    putLe(out, 0, 4);                 // no compression
    putLe(out, pixelBytes, 4);
    putLe(out, 2835, 4);  // 72 dpi, both ways
    putLe(out, 2835, 4);
    putLe(out, 0, 4);  // no palette
    putLe(out, 0, 4);
    return out;
}

std::vector<uint8_t> encodeBmp(int width, int height, const RowFiller& fill)
{
    // Rounds up to a multiple of four: 3 pixels take 9 bytes and a stride of 12, 4 pixels take 12
    // and need no padding.
    const uint32_t stride = (3u * uint32_t(width) + 3u) & ~3u;
    const uint32_t pixelBytes = stride * uint32_t(height);
    std::vector<uint8_t> out = bmpHeader(width, height, 54 + pixelBytes, pixelBytes);
    out.reserve(out.size() + pixelBytes);
    std::vector<uint8_t> rgb(3 * size_t(width));
    for (int y = height - 1; y >= 0; --y) {
        fill(y, rgb.data());
        for (int x = 0; x < width; ++x) {
            // BMP stores blue, green, red.
            out.push_back(rgb[3 * size_t(x) + 2]);
            out.push_back(rgb[3 * size_t(x) + 1]);
            out.push_back(rgb[3 * size_t(x)]);
        }
        for (uint32_t pad = 3u * uint32_t(width); pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

} // namespace pagrin::test
