// Memory of one decode, measured in a child process of its own: a small file
// that claims a huge picture must not make the memory for that picture
// resident before its data runs out.

#include "HostilePictures.h"
#include "ReliabilitySupport.h"
#include "image/PictureDecoder.h"

#include <gtest/gtest.h>

namespace pagrin::test {
namespace {

ImageFormat formatOf(const std::string& name)
{
    static const std::pair<const char*, ImageFormat> table[] = {
        {"bmp", ImageFormat::Bmp}, {"gif", ImageFormat::Gif}, {"jpeg", ImageFormat::Jpeg}, {"pcx", ImageFormat::Pcx},
        {"png", ImageFormat::Png}, {"tga", ImageFormat::Tga}, {"tiff", ImageFormat::Tiff},
        {"webp", ImageFormat::Webp}, {"avif", ImageFormat::Avif}, {"jxl", ImageFormat::Jxl}, {"heic", ImageFormat::Heif},
    };
    for (const auto& [n, f] : table) {
        if (name == n)
            return f;
    }
    return ImageFormat::None;
}

// Peak memory of a child that decodes `bytes` and expects it refused; a
// negative value when the child found the picture decoded (or crashed).
double peakOfRefusedDecode(const Bytes& bytes, ImageFormat format)
{
    return childPeakMiB([&] {
        PageImage out;
        std::string error;
        return !decodePicture(bytes.data(), bytes.size(), format, out, error) && !error.empty();
    });
}

// What a child that does nothing peaks at: the test process it was forked
// from.
double baselineMiB()
{
    static const double baseline = childPeakMiB([] { return true; });
    return baseline;
}

// A TIFF is read in bands of up to 64 MiB of 32-bit pixels, the only
// buffer a decoder may fill before the data runs out.
constexpr double allowedMiB = 96;

TEST(MemoryBound, PictureClaimingSixteenThousandSquaredWithoutItsDataStaysSmall)
{
    if (!residentMemoryIsMeaningful)
        GTEST_SKIP() << "resident memory under ThreadSanitizer is mostly its shadow memory";
    ASSERT_GT(baselineMiB(), 0);
    for (const PictureFormat& f : pictureFormats()) {
        if (claimsAreScaledUp(f.name))
            continue;
        // 16000 x 16000 is within the pixel limit: 732 MiB as 24-bit pixels.
        const Bytes bytes = claimingSize(f.name, 16000, 16000);
        const double peak = peakOfRefusedDecode(bytes, formatOf(f.name));
        ASSERT_GT(peak, 0) << f.name << ": the claim was decoded, or the decoder crashed";
        EXPECT_LT(peak - baselineMiB(), allowedMiB + shadowMiB(sixteenThousandSquaredMiB))
            << f.name << " (" << bytes.size() << " bytes)";
    }
}

TEST(MemoryBound, ResetImageTakesNoMemoryUntilItsRowsAreWritten)
{
    if (!residentMemoryIsMeaningful)
        GTEST_SKIP() << "resident memory under ThreadSanitizer is mostly its shadow memory";
    ASSERT_GT(baselineMiB(), 0);
    const double peak = childPeakMiB([] {
        PageImage image;
        if (!image.reset(16000, 16000))
            return false;
        image.row(0)[0] = 1;
        image.row(15999)[47999] = 2;
        return true;
    });
    ASSERT_GT(peak, 0);
    EXPECT_LT(peak - baselineMiB(), 16.0 + shadowMiB(sixteenThousandSquaredMiB));
}

} // namespace
} // namespace pagrin::test
