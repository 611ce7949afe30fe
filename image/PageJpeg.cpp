/*
 * Encodes pages as JPEG streams without tables, makes the matching tables-only stream, and decodes
 * a page by reading those tables before it. The library writes through a destination that grows
 * the caller's vector, and small helpers use setjmp to turn its fatal errors into false returns.
 * PageJpegWriter keeps the library's structures between calls: start, one writeRow for each row,
 * then finish, with abandon or a failure ending the page early. Tables and pages fit together
 * because both come from the default settings at one quality.
 */
#include "image/PageJpeg.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include <jpeglib.h>
#include <jerror.h>

namespace pagrin {
namespace {

// Fatal library errors jump back to the setjmp in compress(); the message is
// kept for the caller. No C++ object with a destructor may live in a frame
// that the jump skips.
struct ErrorManager {
    // Must stay the first member: errorExit casts the library's pointer to it back to the whole
    // ErrorManager.
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// libjpeg requires that error_exit does not return, so the message is formatted first and the jump
// comes last.
void errorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

// Takes the place of the library's default, which prints to stderr.
void silentMessage(j_common_ptr) {}

// A destination that writes straight into the tail of a std::vector, growing
// it when full and cutting the unused tail at the end (or after an error).
struct VectorDestination {
    // First member again, since the callbacks cast cinfo->dest back to the whole struct.
    jpeg_destination_mgr pub;
    std::vector<uint8_t>* out;
    size_t used;    // bytes of *out that hold output; the rest is free space
};

constexpr size_t firstChunk = 16 * 1024;

// The vector's exceptions are caught here because they must not travel through libjpeg's C frames;
// the callbacks turn false into a library error.
bool growDestination(VectorDestination* dest, size_t extra)
{
    try {
        dest->out->resize(dest->used + extra);
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
    // resize may have moved the bytes, so the write position is worked out afresh.
    dest->pub.next_output_byte = dest->out->data() + dest->used;
    dest->pub.free_in_buffer = extra;
    return true;
}

void initDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    if (!growDestination(dest, firstChunk))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

boolean emptyOutputBuffer(j_compress_ptr cinfo)
{
    // libjpeg calls this only when the whole free space has been filled.
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    // Taken from the vector's size, as libjpeg need not have brought next_output_byte up to date
    // at this point. The size then doubles: an empty vector goes to 16,384 bytes, then 32,768,
    // then 65,536.
    dest->used = dest->out->size();
    const size_t extra = dest->used < firstChunk ? firstChunk : dest->used;
    if (!growDestination(dest, extra))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    // FALSE would ask the library to suspend instead of going on.
    return TRUE;
}

// Cuts the vector to what was written: a write position 20,000 bytes into a vector of 32,768
// leaves 20,000. A null position means no space was handed out, so used stands as it is. Nulling
// it at the end lets a repeated call keep the same length.
void settleDestination(VectorDestination* dest)
{
    if (dest->pub.next_output_byte)
        dest->used = size_t(dest->pub.next_output_byte - dest->out->data());
    dest->out->resize(dest->used);
    dest->pub.next_output_byte = nullptr;
    dest->pub.free_in_buffer = 0;
}

void termDestination(j_compress_ptr cinfo)
{
    settleDestination(reinterpret_cast<VectorDestination*>(cinfo->dest));
}

void attachDestination(jpeg_compress_struct* cinfo, VectorDestination* dest, std::vector<uint8_t>* out)
{
    dest->pub.init_destination = initDestination;
    dest->pub.empty_output_buffer = emptyOutputBuffer;
    dest->pub.term_destination = termDestination;
    dest->pub.next_output_byte = nullptr;
    dest->pub.free_in_buffer = 0;
    dest->out = out;
    // Starts at the present size, so output is appended after what the vector already holds.
    dest->used = out->size();
    cinfo->dest = &dest->pub;
}

void attachErrors(jpeg_compress_struct* cinfo, ErrorManager* err)
{
    cinfo->err = jpeg_std_error(&err->pub);
    err->pub.error_exit = errorExit;
    err->pub.output_message = silentMessage;
    err->message[0] = '\0';
}

// Both routines below hold only plain C data, so the jump back from
// errorExit skips no destructor.

bool compressTables(jpeg_compress_struct* cinfo, ErrorManager* err, VectorDestination* dest, int quality,
                    std::vector<uint8_t>* out)
{
    // Before jpeg_create_compress, which can itself report an error.
    attachErrors(cinfo, err);
    if (setjmp(err->jump)) {
        // The vector is not trimmed here, because jpegTablesStream empties it on failure.
        jpeg_destroy_compress(cinfo);
        return false;
    }
    jpeg_create_compress(cinfo);
    // Has to follow jpeg_create_compress, which zeroes the struct except for a few fields such as
    // err.
    attachDestination(cinfo, dest, out);
    // No picture is written, so a token size will do. The colour space must be set before
    // jpeg_set_defaults, which chooses the JPEG colour space from it.
    cinfo->image_width = 1;
    cinfo->image_height = 1;
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    // After jpeg_set_defaults, which sets quality 75 itself.
    jpeg_set_quality(cinfo, quality, TRUE);
    // Runs the init and term callbacks itself, so the vector has its final length on return.
    jpeg_write_tables(cinfo);
    jpeg_destroy_compress(cinfo);
    return true;
}

// On success the compressor stays open for the row calls; on failure it is destroyed here and must
// not be destroyed again.
bool startPage(jpeg_compress_struct* cinfo, ErrorManager* err, VectorDestination* dest, int32_t width, int32_t height,
               int quality, std::vector<uint8_t>* out)
{
    attachErrors(cinfo, err);
    if (setjmp(err->jump)) {
        settleDestination(dest);
        jpeg_destroy_compress(cinfo);
        return false;
    }
    jpeg_create_compress(cinfo);
    attachDestination(cinfo, dest, out);
    cinfo->image_width = JDIMENSION(width);
    cinfo->image_height = JDIMENSION(height);
    cinfo->input_components = 3;
    cinfo->in_color_space = JCS_RGB;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    // Marks the tables as already sent. The FALSE below keeps that mark; TRUE would write the
    // tables into every page.
    jpeg_suppress_tables(cinfo, TRUE);
    jpeg_start_compress(cinfo, FALSE);
    return true;
}

bool writePageRow(jpeg_compress_struct* cinfo, ErrorManager* err, VectorDestination* dest, const uint8_t* row)
{
    // The jump target set in startPage ended when that function returned, so each call sets its
    // own.
    if (setjmp(err->jump)) {
        settleDestination(dest);
        jpeg_destroy_compress(cinfo);
        return false;
    }
    // The library only reads the rows it is given.
    JSAMPROW rows[1] = {const_cast<JSAMPLE*>(row)};
    jpeg_write_scanlines(cinfo, rows, 1);
    return true;
}

bool finishPage(jpeg_compress_struct* cinfo, ErrorManager* err, VectorDestination* dest)
{
    if (setjmp(err->jump)) {
        settleDestination(dest);
        jpeg_destroy_compress(cinfo);
        return false;
    }
    // Reports an error if fewer rows than the stated height were written; otherwise it flushes the
    // output and calls termDestination.
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    return true;
}

} // namespace

std::vector<uint8_t> jpegTablesStream(int32_t quality)
{
    std::vector<uint8_t> out;
    if (!isAllowedJpegQuality(quality))
        return out;
    jpeg_compress_struct cinfo;
    ErrorManager err;
    VectorDestination dest;
    // A partly written stream must not pass for tables; decodeAbbreviatedJpeg takes an empty one
    // as failure.
    if (!compressTables(&cinfo, &err, &dest, int(quality), &out))
        out.clear();
    return out;
}

// Lives on the heap behind state_, so the addresses libjpeg keeps in cinfo.err and cinfo.dest hold
// from call to call.
struct PageJpegWriter::State {
    jpeg_compress_struct cinfo;
    ErrorManager err;
    VectorDestination dest;
    bool active = false;  // a page is started and not yet over

