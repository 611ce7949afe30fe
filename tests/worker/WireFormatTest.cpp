// The frames between the program and its workers: what is written is read
// back the same, and an answer that is cut short, lies about a length or a
// count, or carries a value out of its range is refused whole.

#include "worker/WireFormat.h"
#include "worker/WorkerProtocol.h"

#include <gtest/gtest.h>

namespace pagrin {
namespace {

WorkerAnswer pagesAnswer()
{
    WorkerAnswer answer;
    answer.kind = AnswerKind::Pages;
    answer.displayWidth = 355;
    answer.displayHeight = 502;
    // Two pages of different lengths, so swapped pages or a shared length would show in the
    // comparison.
    answer.pages = {{1, 2, 3, 4, 5}, {6, 7, 8}};
    answer.archiveSkipsCheaply = true;
    answer.peakKiB = 12345;
    return answer;
}

WorkerAnswer listingAnswer()
{
    WorkerAnswer answer;
    answer.kind = AnswerKind::Listing;
    answer.listing.opened = true;
    // The ordinals do not follow the list order, and the last path is not ASCII: in UTF-8 it has
    // six characters but ten bytes, so its length must be counted in bytes.
    answer.listing.pictures = {{"ch1/001.jpg", 2}, {"ch1/002.png", 3}, {"표지.jpg", 0}};
    answer.listing.refused = {{"ComicInfo.xml", EntryRefusal::NotPicture}, {"in.cbz", EntryRefusal::NestedArchive}};
    answer.listing.damage = "truncated";
    return answer;
}

WorkerAnswer pagesWithPixels()
{
    WorkerAnswer answer = pagesAnswer();
    // Pixels come either not at all, as in pagesAnswer, or with one entry for each page. The entry
    // left untouched here keeps its default values and stands for a page without pixels.
    answer.pixels.resize(2);
    answer.pixels[0] = PagePixels{2, 1, {1, 2, 3, 4, 5, 6}};  // the second could not be decoded
    return answer;
}

WorkerAnswer tiffAnswer()
{
    WorkerAnswer answer;
    answer.kind = AnswerKind::TiffPages;
    answer.tiffPages.opened = true;
    // The numbers rise but may leave gaps, as directory 1 does here. An error beside them is
    // allowed too: some pages can be listed although a later one failed.
    answer.tiffPages.directories = {0, 2, 3};
    answer.tiffPages.error = "a directory loops";
    return answer;
}

// Compares the fields of every kind, not just those of the answer's own, so a field that was not
// sent must come back with its default. The sizes are asserted before each loop because the loop
// indexes both sides; a failed assertion leaves only this function, not the calling test.
void expectSameAnswer(const WorkerAnswer& a, const WorkerAnswer& b)
{
    ASSERT_EQ(a.pixels.size(), b.pixels.size());
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        EXPECT_EQ(a.pixels[i].width, b.pixels[i].width);
        EXPECT_EQ(a.pixels[i].height, b.pixels[i].height);
        EXPECT_EQ(a.pixels[i].rgb, b.pixels[i].rgb);
    }
    EXPECT_EQ(a.tiffPages.opened, b.tiffPages.opened);
    EXPECT_EQ(a.tiffPages.directories, b.tiffPages.directories);
    EXPECT_EQ(a.tiffPages.error, b.tiffPages.error);
    EXPECT_EQ(a.bookKind, b.bookKind);
    EXPECT_EQ(a.kind, b.kind);
    EXPECT_EQ(a.skip, b.skip);
    EXPECT_EQ(a.displayWidth, b.displayWidth);
    EXPECT_EQ(a.displayHeight, b.displayHeight);
    EXPECT_EQ(a.pages, b.pages);
    EXPECT_EQ(a.archiveSkipsCheaply, b.archiveSkipsCheaply);
    EXPECT_EQ(a.pageCount, b.pageCount);
    EXPECT_EQ(a.listing.opened, b.listing.opened);
    ASSERT_EQ(a.listing.pictures.size(), b.listing.pictures.size());
    for (size_t i = 0; i < a.listing.pictures.size(); ++i) {
        EXPECT_EQ(a.listing.pictures[i].path, b.listing.pictures[i].path);
        EXPECT_EQ(a.listing.pictures[i].ordinal, b.listing.pictures[i].ordinal);
    }
    ASSERT_EQ(a.listing.refused.size(), b.listing.refused.size());
    for (size_t i = 0; i < a.listing.refused.size(); ++i) {
        EXPECT_EQ(a.listing.refused[i].path, b.listing.refused[i].path);
        EXPECT_EQ(a.listing.refused[i].refusal, b.listing.refused[i].refusal);
    }
    EXPECT_EQ(a.listing.damage, b.listing.damage);
    EXPECT_EQ(a.value, b.value);
    EXPECT_EQ(a.peakKiB, b.peakKiB);
}

TEST(WireFormat, RequestsComeBackAsTheyWereWritten)
{
    WorkerRequest request;
    request.kind = RequestKind::PrepareArchiveEntry;
    request.format = ImageFormat::Png;
    // The values are picked to be told apart from one another, so two numeric fields read in the
    // wrong order would not go unnoticed.
    request.options.imageAutoPaging = false;
    request.options.imageMaxWidth = 240;
    request.tiffDirectory = 3;
    request.pageIndex = 7;
    request.ordinal = 41;
    request.maxPictures = 5000;
    request.entryPath = "권 1/003.png";
    request.hasBytes = true;
    request.bytes = {9, 8, 7};
    request.withPixels = true;
    const std::vector<uint8_t> payload = encodeRequest(request);
    WorkerRequest read;
    // The kind is handed over beside the payload, as it travels in the frame header.
    ASSERT_TRUE(decodeRequest(uint32_t(request.kind), payload, read));
    EXPECT_EQ(read.kind, request.kind);
    EXPECT_EQ(read.format, request.format);
    EXPECT_EQ(read.options.imageAutoPaging, false);
    EXPECT_EQ(read.options.imageMaxWidth, 240);
    EXPECT_EQ(read.tiffDirectory, 3);
    EXPECT_EQ(read.pageIndex, 7);
    EXPECT_EQ(read.ordinal, 41);
    EXPECT_EQ(read.maxPictures, 5000);
    EXPECT_EQ(read.entryPath, request.entryPath);
    EXPECT_TRUE(read.hasBytes);
    EXPECT_EQ(read.bytes, request.bytes);
    EXPECT_TRUE(read.withPixels);
    // No descriptor may come out of the payload: after decoding, fd has to be -1.
    EXPECT_EQ(read.fd, -1);
}

TEST(WireFormat, AnswersComeBackAsTheyWereWritten)
{
    WorkerAnswer skip;
    skip.kind = AnswerKind::Skip;
    skip.skip = SkipReason{SkipKind::CannotRead, "cannot open the file", std::error_code(ENOENT, std::system_category())};
    WorkerAnswer count;
    count.kind = AnswerKind::PageCount;
    count.pageCount = 12;
    WorkerAnswer kind;
    kind.kind = AnswerKind::BookKind;
    kind.bookKind = BookKind::Pdf;
    // Each answer is paired with a request it may answer, since decodeAnswer checks the two
    // against each other. A pages answer fits both a picture and an archive entry.
    const std::pair<WorkerAnswer, RequestKind> cases[] = {
        {pagesAnswer(), RequestKind::PreparePicture},
        {pagesWithPixels(), RequestKind::PrepareArchiveEntry},
        {skip, RequestKind::RenderPdfPage},
        {count, RequestKind::CountPdfPages},
        {listingAnswer(), RequestKind::ListArchive},
        {tiffAnswer(), RequestKind::ListTiffPages},
        {kind, RequestKind::SniffBookKind},
    };
    for (const auto& [answer, asked] : cases) {
        WorkerAnswer read;
        ASSERT_TRUE(decodeAnswer(uint32_t(answer.kind), encodeAnswer(answer), asked, read));
        expectSameAnswer(read, answer);
    }
}

TEST(WireFormat, AnAnswerCutShortAnywhereIsRefused)
{
    for (const auto& [answer, asked] :
         {std::pair{pagesAnswer(), RequestKind::PreparePicture}, std::pair{listingAnswer(), RequestKind::ListArchive}}) {
        const std::vector<uint8_t> payload = encodeAnswer(answer);
        // Runs from an empty payload to one that lacks only its last byte, so every field boundary
        // and every place inside a field is tried once.
        for (size_t cut = 0; cut < payload.size(); ++cut) {
            WorkerAnswer read;
            EXPECT_FALSE(decodeAnswer(uint32_t(answer.kind), std::span(payload.data(), cut), asked, read))
                << "cut at " << cut << " of " << payload.size();
        }
        // Nor may anything follow it.
        std::vector<uint8_t> longer = payload;
        // Even a single zero byte is too much: the decoder must have used up the payload exactly.
        longer.push_back(0);
        WorkerAnswer read;
        EXPECT_FALSE(decodeAnswer(uint32_t(answer.kind), longer, asked, read));
    }
}

// A pages answer written by hand, to lie in it.
std::vector<uint8_t> handWrittenPages(int32_t width, int32_t height, uint8_t skips, uint32_t count,
                                      uint32_t firstLength, size_t bytesThere)
{
    WireWriter out;
    // The order and widths of these fields must match what decodeAnswer reads, so a change of the
    // format has to be made here too. The honest case in the test below fails if the two drift
    // apart.
    out.u64(0);
    out.i32(width);
    out.i32(height);
    out.u8(skips);
    out.u32(count);
    // One length and one run of bytes are written whatever count says, and bytesThere is separate
    // from firstLength so the two can disagree.
    out.u32(firstLength);
    for (size_t i = 0; i < bytesThere; ++i)
        out.u8(0xff);
    out.u32(0);  // no pixels
    return std::move(out.data());
}

TEST(WireFormat, LyingLengthsCountsAndValuesAreRefused)
{
    const auto refused = [](const std::vector<uint8_t>& payload) {
        WorkerAnswer read;
        return !decodeAnswer(uint32_t(AnswerKind::Pages), payload, RequestKind::PreparePicture, read);
    };
    // Every case below changes exactly one argument of this accepted one, so a refusal can be put
    // down to that value.
    EXPECT_FALSE(refused(handWrittenPages(10, 10, 2, 1, 4, 4)));  // the honest one
    EXPECT_TRUE(refused(handWrittenPages(10, 10, 2, 1, 4000000, 4)));  // a page longer than what is there
    // The largest 32-bit length. A bounds check that added 4 to it in 32 bits would wrap round to
    // 3 and let it through.
    EXPECT_TRUE(refused(handWrittenPages(10, 10, 2, 1, 0xffffffff, 4)));
    EXPECT_TRUE(refused(handWrittenPages(10, 10, 2, 3, 4, 4)));   // three pages
    EXPECT_TRUE(refused(handWrittenPages(10, 10, 2, 0, 4, 4)));   // none
    EXPECT_TRUE(refused(handWrittenPages(0, 10, 2, 1, 4, 4)));    // no width
    // 70000 fits the 32-bit field, so it takes a range check on the height to refuse it.
    EXPECT_TRUE(refused(handWrittenPages(10, 70000, 2, 1, 4, 4)));
    EXPECT_TRUE(refused(handWrittenPages(10, 10, 3, 1, 4, 4)));   // neither yes, no nor unknown

    // A listing that claims more entries than its bytes can hold fails
    // before anything is made for them.
    WireWriter listing;
    listing.u64(0);
    listing.boolean(true);
    // Only one entry follows. An entry takes at least 4 bytes for the length of its path and 8 for
    // its ordinal, so 200000 of them would need 2.4 million bytes.
    listing.u32(200000);
    listing.text("a.jpg");
    listing.i64(0);
    WorkerAnswer read;
    EXPECT_FALSE(decodeAnswer(uint32_t(AnswerKind::Listing), listing.data(), RequestKind::ListArchive, read));

    // A skip of a kind that does not exist.
    WireWriter skip;
    skip.u64(0);
    // The fields after the kind are well formed, which leaves the number 99 as the thing to
    // refuse.
    skip.u32(99);
    skip.text("x");
    skip.u8(0);
    skip.i32(0);
    EXPECT_FALSE(decodeAnswer(uint32_t(AnswerKind::Skip), skip.data(), RequestKind::PreparePicture, read));
}

TEST(WireFormat, LyingPixelsAndTiffPagesAreRefused)
{
    // These lies are put into the struct and go through encodeAnswer, so the tests count on the
    // encoder writing what it is given and leaving the checks to the decoder.
    const auto refused = [](const WorkerAnswer& answer, RequestKind asked) {
        WorkerAnswer read;
        return !decodeAnswer(uint32_t(answer.kind), encodeAnswer(answer), asked, read);
    };
    EXPECT_FALSE(refused(pagesWithPixels(), RequestKind::PreparePicture));
    WorkerAnswer short_ = pagesWithPixels();
    // 2 x 1 pixels at three bytes each take 6 bytes; 5 are left.
    short_.pixels[0].rgb.pop_back();  // fewer bytes than the size takes
    EXPECT_TRUE(refused(short_, RequestKind::PreparePicture));
    WorkerAnswer oneOfTwo = pagesWithPixels();
    oneOfTwo.pixels.pop_back();  // pixels for one page of two
    EXPECT_TRUE(refused(oneOfTwo, RequestKind::PreparePicture));
    WorkerAnswer noHeight = pagesWithPixels();
    // 3 x 0 pixels take no bytes and none are there, so comparing the byte count with the size
    // would not notice. Width and height have to be zero together.
    noHeight.pixels[1].width = 3;  // a width without a height
    EXPECT_TRUE(refused(noHeight, RequestKind::PreparePicture));

    EXPECT_FALSE(refused(tiffAnswer(), RequestKind::ListTiffPages));
    WorkerAnswer backwards = tiffAnswer();
    backwards.tiffPages.directories = {2, 1};
    EXPECT_TRUE(refused(backwards, RequestKind::ListTiffPages));
    WorkerAnswer beyond = tiffAnswer();
    // The limit itself is already out of range: the highest number that can pass is
    // maxTiffDirectories - 1.
    beyond.tiffPages.directories = {maxTiffDirectories};
    EXPECT_TRUE(refused(beyond, RequestKind::ListTiffPages));
    WorkerAnswer unopened = tiffAnswer();
    unopened.tiffPages.opened = false;  // pages of a TIFF that did not open
    EXPECT_TRUE(refused(unopened, RequestKind::ListTiffPages));
    // The answer is the honest one again; only the request it is held against is wrong.
    EXPECT_TRUE(refused(tiffAnswer(), RequestKind::ListArchive));
}

TEST(WireFormat, AnAnswerOfAnotherRequestIsRefused)
{
    const std::vector<uint8_t> payload = encodeAnswer(listingAnswer());
    WorkerAnswer read;
    EXPECT_FALSE(decodeAnswer(uint32_t(AnswerKind::Listing), payload, RequestKind::PreparePicture, read));
    // Here the request does fit the payload, and it is the answer kind 77 that does not exist.
    EXPECT_FALSE(decodeAnswer(77, payload, RequestKind::ListArchive, read));
}

TEST(WireFormat, FrameHeadersAreChecked)
{
    uint8_t header[frameHeaderBytes];
    FrameHeader read;
    writeFrameHeader(header, 4, 1000);
    ASSERT_TRUE(readFrameHeader(header, maxAnswerBytes, read));
    EXPECT_EQ(read.kind, 4u);
    EXPECT_EQ(read.length, 1000u);
    // The limit comes from the caller, not from the header: the same header that passed above is
    // refused once its length is one over.
    EXPECT_FALSE(readFrameHeader(header, 999, read));
    header[1] ^= 1;
    // The length is within the limit again, so the refusal comes from the one flipped bit.
    EXPECT_FALSE(readFrameHeader(header, maxAnswerBytes, read));
}

TEST(WireFormat, TheReaderStaysFailed)
{
    // A text is a 4-byte length, low byte first, and then its bytes.
    const uint8_t bytes[] = {5, 0, 0, 0, 'a', 'b'};
    WireReader in(bytes);
    // The claimed 5 is below the 100 passed in, so it is the missing bytes that make this fail.
    EXPECT_EQ(in.text(100), "");  // claims 5, has 2
    EXPECT_FALSE(in.ok());
    // Gives 0 and not 'a': after a failure nothing more is taken from the input. A decoder can
    // therefore read a run of fields and check once at the end.
    EXPECT_EQ(in.u8(), 0);
    // A failed reader is not done either, so that final check also catches a failure from earlier
    // on.
    EXPECT_FALSE(in.done());
}

} // namespace
} // namespace pagrin
