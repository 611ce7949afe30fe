// One decoder over arbitrary bytes; the format is chosen at build time
// (PAGRIN_FUZZ_FORMAT, an ImageFormat code), one target per decoder so that
// each keeps a corpus of its own format.

#include "image/PictureDecoder.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Small enough that no picture the fuzzer invents runs into its memory limit.
constexpr int64_t fuzzPixels = int64_t(1) << 22;

} // namespace

// Checksums would stop nearly every mutated PNG at its first chunk.
extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/)
{
    pagrin::setPngChecksumsChecked(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const pagrin::PictureDecoder* decoder = pagrin::decoderFor(pagrin::ImageFormat(PAGRIN_FUZZ_FORMAT));
    static pagrin::PageImage out;
    std::string error;
    if (decoder->decode(data, size, out, error, fuzzPixels)) {
        // Every pixel of a decoded picture must be readable.
        unsigned sum = 0;
        for (int32_t y = 0; y < out.height; ++y)
            sum += out.row(y)[size_t(out.width) * 3 - 1];
        volatile unsigned sink = sum;
        (void)sink;
    } else if (error.empty()) {
        __builtin_trap();
    }
    return 0;
}
