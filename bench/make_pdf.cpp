// Writes a PDF of small scanned text pages for the PDF benchmark: each page
// draws a JPEG of 300 x 390 pixels (about 35 KB) over the whole page, written
// as scanning software writes it, one page tree node over all pages. "own"
// (the default) gives every page an image of its own; "shared" has every
// page draw the same image object. Deterministic.
//
//   pagrin-make-pdf FILE PAGES [own|shared]

#include "tests/support/PictureWriters.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>


namespace {

constexpr int scanWidth = 300;
constexpr int scanHeight = 390;

struct Rng {
    uint64_t state;
    uint32_t next()
    {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        // The upper 31 bits are used because the low bits of such a generator repeat in short
        // cycles.
        return static_cast<uint32_t>(state >> 33);
    }
    int range(int lo, int hi) { return lo + static_cast<int>(next() % uint32_t(hi - lo + 1)); }
};

// A printed text page: slightly tinted paper, lines of dark glyph strokes.
std::vector<uint8_t> textPage(uint64_t seed)
{
    // The picture depends on the seed alone, so a page looks the same however many are written;
    // the + 1 lets seed 0 start from state 1.
    Rng rng{seed * 2654435761u + 1};
    std::vector<uint8_t> rgb(size_t(scanWidth) * scanHeight * 3);
    const uint8_t tint = uint8_t(250 - rng.range(0, 4));
    for (size_t i = 0; i < rgb.size(); i += 3) {
        rgb[i] = 252;
        rgb[i + 1] = 252;
        rgb[i + 2] = tint;
    }
    // Lines begin at rows 30, 46 and so on to 350, 21 in all. Strokes start 0 to 3 rows lower but
    // end together at y + 5, which makes them 3 to 6 pixels high.
    for (int y = 30; y + 6 < scanHeight - 30; y += 16) {
        int x = 26;
        while (x < scanWidth - 30) {
            const int word = rng.range(5, 22);
            // The second bound stops strokes before column 274 even when a word runs on, which
            // keeps the writes inside the row.
            for (int cx = x; cx < std::min(x + word, scanWidth - 26); cx += rng.range(3, 4)) {
                const int top = y + rng.range(0, 3);
                for (int py = top; py < y + 6; ++py)
                    for (int px = cx; px < cx + 1; ++px) {
                        uint8_t* p = &rgb[(size_t(py) * scanWidth + px) * 3];
                        p[0] = 20;
                        p[1] = 20;
                        p[2] = 24;
                    }
            }
            x += word + rng.range(3, 6);
        }
    }
    return rgb;
}

std::vector<uint8_t> jpegOf(const std::vector<uint8_t>& rgb)
{
    return pagrin::test::encodeJpeg(scanWidth, scanHeight, {}, [&](int y, uint8_t* samples) {
        std::memcpy(samples, &rgb[size_t(y) * scanWidth * 3], size_t(scanWidth) * 3);
    });
}

// Writes objects straight to the file while at_ counts the bytes sent, so that finish can list
// where each object begins. All output has to go through bytes, or the offsets would no longer
// match the file. finish comes once, after the last object.
class PdfWriter {
public:
    // The four bytes above 127 in the second line tell other programs that the file holds binary
    // data.
    explicit PdfWriter(FILE* file) : file_(file) { text("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"); }
    void text(const std::string& s) { bytes(s.data(), s.size()); }
    void bytes(const void* data, size_t size)
    {
        std::fwrite(data, 1, size, file_);
        at_ += size;
    }
    void beginObject(size_t number)
    {
        // Objects may come in any order: the table grows to the highest number seen, and numbers
        // not yet begun hold 0.
        if (offsets_.size() < number)
            offsets_.resize(number, 0);
        offsets_[number - 1] = at_;
        text(std::to_string(number) + " 0 obj\n");
    }
    void image(size_t number, const std::vector<uint8_t>& jpeg)
    {
        beginObject(number);
        // Length counts the JPEG bytes alone, not the newline put before endstream.
        text("<< /Type /XObject /Subtype /Image /Width " + std::to_string(scanWidth) + " /Height "
             + std::to_string(scanHeight) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode /Length "
             + std::to_string(jpeg.size()) + " >>\nstream\n");
        bytes(jpeg.data(), jpeg.size());
        text("\nendstream\nendobj\n");
    }
    void finish()
    {
        const size_t xref = at_;
        text("xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n");
        for (size_t offset : offsets_) {
            char line[32];
            // A cross-reference entry must be exactly 20 bytes, hence the space before the
            // newline. Offset 0 can only mean a number never begun, since the header fills the
            // start of the file; it is listed as free.
            std::snprintf(line, sizeof line, offset ? "%010zu 00000 n \n" : "%010zu 65535 f \n", offset);
            text(line);
        }
        text("trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
             + std::to_string(xref) + "\n%%EOF\n");
    }

private:
    FILE* file_;
    size_t at_ = 0;
    std::vector<size_t> offsets_;
};

} // namespace

int main(int argc, char** argv)
{
    const bool shared = argc > 3 && std::string(argv[3]) == "shared";
    // atoi gives 0 for text that is no number, so that is refused together with 0 and negative
    // counts.
    if (argc < 3 || (argc > 3 && !shared && std::string(argv[3]) != "own") || std::atoi(argv[2]) < 1) {
        std::fprintf(stderr, "usage: pagrin-make-pdf FILE PAGES [own|shared]\n");
        return 2;
    }
    const size_t pages = size_t(std::atoi(argv[2]));
    FILE* file = std::fopen(argv[1], "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    PdfWriter pdf(file);
    // Objects: 1 catalog, 2 page tree, then per page: page, contents and
    // (own) its image; the shared image last.
    const size_t perPage = shared ? 2 : 3;
    // With two pages, "own" puts the pages at 3 and 6, contents at 4 and 7, images at 5 and 8.
    // "shared" puts the pages at 3 and 5, contents at 4 and 6, and the image at pageObject(2) = 7.
    const auto pageObject = [&](size_t i) { return 3 + perPage * i; };
    const size_t sharedImage = pageObject(pages);
    // Numbers 1 and 2 are fixed: the trailer names 1 as the root, and each page names 2 as its
    // parent.
    pdf.beginObject(1);
    pdf.text("<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    pdf.beginObject(2);
    pdf.text("<< /Type /Pages /Kids [");
    for (size_t i = 0; i < pages; ++i)
        pdf.text(std::to_string(pageObject(i)) + " 0 R ");
    pdf.text("] /Count " + std::to_string(pages) + " >>\nendobj\n");
    // A US letter page at 72 dpi of scan.
    const std::string draw = "q 612 0 0 792 0 0 cm /Im0 Do Q\n";
    for (size_t i = 0; i < pages; ++i) {
        const size_t page = pageObject(i);
        const size_t image = shared ? sharedImage : page + 2;
        pdf.beginObject(page);
        pdf.text("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /XObject << /Im0 "
                 + std::to_string(image) + " 0 R >> >> /Contents " + std::to_string(page + 1) + " 0 R >>\nendobj\n");
        pdf.beginObject(page + 1);
        pdf.text("<< /Length " + std::to_string(draw.size()) + " >>\nstream\n" + draw + "endstream\nendobj\n");
        if (!shared)
            pdf.image(page + 2, jpegOf(textPage(i)));
    }
    if (shared)
        pdf.image(sharedImage, jpegOf(textPage(0)));
    pdf.finish();
    // Buffered bytes may reach the disk only now, so a full disk can first show here.
    if (std::fclose(file) != 0) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
