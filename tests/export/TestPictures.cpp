/*
 * Makes the pictures that tests feed to the export and decodes the pages that come out of it. A
 * PixelFunction becomes a row filler, an encoder turns that into bytes in memory, and the file
 * writers store those same bytes. Decoding goes through libjpeg, whose fatal errors jump back into
 * decodePage and end there as an empty result.
 */
#include "TestPictures.h"

#include <csetjmp>

#include <jpeglib.h>

namespace pagrin::test {

namespace {

struct ErrorExit {
    // Must stay the first member: onJpegError casts libjpeg's pointer to it back to the whole
    // ErrorExit.
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void onJpegError(j_common_ptr info)
{
    // libjpeg expects error_exit not to return, and its default handler ends the process.
    longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}

// The pixel function's rows, as the picture writers take them.
RowFiller rgbRows(int width, const PixelFunction& pixel)
{
    // Holds `pixel` by reference, so the filler must not outlive the caller's function.
    return [width, &pixel](int y, uint8_t* rgb) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            rgb[3 * x] = c.r;
            rgb[3 * x + 1] = c.g;
            rgb[3 * x + 2] = c.b;
        }
    };
}

} // namespace

std::vector<uint8_t> bmpBytes(int width, int height, const PixelFunction& pixel)
{
    return encodeBmp(width, height, rgbRows(width, pixel));
}

std::vector<uint8_t> jpegBytes(int width, int height, const PixelFunction& pixel)
{
    return encodeJpeg(width, height, {.quality = 90}, rgbRows(width, pixel));
}

void writeBmp(const std::string& path, int width, int height, const PixelFunction& pixel)
{
    writeBytes(path, bmpBytes(width, height, pixel));
}

void writeJpeg(const std::string& path, int width, int height, const PixelFunction& pixel)
{
    writeBytes(path, jpegBytes(width, height, pixel));
}

void writeGarbage(const std::string& path, size_t bytes)
{
    std::vector<uint8_t> out(bytes);
    // A fixed start gives the same bytes on every run.
    uint32_t state = 12345;
    for (uint8_t& b : out) {
        state = state * 1103515245u + 12345u;
        b = static_cast<uint8_t>(state >> 16);
    }
    writeBytes(path, out);
}

PixelFunction scanLike(int width, int height, int seed)
{
    return [=](int x, int y) {
        const int margin = 12 + seed % 7;
        if (x < margin || y < margin || x >= width - margin || y >= height - margin)
            return Rgb{250, 250, 248};
        if (x == margin || y == margin || x == width - margin - 1 || y == height - margin - 1)
            return Rgb{10, 10, 10};
        // Rows fall into bands of 18; six bands in nine carry strokes, in their upper 9 rows. With
        // seed 0, rows 108 to 161 stay free of them.
        const int line = (y / 18 + seed) % 9;
        if (line < 6 && (y % 18) < 9 && ((x * 7 + y * 3 + seed * 11) % 23) < 12)
            return Rgb{30, 30, 35};
        // Strokes were tested earlier, so they show over the band. Its red wraps at 256: seed 14
        // gives 260, stored as 4.
        if (y > height * 2 / 3 && y < height * 2 / 3 + 40)
            return Rgb{uint8_t(120 + seed * 10), 130, 150};
        return Rgb{255, 255, 255};
    };
}

std::vector<uint8_t> decodePage(const std::vector<uint8_t>& tables, const std::vector<uint8_t>& page,
                                int& width, int& height)
{
    jpeg_decompress_struct info{};
    ErrorExit error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = onJpegError;
    std::vector<uint8_t> pixels;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return {};
    }
    jpeg_create_decompress(&info);
    // The tables-only stream first, as a player reads the part's JPEGTables.
    jpeg_mem_src(&info, tables.data(), static_cast<unsigned long>(tables.size()));
    // FALSE accepts a stream without an image; its tables stay in `info` for the page that
    // follows.
    jpeg_read_header(&info, FALSE);
    jpeg_mem_src(&info, page.data(), static_cast<unsigned long>(page.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    pixels.resize(size_t(width) * height * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW rows[1] = {pixels.data() + size_t(info.output_scanline) * width * 3};
        jpeg_read_scanlines(&info, rows, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return pixels;
}

} // namespace pagrin::test
