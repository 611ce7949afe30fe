// A book at another JPEG quality than 75: every part carries the tables of
// that quality, and every page of every part decodes with them.

#include "image/PageJpeg.h"
#include "ExportTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pagrin::test {
namespace {

constexpr uint16_t tagJpegTables = 8;

// The mean difference per byte between a decoded page and the source's
// solid colour.
double meanDistance(const std::vector<uint8_t>& rgb, Rgb colour)
{
    double sum = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        sum += std::abs(rgb[i] - colour.r) + std::abs(rgb[i + 1] - colour.g) + std::abs(rgb[i + 2] - colour.b);
    return sum / double(rgb.size());
}

TEST(JpegQualityExport, EveryPartCarriesTheTablesOfTheQualityAndEveryPageDecodesWithThem)
{
    TempFolder dir;
    // Flat colours, so that a decoding with the wrong tables shows plainly.
    const Rgb colours[] = {{200, 40, 40}, {40, 160, 60}, {30, 30, 200}, {230, 200, 40}};
    ClipList clips;
    std::vector<std::string> paths;
    for (size_t i = 0; i < std::size(colours); ++i) {
        const std::string path = dir.file("p" + std::to_string(i) + ".bmp");
        const Rgb colour = colours[i];
        writeBmp(path, 800, 1100, [colour](int x, int y) {
            // A little texture for the quantiser to work on.
            const int d = (x / 4 + y / 4) % 2 ? 8 : 0;
            return Rgb{uint8_t(colour.r - d), uint8_t(colour.g - d), uint8_t(colour.b - d)};
        });
        paths.push_back(path);
    }
    addClips(clips, paths);

    for (const int32_t quality : {30, 95}) {
        SCOPED_TRACE(quality);
        ExportOptions options;
        options.jpegQuality = quality;
        options.maxPartSize = 1;  // a part per picture
        const std::string name = "q" + std::to_string(quality);
        ExportRun run;
        runExport(run, clips, dir.file(name + ".swf"), options, 2);
        ASSERT_TRUE(run.result.ok()) << ::testing::PrintToString(run.result);
        ASSERT_EQ(run.result.partCount, 4);
        for (int part = 1; part <= 4; ++part) {
            SCOPED_TRACE(part);
            const SwfFile movie = readMovie(dir.file(name + "_files/" + std::to_string(part) + ".swf"));
            const SwfFileTag* tables = movie.findTag(tagJpegTables);
            ASSERT_NE(tables, nullptr);
            EXPECT_EQ(tables->body, jpegTablesStream(quality));
            EXPECT_NE(tables->body, jpegTablesStream());
            const auto pages = pageStreams(movie);
            ASSERT_EQ(pages.size(), 1u);
            int w = 0, h = 0;
            const std::vector<uint8_t> rgb = decodePage(tables->body, pages[0], w, h);
            ASSERT_FALSE(rgb.empty());
            EXPECT_EQ(w, 355);
            EXPECT_LT(meanDistance(rgb, colours[part - 1]), 8.0);
            // The tables of 75 do not fit these pages.
            const std::vector<uint8_t> wrong = decodePage(jpegTablesStream(), pages[0], w, h);
            EXPECT_GT(meanDistance(wrong, colours[part - 1]), 10.0);
        }
    }
}

}  // namespace
}  // namespace pagrin::test
