// How a path becomes a clip: the picture filter, the name and the ids.

#include "core/Clip.h"
#include "core/ClipPageOptions.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <sys/stat.h>

namespace pagrin {
namespace {

using test::TempFolder;
namespace fs = std::filesystem;

// Tests which paths become valid clips and what such a clip then holds. Each row of a table is set
// up on disk in a folder of its own and handed to the Clip constructor: an accepted path gains a
// name, a format and the next id, a refused one keeps just its path. Smaller tests cover unusual
// paths, the extension table, the ids and a clip's own page cut. Ids run on from test to test, so
// they are compared with nextClipIdPeek or with each other, not with fixed numbers.
enum class Make { File, Folder, Nothing, SparseOf4GiB, SparseJustBelow4GiB, Fifo, LinkToFile, BrokenLink };

// relative is a path inside the row's own folder, and make says what is put there. A refused row
// has the format None, which the refused clip must have too.
struct FilterCase {
    const char* relative;
    Make make;
    bool accepted;
    const char* name;  // expected when accepted
    ImageFormat format;
};

// Equals 4294967296. The shift is done in uintmax_t because shifting a 32-bit int by 32 places is
// undefined.
constexpr std::uintmax_t fourGiB = std::uintmax_t{1} << 32;

// Only the last extension of the last path part decides: scan.01.png is a PNG named scan.01,
// photo.jpg.txt is refused, and the extension of a parent folder plays no role. A leading dot
// starts a name and not an extension, so .png has none. Beyond the name, the path must lead to a
// regular file below 4 GiB, directly or through a link.
const FilterCase filterCases[] = {
    {"upper.JPG", Make::File, true, "upper", ImageFormat::Jpeg},
    {"mixed.Jpeg", Make::File, true, "mixed", ImageFormat::Jpeg},
    {"mixed.TiFF", Make::File, true, "mixed", ImageFormat::Tiff},
    {"plain.bmp", Make::File, true, "plain", ImageFormat::Bmp},
    {"plain.gif", Make::File, true, "plain", ImageFormat::Gif},
    {"plain.pcx", Make::File, true, "plain", ImageFormat::Pcx},
    {"plain.png", Make::File, true, "plain", ImageFormat::Png},
    {"plain.tga", Make::File, true, "plain", ImageFormat::Tga},
    {"plain.tif", Make::File, true, "plain", ImageFormat::Tiff},
    {"scan.01.png", Make::File, true, "scan.01", ImageFormat::Png},
    {"만화 01화.JPG", Make::File, true, "만화 01화", ImageFormat::Jpeg},
    {"sub.jpg/inner.gif", Make::File, true, "inner", ImageFormat::Gif},
    {"photo.jpg.txt", Make::File, false, "", ImageFormat::None},
    {".png", Make::File, false, "", ImageFormat::None},
    {"noextension", Make::File, false, "", ImageFormat::None},
    {"trailingdot.", Make::File, false, "", ImageFormat::None},
    {"pics.png/readme", Make::File, false, "", ImageFormat::None},
    {"folder.png", Make::Folder, false, "", ImageFormat::None},
    {"missing.png", Make::Nothing, false, "", ImageFormat::None},
    {"huge.png", Make::SparseOf4GiB, false, "", ImageFormat::None},
    {"almost.png", Make::SparseJustBelow4GiB, true, "almost", ImageFormat::Png},
    {"pipe.png", Make::Fifo, false, "", ImageFormat::None},
    {"link.png", Make::LinkToFile, true, "link", ImageFormat::Png},
    {"dangling.png", Make::BrokenLink, false, "", ImageFormat::None},
};

// Returns void because ASSERT_EQ needs that. A failed assertion ends this function alone, and the
// calling test goes on.
void make(const TempFolder& tree, const FilterCase& c)
{
    const std::string path = tree.file(c.relative);
    switch (c.make) {
    case Make::File:
        tree.write(c.relative);
        break;
    case Make::Folder:
        tree.folder(c.relative);
        break;
    case Make::Nothing:
        break;
    case Make::SparseOf4GiB:
        tree.write(c.relative, "");
        // Growing an empty file writes no data, so where the file system supports sparse files
        // this takes hardly any disk space.
        fs::resize_file(path, fourGiB);
        break;
    case Make::SparseJustBelow4GiB:
        tree.write(c.relative, "");
        // One byte less, 4294967295, is the largest size still accepted. The file holds nothing
        // but zeros, so the clip is accepted without its content being a picture.
        fs::resize_file(path, fourGiB - 1);
        break;
    case Make::Fifo:
        // A pipe can bear a picture's name, but opening one for reading would normally wait until
        // somebody writes to it.
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        break;
    case Make::LinkToFile:
        // The target ends in .bin, so the row passes only if the extension is taken from the
        // link's own name.
        fs::create_symlink(tree.write("link-target.bin"), path);
        break;
    case Make::BrokenLink:
        fs::create_symlink(tree.file("nowhere.png"), path);
        break;
    }
}

TEST(ClipFilter, AcceptsPicturesByExtensionAndRefusesEverythingElse)
{
    for (const FilterCase& c : filterCases) {
        SCOPED_TRACE(c.relative);
        TempFolder tree;
        make(tree, c);
        const std::string path = tree.file(c.relative);

        // Peeking does not use up an id, so this is the number an accepted clip must receive.
        const int32_t idBefore = nextClipIdPeek();
        const Clip clip(path);

        // Holds for refused clips too: the path is kept even when the name, format and id are not
        // set.
        EXPECT_EQ(clip.path, path);
        EXPECT_EQ(clip.isValid(), c.accepted);
        if (c.accepted) {
            EXPECT_EQ(clip.id, idBefore);
            EXPECT_EQ(nextClipIdPeek(), idBefore + 1);
            EXPECT_EQ(clip.name, c.name);
            EXPECT_EQ(clip.format, c.format);
        } else {
            EXPECT_EQ(clip.id, -1);
            EXPECT_EQ(nextClipIdPeek(), idBefore) << "a refused file must not use up an id";
            EXPECT_EQ(clip.name, "");
            EXPECT_EQ(clip.format, ImageFormat::None);
        }
    }
}

TEST(ClipFilter, KeepsThePathExactlyAsHandedIn)
{
    TempFolder tree;
    tree.write("dir/page.png");
    // Leads to the same file by a detour through dir and a double slash. Any tidying of the path
    // would change the text and fail the comparison below.
    const std::string unusual = tree.path().string() + "/dir/./../dir//page.png";

    const Clip clip(unusual);

    ASSERT_TRUE(clip.isValid());
    EXPECT_EQ(clip.path, unusual);
    EXPECT_EQ(clip.name, "page");
}

TEST(ClipFilter, ExtensionTableLowerCasesOnlyAsciiLetters)
{
    struct Case {
        const char* extension;
        ImageFormat format;
    };
    // The dot is part of the extension, so "png" without it is unknown, as is ".png " with a space
    // after it. Several spellings may share a format, as .heic and .HEIF do, but near misses such
    // as .jpe and .heics are not taken.
    const Case cases[] = {
        {".bmp", ImageFormat::Bmp},   {".BMP", ImageFormat::Bmp},   {".gif", ImageFormat::Gif},
        {".jpg", ImageFormat::Jpeg},  {".JpEg", ImageFormat::Jpeg}, {".pcx", ImageFormat::Pcx},
        {".png", ImageFormat::Png},   {".tga", ImageFormat::Tga},   {".TIF", ImageFormat::Tiff},
        {".tiff", ImageFormat::Tiff}, {"png", ImageFormat::None},   {"", ImageFormat::None},
        {".", ImageFormat::None},     {".jpe", ImageFormat::None},  {".png ", ImageFormat::None},
        {".webp", ImageFormat::Webp}, {".WebP", ImageFormat::Webp}, {".avif", ImageFormat::Avif},
        {".jxl", ImageFormat::Jxl},   {".heic", ImageFormat::Heif}, {".HEIF", ImageFormat::Heif},
        {".heics", ImageFormat::None}, {".psd", ImageFormat::None},
        // Full-width letters are not ASCII and stay as they are.
        {".ＰＮＧ", ImageFormat::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension);
        EXPECT_EQ(imageFormatForExtension(c.extension), c.format);
    }
}

TEST(ClipIds, GrowByOneForEachAcceptedClip)
{
    TempFolder tree;
    const std::string picture = tree.write("a.png");

    const Clip first(picture);
    // Stands between the two accepted clips to show that a refused one leaves no gap in the ids.
    const Clip refused(tree.file("missing.png"));
    const Clip second(picture);

    EXPECT_GT(first.id, 0);
    EXPECT_EQ(second.id, first.id + 1) << "the same file twice is two clips with their own ids";
}

TEST(ClipPageOptions, AClipsOwnCutTakesThePlaceOfTheBooksAndNothingElse)
{
    struct Case {
        bool bookCuts;
        PageCut cut;
        bool cuts;
    };
    // AsBook passes the book's setting on, so its two rows differ; the other two values give the
    // same result whatever the book says.
    const Case cases[] = {
        {true, PageCut::AsBook, true},         {false, PageCut::AsBook, false},
        {true, PageCut::CutDoublePages, true}, {false, PageCut::CutDoublePages, true},
        {true, PageCut::KeepWhole, false},     {false, PageCut::KeepWhole, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "book cuts " << c.bookCuts << ", own cut " << int(c.cut));
        ExportOptions book;
        book.imageAutoPaging = c.bookCuts;
        // This and the next two settings have nothing to do with whether pages are cut, and the
        // checks at the end expect them back unchanged.
        book.imageLeftPageFirst = false;
        book.imageMaxWidth = 640;
        book.jpegQuality = 90;
        // No book.pdf is created here; the test needs only a clip whose cut it can set.
        Clip clip = *Clip::pdfPage("book.pdf", 1);
        clip.cut = c.cut;
        const ExportOptions made = pageOptionsFor(clip, book);
        EXPECT_EQ(made.imageAutoPaging, c.cuts);
        EXPECT_FALSE(made.imageLeftPageFirst);
        EXPECT_EQ(made.imageMaxWidth, 640);
        EXPECT_EQ(made.jpegQuality, 90);
    }
}

} // namespace
} // namespace pagrin
