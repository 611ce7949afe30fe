// The fast resampler against a plain, direct reading of its formula in double
// precision, on pictures like the pages it meets: text, lines, gradients and
// photographs.

#include "image/Resample.h"
#include "tests/image/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pagrin {
namespace {

using namespace pagrin::testing;

double bspline(double t)
{
    t = std::fabs(t);
    if (t < 1.0)
        return (4.0 - 6.0 * t * t + 3.0 * t * t * t) / 6.0;
    if (t < 2.0)
        return (2.0 - t) * (2.0 - t) * (2.0 - t) / 6.0;
    return 0.0;
}

// Target pixel (x, y) from source position (x * w / W - 0.5, y * h / H - 0.5):
// the 4 x 4 neighbours, coordinates clamped, weighted with the cubic
// B-spline, each channel's sum truncated. The sums before truncation go to
// *sums when asked for.
PageImage referenceResample(const PageImage& src, int W, int H, std::vector<double>* sums = nullptr)
{
    PageImage out;
    out.reset(W, H);
    if (sums)
        sums->assign(size_t(W) * H * 3, 0.0);
    const int w = src.width, h = src.height;
    for (int y = 0; y < H; ++y) {
        const double sy = double(y) * h / H - 0.5;
        const int iy = int(std::floor(sy));
        for (int x = 0; x < W; ++x) {
            const double sx = double(x) * w / W - 0.5;
            const int ix = int(std::floor(sx));
            double sum[3] = {0, 0, 0};
            for (int m = -1; m <= 2; ++m) {
                const int py = std::clamp(iy + m, 0, h - 1);
                const double wy = bspline(sy - (iy + m));
                for (int n = -1; n <= 2; ++n) {
                    const int px = std::clamp(ix + n, 0, w - 1);
                    const double wgt = wy * bspline(sx - (ix + n));
                    const uint8_t* p = src.row(py) + 3 * px;
                    for (int c = 0; c < 3; ++c)
                        sum[c] += wgt * p[c];
                }
            }
            uint8_t* q = out.row(y) + 3 * x;
            for (int c = 0; c < 3; ++c) {
                q[c] = uint8_t(int(sum[c]));
                if (sums)
                    (*sums)[(size_t(y) * W + x) * 3 + c] = sum[c];
            }
        }
    }
    return out;
}

struct Lcg {
    uint32_t s;
    int next(int n)
    {
        s = s * 1664525u + 1013904223u;
        return int((s >> 8) % uint32_t(n));
    }
};

// A page-like picture: a band of text (thin dark strokes on white), a band
// of thin lines at many angles, a band of gradients and a band of a
// photograph (soft shapes, sharp edges, grain).
PageImage pagePicture(int w, int h, uint32_t seed)
{
    PageImage p = uniformPicture(w, h, {255, 255, 255});
    Lcg rng{seed};
    const int band = std::max(1, h / 4);
    // Text: rows of letters made of 1-2 pixel strokes.
    for (int line = 2; line + 12 < band; line += 16) {
        for (int x = 2; x + 8 < w; x += 9) {
            const int ink = rng.next(60);
            const int strokes = 1 + rng.next(4);
            for (int s = 0; s < strokes; ++s) {
                const int thick = 1 + rng.next(2);
                if (rng.next(2)) {
                    const int sx = x + rng.next(7);
                    for (int yy = line; yy < line + 11; ++yy)
                        for (int t = 0; t < thick && sx + t < w; ++t)
                            setPixel(p, sx + t, yy, {ink, ink, ink});
                } else {
                    const int sy = line + rng.next(10);
                    for (int xx = x; xx < x + 7; ++xx)
                        for (int t = 0; t < thick && sy + t < h; ++t)
                            setPixel(p, xx, sy + t, {ink, ink, ink});
                }
            }
        }
    }
    // Lines.
    for (int k = 0; k < 24; ++k) {
        const double angle = k * 3.14159 / 24;
        const int cx = w / 2, cy = band + band / 2;
        const Rgb c{rng.next(256), rng.next(256), rng.next(256)};
        for (int r = -band / 2; r < band / 2; ++r) {
            const int x = cx + int(std::lround(r * std::cos(angle) * 2)), y = cy + int(std::lround(r * std::sin(angle)));
            if (x >= 0 && x < w && y >= band && y < 2 * band)
                setPixel(p, x, y, c);
        }
    }
    // Gradients: horizontal, vertical and radial.
    for (int y = 2 * band; y < std::min(h, 3 * band); ++y) {
        for (int x = 0; x < w; ++x) {
            const double dx = x - w / 2.0, dy = y - 2.5 * band;
            setPixel(p, x, y,
                     {x * 255 / std::max(1, w - 1), (y - 2 * band) * 255 / std::max(1, band - 1),
                      int(255 - std::min(255.0, std::sqrt(dx * dx + dy * dy)))});
        }
    }
    // Photograph.
    for (int y = 3 * band; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            double v = 128 + 60 * std::sin(x / 23.0) * std::cos(y / 17.0) + 30 * std::sin((x + y) / 9.0);
            if ((x - w / 3) * (x - w / 3) + (y - 3 * band - band / 2) * (y - 3 * band - band / 2) < band * band / 9)
                v = 230;
            const int grain = rng.next(17) - 8;
            const int r = std::clamp(int(v) + grain, 0, 255);
            setPixel(p, x, y, {r, std::clamp(r - 40, 0, 255), std::clamp(255 - r + grain, 0, 255)});
        }
    }
    return p;
}

