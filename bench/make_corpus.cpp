// Writes a corpus of pages that look like real scans - text lines, panel
// frames, halftone-like photographs, score staves - as JPEG files, for the
// export benchmark. Deterministic for a given seed. "heavy" (the default)
// mixes grainy scans of every kind with double pages; "light" is clean text
// pages of 1275 x 1650 (letter size at 150 dpi) of about 0.3 MB, where the
// work beyond decoding shows most.
//
//   pagrin-make-corpus DIR COUNT [SEED] [heavy|light]

#include "tests/support/Files.h"
#include "tests/support/PictureWriters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

namespace {

struct Rng {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(state >> 33);
    }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % uint32_t(hi - lo + 1)); }
};

struct Page {
    int width, height;
    std::vector<uint8_t> rgb;
    Page(int w, int h) : width(w), height(h), rgb(size_t(w) * h * 3, 255) {}
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
        p[0] = r;
        p[1] = g;
        p[2] = b;
    }
    void fill(int x0, int y0, int x1, int y1, uint8_t r, uint8_t g, uint8_t b)
    {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                set(x, y, r, g, b);
    }
};

// Paper is never quite white: a faint tint and grain, as a scanner sees it.
void paper(Page& page, Rng& rng)
{
    const int tint = rng.range(0, 10);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x) {
            const int grain = int(rng.next() % 7);
            page.set(x, y, uint8_t(250 - grain), uint8_t(249 - grain), uint8_t(245 - tint - grain));
        }
}

// Lines of word-like ink blobs.
void text(Page& page, Rng& rng, int x0, int y0, int x1, int y1, int lineHeight)
{
    for (int y = y0; y + lineHeight < y1; y += lineHeight + lineHeight / 2) {
        int x = x0;
        while (x < x1 - 20) {
            const int word = rng.range(12, 70);
            for (int cx = x; cx < std::min(x + word, x1); cx += rng.range(3, 6)) {
                const int glyphH = rng.range(lineHeight / 2, lineHeight);
                for (int gy = y + lineHeight - glyphH; gy < y + lineHeight; ++gy)
                    for (int gx = cx; gx < cx + 2; ++gx)
                        if (rng.next() % 5)
                            page.set(gx, gy, 25, 25, 30);
            }
            x += word + rng.range(6, 14);
        }
    }
}

// A photograph: smooth shapes under light and noise.
void photo(Page& page, Rng& rng, int x0, int y0, int x1, int y1)
{
    const double fx = rng.range(2, 9) / 1000.0, fy = rng.range(2, 9) / 1000.0;
    const int base = rng.range(60, 180);
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const double v = std::sin(x * fx) * std::cos(y * fy) * 60 + std::sin((x + y) * 0.02) * 20;
            const int n = int(rng.next() % 25) - 12;
            const int lum = std::clamp(int(base + v + n), 0, 255);
            page.set(x, y, uint8_t(lum), uint8_t(std::clamp(lum - 10 + n, 0, 255)),
                     uint8_t(std::clamp(lum - 25, 0, 255)));
        }
}

void frame(Page& page, int x0, int y0, int x1, int y1, int thick)
{
    page.fill(x0, y0, x1, y0 + thick, 10, 10, 10);
    page.fill(x0, y1 - thick, x1, y1, 10, 10, 10);
    page.fill(x0, y0, x0 + thick, y1, 10, 10, 10);
    page.fill(x1 - thick, y0, x1, y1, 10, 10, 10);
}

void staves(Page& page, int x0, int y0, int x1, int y1)
{
    for (int y = y0; y + 60 < y1; y += 110)
        for (int l = 0; l < 5; ++l)
            page.fill(x0, y + l * 12, x1, y + l * 12 + 2, 20, 20, 20);
}

