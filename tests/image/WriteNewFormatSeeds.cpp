// Writes the seed files of the WebP, AVIF, JPEG XL and HEIF fuzz targets:
// small real pictures of each kind the tests decode, and a few damaged ones.
//   build/default/tests/image/write_new_format_seeds tests/fuzz/corpus

#include "tests/image/NewFormatPictures.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace pagrin::testing;

namespace {

// Replaces a file of the same name, so a second run overwrites the seeds. The folder must already
// exist, since an output stream creates none.
void write(const std::filesystem::path& path, const std::vector<uint8_t>& bytes)
{
    // Binary mode keeps newline bytes from being translated on Windows. The temporary stream
    // closes at the end of the statement.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                std::streamsize(bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER\n", argv[0]);
        return 2;
    }
    const std::filesystem::path root = argv[1];
    const RgbPicture picture = testPicture(16, 12), deep = testPicture(16, 12, true);
    struct Seed {
        const char* name;
        Encoding encoding;
        bool deep;
    };
    const Seed seeds[] = {
        {"lossy", {}, false},          {"lossless", {true}, false},     {"alpha", {false, 8, true}, false},
        {"deep", {false, 10}, true},   {"grey", {true, 8, false, true}, false},
    };
    for (NewFormat f : {NewFormat::Webp, NewFormat::Avif, NewFormat::Jxl, NewFormat::Heif}) {
        // Only the folder takes the name "heif" here; the file extension still comes from
        // formatName.
        const char* format = f == NewFormat::Heif ? "heif" : formatName(f);
        const std::filesystem::path dir = root / (std::string("image_") + format);
        std::filesystem::create_directories(dir);
        const std::string ext = std::string(".") + formatName(f);
        for (const Seed& s : seeds) {
            // WebP has 8 bits a channel, so it skips the deep seed. WebP is left with lossy,
            // lossless and alpha, AVIF adds deep, JPEG XL takes all five, and HEIF keeps lossy,
            // alpha and deep.
            if ((s.deep && f == NewFormat::Webp) || (s.encoding.grey && f != NewFormat::Jxl)
                || (s.encoding.lossless && f == NewFormat::Heif))
                continue;
            const std::vector<uint8_t> bytes = encodePicture(f, s.deep ? deep : picture, s.encoding);
            write(dir / (std::string(s.name) + ext), bytes);
            // HEIF skips the lossless seeds, so its damaged files are made from each seed it has.
            if (s.encoding.lossless || f == NewFormat::Heif) {
                write(dir / (std::string("cut-") + s.name + ext),
                      std::vector<uint8_t>(bytes.begin(), bytes.begin() + std::ptrdiff_t(bytes.size() / 2)));
                std::vector<uint8_t> flipped = bytes;
                // The first third stays as encoded: 300 bytes change at 100, 107, 114 and so on.
                // XOR with a non-zero value alters every byte it touches.
                for (size_t i = bytes.size() / 3; i < bytes.size(); i += 7)
                    flipped[i] ^= 0x5A;
                write(dir / (std::string("damaged-") + s.name + ext), flipped);
            }
        }
        // 65535 x 65535 is 4,294,836,225 pixels, more than a signed 32-bit count holds.
        write(dir / ("huge" + ext), claimingSize(f, 65535, 65535));
        write(dir / ("claims-64x48" + ext), claimingSize(f, 64, 48));
        if (f == NewFormat::Webp)
            write(dir / "animated.webp", encodeWebpAnimation({picture, testPicture(16, 12, false, 2)}));
    }
    return 0;
}