PixelView viewOf(const PageImage& p)
{
    return columnsOf(p, 0, p.width);
}

struct Size {
    int w, h, W, H;
};

const Size sizes[] = {
    {800, 1200, 355, 532},  // a portrait page
    {800, 1200, 354, 531},
    {1000, 700, 355, 248},
    {355, 500, 355, 500},   // a page exactly the limit wide
    {354, 500, 355, 500},   // the right page of an even cut at the limit
    {2480, 3508, 355, 502}, // an A4 scan at 300 dpi
    {17, 9, 5, 3},
    {40, 60, 39, 59},
};

TEST(Resample, MatchesTheDirectFormulaWithinOneLevel)
{
    BSplineResampler resampler;
    for (const Size& s : sizes) {
        const PageImage src = pagePicture(s.w, s.h, uint32_t(s.w * 31 + s.h));
        PageImage fast;
        ASSERT_TRUE(resampler.resample(viewOf(src), s.W, s.H, fast));
        ASSERT_EQ(fast.width, s.W);
        ASSERT_EQ(fast.height, s.H);
        std::vector<double> sums;
        const PageImage ref = referenceResample(src, s.W, s.H, &sums);
        int worst = 0;
        size_t unexplained = 0;
        const size_t n = size_t(s.W) * s.H * 3;
        for (size_t i = 0; i < n; ++i) {
            const int d = std::abs(int(fast.pixels[i]) - int(ref.pixels[i]));
            worst = std::max(worst, d);
            // A level apart only where the exact sum lies within the fixed
            // point's error (or the double's, for a sum a hair under a whole
            // number, as white comes out of the plain formula) of the whole
            // number between the two.
            const double boundary = std::max(fast.pixels[i], ref.pixels[i]);
            if (d == 1 && std::fabs(sums[i] - boundary) > 0.1)
                ++unexplained;
        }
        EXPECT_LE(worst, 1) << s.w << "x" << s.h << " -> " << s.W << "x" << s.H;
        EXPECT_EQ(unexplained, 0u) << s.w << "x" << s.h << " -> " << s.W << "x" << s.H;
    }
}

TEST(Resample, UniformPictureStaysExactlyUniform)
{
    BSplineResampler resampler;
    for (const Rgb c : {Rgb{255, 255, 255}, Rgb{0, 0, 0}, Rgb{128, 128, 128}, Rgb{1, 254, 77}, Rgb{255, 0, 255}}) {
        for (const Size& s : sizes) {
            const PageImage src = uniformPicture(s.w, s.h, c);
            PageImage out;
            ASSERT_TRUE(resampler.resample(viewOf(src), s.W, s.H, out));
            const PageImage want = uniformPicture(s.W, s.H, c);
            ASSERT_EQ(std::vector<uint8_t>(out.pixels.begin(), out.pixels.begin() + std::ptrdiff_t(out.stride * out.height)),
                      std::vector<uint8_t>(want.pixels.begin(), want.pixels.begin() + std::ptrdiff_t(want.stride * want.height)))
                << c.r << "," << c.g << "," << c.b << " " << s.w << "x" << s.h;
        }
    }
}