// A clean printed text page: white paper, a faint tint, no grain.
Page makeLightPage(Rng& rng)
{
    Page page(1275, 1650);
    const int tint = rng.range(0, 3);
    for (int y = 0; y < page.height; ++y)
        for (int x = 0; x < page.width; ++x)
            page.set(x, y, 252, 252, uint8_t(250 - tint));
    // Printed glyphs: solid strokes, no scanner speckle.
    const int lineHeight = 14;
    for (int y = 130; y + lineHeight < page.height - 130; y += lineHeight * 3) {
        int x = 110;
        while (x < page.width - 130) {
            const int word = rng.range(12, 60);
            for (int cx = x; cx < std::min(x + word, page.width - 110); cx += rng.range(6, 10)) {
                const int glyphH = rng.range(lineHeight / 2, lineHeight);
                page.fill(cx, y + lineHeight - glyphH, cx + 2, y + lineHeight, 20, 20, 24);
            }
            x += word + rng.range(6, 14);
        }
    }
    return page;
}

Page makePage(int index, Rng& rng)
{
    const int kind = index % 4;
    if (kind == 3) {  // a landscape double page, cut in two by the export
        Page page(rng.range(2300, 2500), rng.range(1650, 1750));
        paper(page, rng);
        const int half = page.width / 2;
        for (int side = 0; side < 2; ++side) {
            const int ox = side * half;
            frame(page, ox + 60, 60, ox + half - 60, page.height / 2, 6);
            photo(page, rng, ox + 66, 66, ox + half - 66, page.height / 2 - 6);
            frame(page, ox + 60, page.height / 2 + 30, ox + half - 60, page.height - 60, 6);
            text(page, rng, ox + 90, page.height / 2 + 60, ox + half - 90, page.height - 90, 22);
        }
        return page;
    }
    Page page(rng.range(1200, 1300), rng.range(1700, 1800));
    paper(page, rng);
    if (kind == 0) {  // a document page
        text(page, rng, 120, 140, page.width - 120, page.height - 140, 24);
    } else if (kind == 1) {  // a score
        staves(page, 100, 150, page.width - 100, page.height - 120);
        text(page, rng, 100, 60, page.width / 2, 120, 30);
    } else {  // comic panels
        const int mid = page.height / 2;
        frame(page, 50, 50, page.width - 50, mid - 20, 7);
        photo(page, rng, 57, 57, page.width - 57, mid - 27);
        frame(page, 50, mid + 10, page.width / 2 - 10, page.height - 50, 7);
        text(page, rng, 80, mid + 50, page.width / 2 - 40, page.height - 80, 26);
        frame(page, page.width / 2 + 10, mid + 10, page.width - 50, page.height - 50, 7);
        photo(page, rng, page.width / 2 + 17, mid + 17, page.width - 57, page.height - 57);
    }
    return page;
}

// The tests' JPEG writer at quality 90: the corpus is written once, before
// anything is measured.
bool writeJpeg(const Page& page, const std::string& path, bool progressive, bool fullChroma)
{
    const size_t rowBytes = size_t(page.width) * 3;
    const pagrin::test::JpegSettings settings{.quality = 90, .progressive = progressive, .fullChroma = fullChroma};
    try {
        const std::vector<uint8_t> jpeg = pagrin::test::encodeJpeg(
            page.width, page.height, settings,
            [&](int y, uint8_t* rgb) { std::memcpy(rgb, &page.rgb[size_t(y) * rowBytes], rowBytes); });
        pagrin::test::writeBytes(path, jpeg);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool light = argc > 4 && std::string(argv[4]) == "light";
    if (argc < 3 || (argc > 4 && !light && std::string(argv[4]) != "heavy")) {
        std::fprintf(stderr, "usage: pagrin-make-corpus DIR COUNT [SEED] [heavy|light]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const int count = std::atoi(argv[2]);
    Rng rng{argc > 3 ? std::strtoull(argv[3], nullptr, 10) : 1};
    std::filesystem::create_directories(dir);
    for (int i = 0; i < count; ++i) {
        Page page = light ? makeLightPage(rng) : makePage(i, rng);
        char name[64];
        std::snprintf(name, sizeof name, "/page-%04d.jpg", i + 1);
        // Some scanners write progressive or 4:4:4 files.
        if (!writeJpeg(page, dir + name, !light && i % 7 == 6, !light && i % 5 == 4)) {
            std::fprintf(stderr, "cannot write %s%s\n", dir.c_str(), name);
            return 1;
        }
    }
    return 0;
}
