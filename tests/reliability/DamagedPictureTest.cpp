// Damaged pictures that a decoder once took for whole ones.

#include "HostilePictures.h"
#include "ReliabilitySupport.h"
#include "image/PictureDecoder.h"

#include <gtest/gtest.h>

namespace pagrin::test {
namespace {

bool decodes(const Bytes& bytes, std::string* error = nullptr)
{
    PageImage out;
    std::string why;
    const bool ok = decodePicture(bytes.data(), bytes.size(), ImageFormat::Jpeg, out, why);
    if (error)
        *error = why;
    return ok;
}

// libjpeg fills what a scan lacks with grey and only warns, both when the
// data ends and when an end marker comes before the scan is complete.
TEST(DamagedJpeg, ScanStoppedByAnEndMarkerIsRefusedWherever)
{
    const Bytes whole = makeJpeg(64, 48, scanLike(64, 48, 5));
    ASSERT_TRUE(decodes(whole));
    for (size_t kept : {size_t(0), size_t(1), size_t(40), size_t(200)}) {
        std::string error;
        EXPECT_FALSE(decodes(jpegEndingEarly(whole, kept), &error)) << kept << " bytes of scan kept";
        EXPECT_NE(error.find("premature end of data segment"), std::string::npos) << error;
    }
}

TEST(DamagedJpeg, HugeFrameWhoseScanStopsAtOnceIsRefusedWithoutItsMemory)
{
    const Bytes bytes = jpegEndingEarly(claimingSize("jpeg", 16000, 16000), 0);
    EXPECT_FALSE(decodes(bytes));
    if (!residentMemoryIsMeaningful)
        GTEST_SKIP() << "resident memory under ThreadSanitizer is mostly its shadow memory";
    const double base = childPeakMiB([] { return true; });
    const double peak = childPeakMiB([&] { return !decodes(bytes); });
    ASSERT_GT(peak, 0) << "the picture was decoded, or the decoder crashed";
    EXPECT_LT(peak - base, 96.0 + shadowMiB(sixteenThousandSquaredMiB));
}

} // namespace
} // namespace pagrin::test
