// The floor of the export's speed: what libjpeg-turbo alone does with the same
// pages - read the file with one read into a buffer kept from file to file,
// decode the source, cut a double page, scale with nearest neighbour, encode
// the page at quality 75 without tables. Nothing is written to disk. Built
// with the export's own optimisation.
//
//   pagrin-floor [--jobs N] FILE...
// Prints: pages, seconds, pages per second.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr int maxWidth = 355;

// mgr has to stay the first member: libjpeg keeps a pointer to it alone, and onError casts that
// pointer back to the whole struct to reach jump.
struct ErrorJump {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};

// libjpeg does not allow error_exit to return. The jump lands in the setjmp of decode or encode,
// which destroys its codec object and returns false.
void onError(j_common_ptr info)
{
    longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

bool readFile(const std::string& path, std::vector<uint8_t>& out)
{
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec || size == 0)
        return false;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return false;
    // Shrinking keeps the capacity, so a buffer that has held the largest file is not allocated
    // again.
    out.resize(size_t(size));
    const bool ok = std::fread(out.data(), 1, out.size(), file) == out.size();
    std::fclose(file);
    return ok;
}

bool decode(const std::vector<uint8_t>& file, std::vector<uint8_t>& rgb, int& w, int& h)
{
    jpeg_decompress_struct info;
    ErrorJump err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onError;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    // The library reads these bytes in place, so the file buffer must stay unchanged until
    // decoding ends.
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    // Must stand between the two calls: jpeg_read_header sets a default colour space and
    // jpeg_start_decompress acts on it. Grey sources then also come out with the three bytes per
    // pixel that rgb is sized for.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    w = int(info.output_width);
    h = int(info.output_height);
    rgb.resize(size_t(w) * h * 3);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + size_t(info.output_scanline) * w * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

bool encode(const std::vector<uint8_t>& rgb, int w, int h, std::vector<uint8_t>& out)
{
    jpeg_compress_struct info;
    ErrorJump err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = onError;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        std::free(buffer);
        return false;
    }
    jpeg_create_compress(&info);
    // The library allocates the output with malloc and settles buffer and size in
    // jpeg_finish_compress. Destroying the compressor does not release it, hence the separate
    // free.
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // Needs in_color_space to be set already. It also loads the tables for quality 75, so
    // suppressing them comes afterwards; the FALSE given to jpeg_start_compress keeps them
    // suppressed, where TRUE would write them all.
    jpeg_set_defaults(&info);
    jpeg_suppress_tables(&info, TRUE);
    jpeg_start_compress(&info, FALSE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(rgb.data() + size_t(info.next_scanline) * w * 3);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    out.assign(buffer, buffer + size);
    std::free(buffer);
    return true;
}

// Nearest neighbour from the columns [x0, x0 + pw) of the source.
void scaleNearest(const std::vector<uint8_t>& src, int w, int h, int x0, int pw, int W, int H,
                  std::vector<uint8_t>& dst)
{
    dst.resize(size_t(W) * H * 3);
    for (int y = 0; y < H; ++y) {
        // Rounding down keeps the row below h: with h = 1700 and H = 502, the last row, 501, reads
        // source row 1696.
        const uint8_t* srow = src.data() + size_t(int64_t(y) * h / H) * w * 3;
        uint8_t* drow = dst.data() + size_t(y) * W * 3;
        for (int x = 0; x < W; ++x)
            std::memcpy(drow + 3 * x, srow + 3 * size_t(x0 + int64_t(x) * pw / W), 3);
    }
}

int processFile(const std::string& path, std::vector<uint8_t>& file, std::vector<uint8_t>& rgb,
                std::vector<uint8_t>& page, std::vector<uint8_t>& jpeg)
{
    int w = 0, h = 0;
    if (!readFile(path, file) || !decode(file, rgb, w, h))
        return 0;
    // The limit is 355 + 177 = 532, so a landscape picture is cut from a width of 533. At 2400 x
    // 1700, half = 1200, W = 355 and H = 355 * 1700 / 1200 = 502.
    const bool cut = w > h && w > maxWidth + maxWidth / 2;
    const int half = w / 2;
    const int pageWidth = cut ? half : w;
    const int W = std::min(pageWidth, maxWidth);
    const int H = int(int64_t(W) * h / pageWidth);
    int pages = 0;
    for (int side = 0; side < (cut ? 2 : 1); ++side) {
        // The right page leaves out the column at half: for w = 2400 it takes columns 1201 to
        // 2399, so pw = 1199, scaled to the same W x H as the left page.
        const int x0 = side == 0 ? 0 : half + 1;
        const int pw = side == 0 ? pageWidth : w - half - 1;
        scaleNearest(rgb, w, h, x0, pw, W, H, page);
        if (encode(page, W, H, jpeg))
            ++pages;
    }
    return pages;
}

} // namespace

int main(int argc, char** argv)
{
    int jobs = 1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--jobs") == 0 && i + 1 < argc)
            jobs = std::max(1, std::atoi(argv[++i]));
        else
            files.push_back(argv[i]);
    }
    if (files.empty()) {
        std::fprintf(stderr, "usage: pagrin-floor [--jobs N] FILE...\n");
        return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    std::atomic<size_t> next{0};
    std::atomic<int> pages{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back([&] {
            std::vector<uint8_t> file, rgb, page, jpeg;
            // fetch_add gives each index to one thread only, so no file is done twice and a quick
            // thread simply takes more. The buffers above belong to the thread and need no lock.
            for (size_t i; (i = next.fetch_add(1)) < files.size();)
                pages += processFile(files[i], file, rgb, page, jpeg);
        });
    for (std::thread& t : threads)
        t.join();
    // Taken after the joins, so it covers starting the threads and reading the files as well.
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("pages %d seconds %.3f pages_per_second %.1f\n", pages.load(), seconds,
                pages.load() / seconds);
    return 0;
}
