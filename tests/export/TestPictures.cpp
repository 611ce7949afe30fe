#include "TestPictures.h"

#include <cstdio>
#include <csetjmp>
#include <fstream>
#include <stdexcept>

#include <jpeglib.h>

namespace pagrin::test {

namespace {

void putLe(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

struct ErrorExit {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

void onJpegError(j_common_ptr info)
{
    longjmp(reinterpret_cast<ErrorExit*>(info->err)->jump, 1);
}

} // namespace

std::vector<uint8_t> bmpBytes(int width, int height, const PixelFunction& pixel)
{
    const uint32_t stride = (3u * width + 3u) & ~3u;
    std::vector<uint8_t> out;
    out.push_back('B');
    out.push_back('M');
    putLe(out, 54 + stride * height, 4);
    putLe(out, 0, 4);
    putLe(out, 54, 4);
    putLe(out, 40, 4);
    putLe(out, width, 4);
    putLe(out, height, 4);
    putLe(out, 1, 2);
    putLe(out, 24, 2);
    putLe(out, 0, 4);
    putLe(out, stride * height, 4);
    putLe(out, 2835, 4);
    putLe(out, 2835, 4);
    putLe(out, 0, 4);
    putLe(out, 0, 4);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            out.push_back(c.b);
            out.push_back(c.g);
            out.push_back(c.r);
        }
        for (uint32_t pad = 3u * width; pad < stride; ++pad)
            out.push_back(0);
    }
    return out;
}

std::vector<uint8_t> jpegBytes(int width, int height, const PixelFunction& pixel)
{
    jpeg_compress_struct info{};
    ErrorExit error{};
    info.err = jpeg_std_error(&error.mgr);
    error.mgr.error_exit = onJpegError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row(3 * size_t(width));
    if (setjmp(error.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        throw std::runtime_error("libjpeg failed to write a test picture");
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        const int y = static_cast<int>(info.next_scanline);
        for (int x = 0; x < width; ++x) {
            const Rgb c = pixel(x, y);
            row[3 * x] = c.r;
            row[3 * x + 1] = c.g;
            row[3 * x + 2] = c.b;
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path);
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
        const int line = (y / 18 + seed) % 9;
        if (line < 6 && (y % 18) < 9 && ((x * 7 + y * 3 + seed * 11) % 23) < 12)
            return Rgb{30, 30, 35};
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