    // The helper that failed has already destroyed cinfo, so active goes false to stop abandon()
    // destroying it twice.
    bool failed(std::string* error)
    {
        active = false;
        if (error)
            *error = err.message;
        return false;
    }
};

PageJpegWriter::PageJpegWriter() : state_(std::make_unique<State>()) {}

PageJpegWriter::~PageJpegWriter()
{
    // With a page open this still trims the caller's vector, which must therefore outlive the
    // page.
    abandon();
}

bool PageJpegWriter::start(int32_t width, int32_t height, std::vector<uint8_t>& out, std::string* error,
                           int32_t quality)
{
    abandon();
    State& s = *state_;
    if (!isAllowedJpegQuality(quality)) {
        if (error)
            *error = "the JPEG quality is not from 1 to 100";
        return false;
    }
    if (!startPage(&s.cinfo, &s.err, &s.dest, width, height, int(quality), &out))
        return s.failed(error);
    s.active = true;
    return true;
}

bool PageJpegWriter::writeRow(const uint8_t* row, std::string* error)
{
    State& s = *state_;
    if (!s.active) {
        if (error)
            *error = "no page started";
        return false;
    }
    return writePageRow(&s.cinfo, &s.err, &s.dest, row) || s.failed(error);
}

bool PageJpegWriter::finish(std::string* error)
{
    State& s = *state_;
    if (!s.active) {
        if (error)
            *error = "no page started";
        return false;
    }
    // Cleared beforehand because finishPage destroys cinfo whether it succeeds or not.
    s.active = false;
    return finishPage(&s.cinfo, &s.err, &s.dest) || s.failed(error);
}

void PageJpegWriter::abandon()
{
    State& s = *state_;
    if (!s.active)
        return;
    s.active = false;
    settleDestination(&s.dest);
    jpeg_destroy_compress(&s.cinfo);
}

bool encodeAbbreviatedJpeg(const PageImage& page, std::vector<uint8_t>& out, std::string* error, int32_t quality)
{
    // writeRow reads 3 * width bytes from each row, so stride and buffer are checked against that:
    // a 100 x 50 page needs a stride of at least 300 and 15,000 bytes.
    if (page.width <= 0 || page.height <= 0 || page.stride < size_t(page.width) * 3
        || page.pixels.size() < page.stride * size_t(page.height)) {
        if (error)
            *error = "page image is empty";
        return false;
    }
    PageJpegWriter writer;
    if (!writer.start(page.width, page.height, out, error, quality))
        return false;
    for (int32_t y = 0; y < page.height; ++y) {
        if (!writer.writeRow(page.row(y), error))
            return false;
    }
    return writer.finish(error);
}

namespace {

// Plain C data only: the jump back from errorExit skips no destructor.
bool decompressPage(jpeg_decompress_struct* info, ErrorManager* err, const std::vector<uint8_t>& tables,
                    const std::vector<uint8_t>& stream, PagePixels* out, int32_t maxSide)
{
    if (setjmp(err->jump))
        return false;
    // The tables-only stream first, as a player reads a part's JPEGTables.
    jpeg_mem_src(info, tables.data(), static_cast<unsigned long>(tables.size()));
    // FALSE accepts a stream without a picture; its tables stay in info for the page that follows.
    jpeg_read_header(info, FALSE);
    jpeg_mem_src(info, stream.data(), static_cast<unsigned long>(stream.size()));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    // Set after the header is read, since reading it resets the output settings.
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    if (info->output_components != 3 || info->output_width > JDIMENSION(maxSide)
        || info->output_height > JDIMENSION(maxSide))
        return false;
    out->width = int32_t(info->output_width);
    out->height = int32_t(info->output_height);
    const size_t rowBytes = size_t(out->width) * 3;
    // Makes sure the rows fit the buffer the caller sized from pageSize.
    if (out->rgb.size() < rowBytes * size_t(out->height))
        return false;
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = out->rgb.data() + size_t(info->output_scanline) * rowBytes;
        jpeg_read_scanlines(info, &row, 1);
    }
    jpeg_finish_decompress(info);
    return true;
}

// The size the stream says, read without decoding it.
bool pageSize(jpeg_decompress_struct* info, ErrorManager* err, const std::vector<uint8_t>& tables,
              const std::vector<uint8_t>& stream, int32_t* width, int32_t* height)
{
    if (setjmp(err->jump))
        return false;
    jpeg_mem_src(info, tables.data(), static_cast<unsigned long>(tables.size()));
    jpeg_read_header(info, FALSE);
    jpeg_mem_src(info, stream.data(), static_cast<unsigned long>(stream.size()));
    if (jpeg_read_header(info, TRUE) != JPEG_HEADER_OK)
        return false;
    *width = int32_t(info->image_width);
    *height = int32_t(info->image_height);
    // Ends this reading but keeps info usable, so decompressPage can start the stream again.
    jpeg_abort_decompress(info);
    return true;
}

} // namespace

bool decodeAbbreviatedJpeg(const std::vector<uint8_t>& stream, PagePixels& out, int32_t maxSide, int32_t quality)
{
    // Built once and kept for the default quality; another quality's tables are built at each
    // call.
    static const std::vector<uint8_t> defaultTables = jpegTablesStream();
    const std::vector<uint8_t> otherTables =
        quality == defaultJpegQuality ? std::vector<uint8_t>() : jpegTablesStream(quality);
    const std::vector<uint8_t>& tables = quality == defaultJpegQuality ? defaultTables : otherTables;
    out = PagePixels{};
    if (tables.empty())
        return false;
    jpeg_decompress_struct info{};
    ErrorManager err{};
    info.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = errorExit;
    err.pub.output_message = silentMessage;
    jpeg_create_decompress(&info);
    int32_t width = 0, height = 0;
    // The size is read first so that maxSide bounds the allocation, and so that the vector grows
    // here, outside the frames a jump skips.
    bool ok = pageSize(&info, &err, tables, stream, &width, &height) && width >= 1 && height >= 1
              && width <= maxSide && height <= maxSide;
    if (ok) {
        try {
            out.rgb.resize(size_t(width) * size_t(height) * 3);
        } catch (const std::bad_alloc&) {
            ok = false;
        }
    }
    ok = ok && decompressPage(&info, &err, tables, stream, &out, maxSide) && out.width == width
         && out.height == height;
    // Needed on both outcomes, as neither helper destroys info.
    jpeg_destroy_decompress(&info);
    if (!ok)
        out = PagePixels{};
    return ok;
}

} // namespace pagrin