TEST(Resample, ThinAndTinyPictures)
{
    BSplineResampler resampler;
    const Size tiny[] = {{1, 50, 1, 20}, {50, 1, 20, 1}, {1, 1, 1, 1}, {3, 3, 1, 1}, {2, 2, 7, 5}, {1, 1, 4, 4}};
    for (const Size& s : tiny) {
        const PageImage src = pagePicture(s.w, s.h, 7);
        PageImage out;
        ASSERT_TRUE(resampler.resample(viewOf(src), s.W, s.H, out));
        const PageImage ref = referenceResample(src, s.W, s.H);
        for (size_t i = 0; i < size_t(s.W) * s.H * 3; ++i)
            EXPECT_LE(std::abs(int(out.pixels[i]) - int(ref.pixels[i])), 1) << s.w << "x" << s.h << " at " << i;
    }
}

// Noise with many pixels at the extremes: the sums reach both ends of
// their fixed-point range.
PageImage noisePicture(int w, int h, uint32_t seed)
{
    PageImage p;
    p.reset(w, h);
    Lcg rng{seed};
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < 3 * w; ++x) {
            const int kind = rng.next(4);
            p.row(y)[x] = uint8_t(kind == 0 ? 0 : kind == 1 ? 255 : rng.next(256));
        }
    }
    return p;
}

// The AVX2 passes give the portable passes' bytes exactly, for every size
// (clamped edges, widening, narrowing, widths that leave loop tails) and for
// views that start at any column.
TEST(Resample, VectorisedPassesGiveThePortableBytes)
{
    BSplineResampler fast;
    BSplineResampler portable(BSplineResampler::Instructions::Portable);
    ASSERT_FALSE(portable.vectorised());
    if (!fast.vectorised())
        GTEST_SKIP() << "this processor has no AVX2";
    std::vector<Size> cases(std::begin(sizes), std::end(sizes));
    const Size more[] = {{1, 50, 1, 20}, {50, 1, 20, 1},   {1, 1, 1, 1},     {3, 3, 1, 1},
                         {2, 2, 7, 5},   {1, 1, 4, 4},     {2, 9, 355, 13},  {5, 1, 355, 1},
                         {16, 4, 3, 2},  {17, 5, 2, 2},    {1275, 1650, 355, 459}, {637, 1650, 355, 919},
                         {6, 6, 355, 6}, {400, 3, 355, 3}, {7, 7, 8, 8}};
    cases.insert(cases.end(), std::begin(more), std::end(more));
    for (const Size& s : cases) {
        for (const int left : {0, 1, 2}) {
            const PageImage src = left % 2 ? noisePicture(s.w + left, s.h, uint32_t(s.w + s.h))
                                           : pagePicture(s.w + left, s.h, uint32_t(s.w * 7 + s.h));
            PageImage a, b;
            ASSERT_TRUE(fast.resample(columnsOf(src, left, s.w), s.W, s.H, a));
            ASSERT_TRUE(portable.resample(columnsOf(src, left, s.w), s.W, s.H, b));
            EXPECT_EQ(a.pixels, b.pixels) << s.w << "x" << s.h << " from column " << left << " -> " << s.W << "x"
                                          << s.H;
        }
    }
}

// A view of some columns resamples as the same columns copied out first.
TEST(Resample, ColumnViewIsACropWithoutCopy)
{
    const PageImage src = pagePicture(1001, 700, 3);
    PageImage cropped;
    ASSERT_TRUE(copyPixels(columnsOf(src, 501, 500), cropped));
    EXPECT_EQ(pixelAt(cropped, 0, 0).r, pixelAt(src, 501, 0).r);
    EXPECT_EQ(pixelAt(cropped, 499, 699).b, pixelAt(src, 1000, 699).b);
    BSplineResampler resampler;
    PageImage viaView, viaCopy;
    ASSERT_TRUE(resampler.resample(columnsOf(src, 501, 500), 355, 497, viaView));
    ASSERT_TRUE(resampler.resample(viewOf(cropped), 355, 497, viaCopy));
    EXPECT_EQ(viaView.pixels, viaCopy.pixels);
}

TEST(Resample, RefusesUnusableSizes)
{
    BSplineResampler resampler;
    const PageImage src = uniformPicture(10, 10, {1, 2, 3});
    PageImage out;
    EXPECT_FALSE(resampler.resample(viewOf(src), 0, 5, out));
    EXPECT_FALSE(resampler.resample(viewOf(src), 5, -1, out));
    EXPECT_FALSE(resampler.resample(PixelView{}, 5, 5, out));
}

} // namespace
} // namespace pagrin
