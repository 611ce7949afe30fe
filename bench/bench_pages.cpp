// The three costs of one page, measured apart: decoding a typical scan,
// resampling it to the page width, encoding the page.

#include "image/PageJpeg.h"
#include "image/PagePreparer.h"
#include "image/PictureDecoder.h"
#include "image/Resample.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace pagrin;

// A scan-like page from pagrin-make-corpus, found beside this program's
// build or made on first use.
const std::vector<uint8_t>& samplePage(int index)
{
    // Filled on the first call and kept for the whole run, so the benchmarks share the same bytes
    // and read no file in their timed loops.
    static std::vector<std::vector<uint8_t>> pages;
    if (pages.empty()) {
        const std::string dir = (std::filesystem::temp_directory_path() / "pagrin-bench-pages").string();
        // The corpus tool writes its pages in number order, so the fourth file stands for a
        // finished run.
        if (!std::filesystem::exists(dir + "/page-0004.jpg")) {
            // Four pages with seed 3: the tool picks the kind of page by index modulo 4, so four
            // pages give one of each.
            const std::string command = "\"" PAGRIN_MAKE_CORPUS "\" \"" + dir + "\" 4 3";
            if (std::system(command.c_str()) != 0)
                std::abort();
        }
        for (int i = 1; i <= 4; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/page-%04d.jpg", i);
            std::ifstream in(dir + name, std::ios::binary);
            pages.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    return pages[index];
}

// 0: document, 1: score, 2: comic panels, 3: double page.
void decode(benchmark::State& state)
{
    // Fetched before the loop: the first call may run the corpus tool, which must not count as
    // decoding time.
    const std::vector<uint8_t>& file = samplePage(int(state.range(0)));
    PageImage picture;
    std::string error;
    for (auto _ : state) {
        if (!decodePicture(file.data(), file.size(), ImageFormat::Jpeg, picture, error))
            state.SkipWithError(error.c_str());
        benchmark::DoNotOptimize(picture.pixels.data());
    }
    state.SetLabel(std::to_string(picture.width) + "x" + std::to_string(picture.height));
}
BENCHMARK(decode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void resample(benchmark::State& state)
{
    const std::vector<uint8_t>& file = samplePage(int(state.range(0)));
    PageImage picture, page;
    std::string error;
    if (!decodePicture(file.data(), file.size(), ImageFormat::Jpeg, picture, error))
        state.SkipWithError(error.c_str());
    // A landscape picture is measured by its left half. A 2400 x 1700 scan gives w = 1200 and
    // height = 355 * 1700 / 1200 = 502; an upright one of 1250 x 1750 keeps w = 1250 and gives
    // 497.
    const int32_t w = picture.width > picture.height ? picture.width / 2 : picture.width;
    const int32_t height = int32_t(int64_t(355) * picture.height / w);
    BSplineResampler resampler;
    for (auto _ : state) {
        resampler.resample(columnsOf(picture, 0, w), 355, height, page);
        benchmark::DoNotOptimize(page.pixels.data());
    }
}
BENCHMARK(resample)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void encode(benchmark::State& state)
{
    const std::vector<uint8_t>& file = samplePage(int(state.range(0)));
    PagePreparer preparer;
    // Set before preparePages, because the loop encodes page 0 from its image again and again.
    // Further pages of the same picture are not measured.
    preparer.setKeepPageImages(true);
    ExportOptions options;
    if (!preparer.preparePages(file.data(), file.size(), ImageFormat::Jpeg, options))
        state.SkipWithError(preparer.lastError().c_str());
    std::vector<uint8_t> stream;
    std::string error;
    for (auto _ : state) {
        stream.clear();
        encodeAbbreviatedJpeg(preparer.page(0), stream, &error);
        benchmark::DoNotOptimize(stream.data());
    }
    // The stream is cleared at the start of each pass, so this is the size of one encoded page,
    // not a sum over the passes.
    state.counters["bytes"] = double(stream.size());
}
BENCHMARK(encode)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// All of it, as the export does it for one clip: decoded, scaled and
// encoded row by row.
void preparePage(benchmark::State& state)
{
    const std::vector<uint8_t>& file = samplePage(int(state.range(0)));
    PagePreparer preparer;
    ExportOptions options;
    std::vector<uint8_t> stream;
    for (auto _ : state) {
        // Preparing is inside the loop here, unlike in encode, so the time runs from file bytes to
        // encoded pages; a picture that gives two pages is charged for both.
        preparer.preparePages(file.data(), file.size(), ImageFormat::Jpeg, options);
        for (int i = 0; i < preparer.pageCount(); ++i) {
            stream.clear();
            preparer.encodePage(i, stream);
        }
        benchmark::DoNotOptimize(stream.data());
    }
}
BENCHMARK(preparePage)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
