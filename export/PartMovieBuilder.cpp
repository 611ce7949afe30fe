/*
 * Turns the prepared clips of an export into numbered part movies. A PartMovie starts from the
 * part template, and each page adds a bitmap, a shape that shows it, a placement and a frame.
 * buildPartMovies takes the clips from a ClipPipeline in list order, asks a PartRule where a part
 * ends, and fills one PartMovie at a time. A failure or cancel inside the loop stops the pipeline
 * and returns with the totals reached so far.
 */
#include "export/PartMovieBuilder.h"

#include "core/ClipList.h"
#include "export/ExportJob.h"
#include "export/Folders.h"
#include "export/PartRule.h"
#include "image/PageJpeg.h"
#include "swf/SwfBitmap.h"
#include "swf/SwfBitmapShape.h"
#include "swf/SwfDefineBits.h"
#include "swf/SwfDefineShape.h"
#include "swf/SwfFileSave.h"
#include "swf/SwfMovie.h"
#include "swf/SwfPlayerScreen.h"
#include "swf/SwfTag.h"
#include "swf/SwfTagCode.h"
#include "swf/SwfWriter.h"
#include "worker/WorkerPool.h"

#include <system_error>

namespace pagrin {

namespace {

// Pages share this one depth, so each new page takes the place of the one before it.
constexpr uint16_t pageDepth = 1;
// Character ids are 16 bits; the template's characters take the first.
constexpr int32_t lastCharacterId = 0xFFFF;

SwfProfile movieProfile()
{
    return SwfProfile::flashLite11();
}

// Puts the tables of `quality` into the movie's JPEGTables tag; false when
// it has none, or there are no such tables.
bool useJpegTables(SwfMovie& movie, int32_t quality)
{
    // The pages are abbreviated JPEG streams without tables of their own, so the movie's tables
    // must be those of the quality the pages were encoded with.
    std::vector<uint8_t> tables = jpegTablesStream(quality);
    if (tables.empty())
        return false;
    for (size_t i = 0; i < movie.tagCount(); ++i) {
        auto* raw = dynamic_cast<SwfRawTag*>(movie.tagAt(i));
        if (raw && raw->code == uint16_t(SwfTagCode::JPEGTables)) {
            raw->body = std::move(tables);
            // The tag's length is kept apart from its body and must follow the new size.
            raw->length = uint32_t(raw->body.size());
            return true;
        }
    }
    return false;
}

} // namespace

// Counts the ids still free up to 65535: if the template's next id is 5, ids 1 to 4 are taken and
// 65535 - 4 = 65531 remain. The count reads movie_, not the moved-from parameter, so movie_ must
// be declared ahead of idsForPages_.
PartMovie::PartMovie(std::unique_ptr<SwfMovie> movie)
    : movie_(std::move(movie)), idsForPages_(lastCharacterId - (int32_t(movie_->nextCharacterId()) - 1))
{
}

PartMovie::~PartMovie() = default;

// Returns null on failure, with the reason in `fault`.
std::unique_ptr<PartMovie> PartMovie::start(TemplateFault& fault, int32_t jpegQuality)
{
    LoadedTemplate loaded = loadTemplate(movieProfile(), TemplateId::Part);
    fault = loaded.fault;
    std::unique_ptr<SwfMovie> movie = std::move(loaded.movie);
    if (!movie)
        return nullptr;
    // The template holds the tables of the default quality.
    if (jpegQuality != defaultJpegQuality && !useJpegTables(*movie, jpegQuality)) {
        fault = TemplateFault::Broken;
        return nullptr;
    }
    movie->setFrameRect(SwfRect(0, 0, playerScreenWidth * twipsPerPixel, playerScreenHeight * twipsPerPixel));
    return std::unique_ptr<PartMovie>(new PartMovie(std::move(movie)));
}


void PartMovie::addClip(PreparedClip&& clip)
{
    for (std::vector<uint8_t>& stream : clip.pages)
        addPage(std::move(stream), clip.displayWidth, clip.displayHeight);
}

void PartMovie::addPage(std::vector<uint8_t> stream, int32_t width, int32_t height)
{
    // The size is read here because the stream is moved into the bitmap below.
    jpegBytes_ += stream.size();
    ++pageCount_;

    auto bitmap = std::make_unique<SwfBitmap>();
    bitmap->isJpeg = true;
    bitmap->hasAlpha = false;
    bitmap->data = std::move(stream);
    // The bitmap is added first because the shape refers to it by the id this call returns. A page
    // thus uses two character ids.
    const uint16_t bitmapId = movie_->addTag(std::make_unique<SwfDefineBits>(std::move(bitmap)), true);

    // The page's rectangle at the origin, its bitmap shown pixel for pixel.
    auto shape = swfBitmapRectangle(bitmapId, 0, 0, width, height);
    const uint16_t shapeId = movie_->addTag(std::make_unique<SwfDefineShape>(std::move(shape)), true);

    // Only the first page is placed on an empty depth; later ones replace the shape already there.
    if (firstInPart_) {
        movie_->addTag(SwfPlaceObject2::place(shapeId, 0, 0, pageDepth), false);
        firstInPart_ = false;
    } else {
        movie_->addTag(SwfPlaceObject2::replace(shapeId, pageDepth), false);
    }
    movie_->addTag(std::make_unique<SwfShowFrame>(), false);
}

// Call this once, after the last page: the end tag it adds closes the movie. `bytes` is set even
// when the save fails.
std::error_code PartMovie::finishAndSave(const std::string& path, uint64_t& bytes, FileSync sync)
{
    movie_->addTag(std::make_unique<SwfEnd>(), false);
    SwfWriter writer(movie_->profile());
    writer.writeMovie(*movie_);
    bytes = writer.output().size();
    return saveFileWhole(path, writer.output().bytes(), sync);
}

namespace {

ExportResult templateFailure(TemplateFault fault)
{
    ExportResult result = ExportResult::failed(fault == TemplateFault::Missing ? ExportFailure::TemplateMissing
                                                                               : ExportFailure::TemplateBroken);
    result.templateId = TemplateId::Part;
    return result;
}

} // namespace

ExportResult buildPartMovies(ExportJob& job)
{
    return buildPartMovies(job, partsFolderPath(job));
}

ExportResult buildPartMovies(ExportJob& job, const std::string& folder, FileSync sync)
{
    if (std::error_code error = makeFolder(folder))
        return ExportResult::failed(ExportFailure::PartsFolder, folder, error);

    TemplateFault fault = TemplateFault::None;
    const int32_t quality = job.options.jpegQuality;
    std::unique_ptr<PartMovie> part = PartMovie::start(fault, quality);
    if (!part)
        return templateFailure(fault);
    int32_t partNumber = 1;

    // Numbers the file with partNumber and advances it only after a successful save, so a failure
    // reports the number of the part that failed.
    auto savePart = [&](PartMovie& movie) {
        const std::string path = folder + std::to_string(partNumber) + ".swf";
        uint64_t bytes = 0;
        if (std::error_code error = movie.finishAndSave(path, bytes, sync)) {
            ExportResult failed = ExportResult::failed(ExportFailure::PartMovie, path, error);
            failed.partNumber = partNumber;
            return failed;
        }
        job.listener->partWritten(partNumber, path, bytes);
        ++partNumber;
        return ExportResult::done();
    };
    // Closes the part being filled and starts the next one.
    auto nextPart = [&] {
        ExportResult saved = savePart(*part);
        if (!saved.ok())
            return saved;
        // On failure `part` is left null, so callers must return without touching it again.
        if (!(part = PartMovie::start(fault, quality)))
            return templateFailure(fault);
        return saved;
    };

    int32_t pageCount = 0;
    int32_t filledParts = 0;  // the number of the part that holds the last page
    int32_t skippedCount = 0;
    const auto withTotals = [&](ExportResult result) {
        result.pageCount = pageCount;
        result.partCount = filledParts;
        result.skippedCount = skippedCount;
        return result;
    };

    const int32_t clipCount = job.clipCount;
    // Each part starts from the same template, so the first part's free ids hold as the limit for
    // all of them.
    PartRule rule(job.options, clipCount, part->idsForPages());
    // Declared ahead of the pipeline so that it is destroyed after it; the pipeline's threads need
    // the pool until they end.
    std::unique_ptr<WorkerPool> ownPool;
    WorkerPool* pool = job.pool;
    if (pool == nullptr) {
        WorkerPoolOptions workers;
        // The pipeline below is given the same two numbers, so the pool gets one worker for each
        // of its threads.
        workers.workers = ClipPipeline::threadsFor(job.workerThreads, clipCount);
        workers.memoryCapMiB = uint64_t(job.options.workerMemoryMiB);
        ownPool = std::make_unique<WorkerPool>(std::move(workers));
        pool = ownPool.get();
    }
    ClipPipeline pipeline(*job.clips, clipCount, job.options, job.workerThreads, *pool);
    for (int32_t i = 0; i < clipCount; ++i) {
        const Clip* clip = job.clips->clipAt(i);
        // Taken for every index, even where the list has no clip, because take() must be called in
        // unbroken order.
        PreparedClip prepared = pipeline.take(i);
        if (!prepared.usable) {
            if (clip) {
                ++skippedCount;
                job.listener->clipSkipped(i, clipPlace(*clip), prepared.reason);
            }
            continue;
        }

        const int32_t pages = static_cast<int32_t>(prepared.pages.size());
        // A clip's pages stay together in one part, so the open part is closed first when the rule
        // says so. The rule starts its new count only after the old part is saved.
        if (rule.closesBefore(pages)) {
            if (ExportResult closed = nextPart(); !closed.ok()) {
                pipeline.stop();
                return withTotals(closed);
            }
            rule.startNextPart();
        }
        // Summed before addClip, which moves the pages away.
        uint64_t jpegBytes = 0;
        for (const std::vector<uint8_t>& page : prepared.pages)
            jpegBytes += page.size();
        pageCount += pages;
        part->addClip(std::move(prepared));

        if (rule.add(i, pages, jpegBytes)) {
            if (ExportResult closed = nextPart(); !closed.ok()) {
                pipeline.stop();
                return withTotals(closed);
            }
            rule.startNextPart();
        }

        // A cancel drops the open part unsaved; parts closed earlier have already been written.
        if (job.cancelRequested.load()) {
            pipeline.stop();
            return withTotals(ExportResult::cancelled());
        }

        filledParts = partNumber;
        job.listener->clipConverted(i, partNumber, clip->name);
    }

    // The open part is saved even when no clip was usable: 1.swf is then written without pages and
    // partCount stays 0.
    return withTotals(savePart(*part));
}

} // namespace pagrin
