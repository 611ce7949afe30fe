#include "HostileSet.h"

#include <cstdio>
#include <map>

namespace pagrin::test {

namespace {

constexpr int pictureWidth = 64;
constexpr int pictureHeight = 48;

Bytes intactPicture(const PictureFormat& format)
{
    return format.make(pictureWidth, pictureHeight, scanLike(pictureWidth, pictureHeight, 5));
}

std::string numbered(const std::string& prefix, size_t n, const char* extension)
{
    char digits[16];
    std::snprintf(digits, sizeof digits, "%05zu", n);
    return prefix + digits + extension;
}

// The extension a picture is given when it is named as another format.
const char* wrongExtension(const std::string& format)
{
    static const std::map<std::string, const char*> names = {
        {"bmp", ".tif"}, {"gif", ".bmp"}, {"jpeg", ".png"}, {"pcx", ".tga"},
        {"png", ".jpg"}, {"tga", ".pcx"}, {"tiff", ".gif"}, {"webp", ".png"}, {"avif", ".heic"},
        {"jxl", ".webp"}, {"heic", ".avif"},
    };
    return names.at(format);
}

} // namespace

std::vector<HostileFile> hostileSet(const HostileSetOptions& options)
{
    std::vector<HostileFile> set;
    auto skipped = [&](std::string name, Bytes bytes) { set.push_back({std::move(name), std::move(bytes), {}, {}, false}); };

    for (const PictureFormat& f : pictureFormats()) {
        const Bytes intact = intactPicture(f);
        set.push_back({std::string("aa-good-") + f.name + f.extension, intact, intact, f.extension, false});
        set.push_back({std::string("zz-good-") + f.name + f.extension, intact, intact, f.extension, false});

        if (options.cuts) {
            for (size_t n : cutPoints(intact.size()))
                set.push_back({numbered(std::string("cut-") + f.name + "-", n, f.extension),
                               Bytes(intact.begin(), intact.begin() + std::ptrdiff_t(n)), intact, f.extension, true});
        }

        skipped(std::string("empty-") + f.name + f.extension, {});
        skipped(std::string("claims-65535-") + f.name + f.extension, claimingSize(f.name, 65535, 65535));
        // Within the pixel limit, with almost none of the data: refused once
        // the data runs out, before memory for the whole picture is used.
        // Not AVIF: libavif scales the small coded picture up to the size
        // its header claims, as it would a real picture of that size.
        if (!claimsAreScaledUp(f.name))
            skipped(std::string("claims-16000-") + f.name + f.extension, claimingSize(f.name, 16000, 16000));

        // Under another format's name: found by detection.
        set.push_back({std::string("named-wrong-") + f.name + wrongExtension(f.name), intact, intact, f.extension,
                       false});
    }
    for (const char* f : {"png", "bmp", "tiff"}) {
        const std::string ext = pictureFormat(f).extension;
        skipped(std::string("claims-2g-") + f + ext, claimingSize(f, 0x7FFFFFFF, 0x7FFFFFFF));
        skipped(std::string("claims-4g-wide-") + f + ext, claimingSize(f, 0xFFFFFFFF, 1));
    }
    // The scan stops at an end marker: the rest of the picture is missing.
    const Bytes jpeg = intactPicture(pictureFormat("jpeg"));
    skipped("jpeg-ends-early-half.jpg", jpegEndingEarly(jpeg, (jpeg.size() - 700) / 2));
    skipped("jpeg-ends-early-16000.jpg", jpegEndingEarly(claimingSize("jpeg", 16000, 16000), 0));
    skipped("empty-jpeg-long.jpeg", {});
    skipped("empty-tiff-long.tiff", {});
    skipped("not-a-picture-text.png", Bytes{'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
    skipped("not-a-picture-ff.jpg", Bytes(300, 0xFF));

    if (options.bombs) {
        skipped("bomb-65535-header.png", pngBombHugeHeader(size_t(64) << 20));
        // 64 x 64 rows need 12,352 bytes; the IDAT inflates to 256 MiB.
        const Bytes bomb = pngBombSmallHeader(size_t(256) << 20);
        set.push_back({"bomb-small-header.png", bomb, {}, {}, true});
    }

    skipped("gif-code-beyond-table.gif", gifWithCodeBeyondTable());
    skipped("gif-code-size-13.gif", gifWithOversizedCodeSize());

    skipped("tiff-directory-past-end.tif", tiffWithDirectoryPastTheEnd());
    skipped("tiff-directory-self-loop.tif", tiffWithSelfLoopAndNoSize());
    skipped("tiff-directory-entries-65535.tif", tiffWithHugeEntryCount());
    skipped("tiff-strips-past-end.tif", tiffWithStripsPastTheEnd());
    // Two whole copies of the page, each directory naming the other as the
    // next: a book of two pages, the chain's loop cut where it comes back.
    set.push_back({"tiff-directory-two-loop.tif", tiffWithTwoDirectoryLoop(),
                   makeTiff(24, 16, scanLike(24, 16, 2)), ".tif", true, 2});
    return set;
}

std::string describe(const std::vector<HostileFile>& set)
{
    // Grouped by the first word of the name: good, cut, empty, claims, ...
    std::map<std::string, int> kinds;
    for (const HostileFile& f : set)
        ++kinds[f.name.substr(0, f.name.find('-'))];
    std::string text = std::to_string(set.size()) + " files:";
    for (const auto& [kind, count] : kinds)
        text += " " + kind + " " + std::to_string(count) + ";";
    return text;
}

} // namespace pagrin::test
