#include "export/PartMovieBuilder.h"

#include "core/ClipList.h"
#include "export/ExportJob.h"
#include "export/TemplateLoader.h"
#include "swf/SwfBitmap.h"
#include "swf/SwfBitmapShape.h"
#include "swf/SwfDefineBits.h"
#include "swf/SwfDefineShape.h"
#include "swf/SwfMovie.h"
#include "swf/SwfTag.h"
#include "swf/SwfWriter.h"

#include <filesystem>
#include <system_error>

namespace pagrin {

namespace {

constexpr uint16_t pageDepth = 1;
// The template defines two characters; each page takes two more ids.
constexpr int32_t lastCharacterId = 0xFFFF;

const char* const folderMessage = "파일을 넣을 폴더를 만들 수 없습니다.";

SwfProfile movieProfile()
{
    return SwfProfile::flashLite11();
}

} // namespace

PartMovie::PartMovie(std::unique_ptr<SwfMovie> movie) : movie_(std::move(movie)) {}

PartMovie::~PartMovie() = default;

std::unique_ptr<PartMovie> PartMovie::start()
{
    std::unique_ptr<SwfMovie> movie = loadTemplateMovie(movieProfile(), TemplateId::Part);
    if (!movie)
        return nullptr;
    movie->setFrameRect(SwfRect(0, 0, 320 * twipsPerPixel, 240 * twipsPerPixel));
    return std::unique_ptr<PartMovie>(new PartMovie(std::move(movie)));
}

bool PartMovie::hasRoomFor(const PreparedClip& clip) const
{
    const int32_t needed = 2 * static_cast<int32_t>(clip.pages.size());
    return int32_t(movie_->nextCharacterId()) - 1 + needed <= lastCharacterId;
}

void PartMovie::addClip(PreparedClip&& clip)
{
    for (std::vector<uint8_t>& stream : clip.pages)
        addPage(std::move(stream), clip.displayWidth, clip.displayHeight);
}

void PartMovie::addPage(std::vector<uint8_t> stream, int32_t width, int32_t height)
{
    jpegBytes_ += stream.size();
    ++pageCount_;

    auto bitmap = std::make_unique<SwfBitmap>();
    bitmap->isJpeg = true;
    bitmap->hasAlpha = false;
    bitmap->data = std::move(stream);
    const uint16_t bitmapId = movie_->addTag(std::make_unique<SwfDefineBits>(std::move(bitmap)), true);

    // The page's rectangle at the origin, its bitmap shown pixel for pixel.
    auto shape = swfBitmapRectangle(bitmapId, 0, 0, width, height);
    const uint16_t shapeId = movie_->addTag(std::make_unique<SwfDefineShape>(std::move(shape)), true);

    if (firstInPart_) {
        movie_->addTag(SwfPlaceObject2::place(shapeId, 0, 0, pageDepth), false);
        firstInPart_ = false;
    } else {
        movie_->addTag(SwfPlaceObject2::replace(shapeId, pageDepth), false);
    }
    movie_->addTag(std::make_unique<SwfShowFrame>(), false);
}

bool PartMovie::finishAndSave(const std::string& path, uint64_t& bytes)
{
    movie_->addTag(std::make_unique<SwfEnd>(), false);
    SwfWriter writer(movie_->profile());
    writer.writeMovie(*movie_);
    bytes = writer.output().size();
    return writer.saveToFile(path);
}

bool buildPartMovies(ExportJob& job)
{
    const std::string folder = partsFolderPath(job);
    std::error_code ec;
    std::filesystem::create_directory(folder, ec);  // an existing folder is fine
    if (!std::filesystem::is_directory(folder, ec)) {
        job.listener->showMessage(folderMessage);
        return false;
    }

    std::unique_ptr<PartMovie> part = PartMovie::start();
    if (!part)
        return false;
    int32_t partNumber = 1;

    auto savePart = [&](PartMovie& movie) {
        const std::string path = folder + std::to_string(partNumber) + ".swf";
        uint64_t bytes = 0;
        if (!movie.finishAndSave(path, bytes))
            return false;
        job.listener->partWritten(partNumber, path, bytes);
        ++partNumber;
        return true;
    };

    const int32_t clipCount = job.clipCount;
    ClipPipeline pipeline(*job.clips, clipCount, job.options, job.workerThreads);
    for (int32_t i = 0; i < clipCount; ++i) {
        const Clip* clip = job.clips->clipAt(i);
        PreparedClip prepared = pipeline.take(i);
        if (!prepared.usable) {
            if (clip)
                job.listener->clipSkipped(i, clip->name, prepared.reason);
            continue;
        }

        // Character ids are 16 bits: a part that cannot take the clip's pages
        // is closed before it, as if it had reached maxPartSize.
        if (!part->hasRoomFor(prepared)) {
            if (!savePart(*part) || !(part = PartMovie::start())) {
                pipeline.stop();
                return false;
            }
        }
        job.pageTotal.fetch_add(static_cast<int32_t>(prepared.pages.size()));
        part->addClip(std::move(prepared));

        if (part->jpegBytes() >= uint64_t(std::max(job.options.maxPartSize, 0))
            && i + 1 < clipCount) {
            if (!savePart(*part) || !(part = PartMovie::start())) {
                pipeline.stop();
                return false;
            }
        }

        if (job.running.load() == 0) {
            pipeline.stop();
            job.cancelled.store(1);
            return false;
        }

        job.currentClip.store(i);
        job.partCount.store(partNumber);
        job.listener->clipConverted(clip->name);
    }

    return savePart(*part);
}

} // namespace pagrin
