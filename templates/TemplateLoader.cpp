#include "templates/TemplateLoader.h"

#include "swf/SwfActionReader.h"
#include "swf/SwfTagCode.h"
#include "swf/SwfTagStream.h"

#include <algorithm>
#include <utility>

namespace pagrin {

namespace {

constexpr size_t prefixSize = 4;

uint32_t readPrefix(std::span<const uint8_t> resource)
{
    return static_cast<uint32_t>(resource[0]) | static_cast<uint32_t>(resource[1]) << 8 |
           static_cast<uint32_t>(resource[2]) << 16 | static_cast<uint32_t>(resource[3]) << 24;
}

TemplateSource& installedSource()
{
    static TemplateSource source;
    return source;
}

} // namespace

TemplateSource setTemplateSource(TemplateSource source)
{
    return std::exchange(installedSource(), std::move(source));
}

LoadedTemplate loadTemplate(SwfProfile profile, TemplateId id)
{
    const TemplateSource& source = installedSource();
    const std::span<const uint8_t> resource = source ? source(id) : templateResource(id);
    LoadedTemplate loaded;
    if (resource.empty()) {
        loaded.fault = TemplateFault::Missing;
        return loaded;
    }
    loaded.movie = loadTemplateMovie(profile, resource);
    if (!loaded.movie)
        loaded.fault = TemplateFault::Broken;
    return loaded;
}

std::unique_ptr<SwfMovie> loadTemplateMovie(SwfProfile profile, TemplateId id)
{
    return loadTemplate(profile, id).movie;
}

std::unique_ptr<SwfMovie> loadTemplateMovie(SwfProfile profile, std::span<const uint8_t> resource)
{
    if (resource.size() <= prefixSize)
        return nullptr;
    const uint32_t recordBytes = readPrefix(resource);
    if (recordBytes > resource.size() - prefixSize)
        return nullptr;

    auto movie = std::make_unique<SwfMovie>();
    movie->setProfile(profile);
    const SwfTagStreamResult result = swfReadTagStream(resource.subspan(prefixSize, recordBytes), *movie);
    // A stream that ends inside a record gives no movie at all rather than
    // the tags before the cut: a template missing its tail would still be
    // written out as a movie, silently broken (a part without its warning
    // removal, an index without its End). The built-in templates never end
    // that way, so only a damaged one is refused.
    if (!result.complete)
        return nullptr;
    return movie;
}

std::unique_ptr<SwfDoAction> parseRawDoAction(SwfProfile profile, std::unique_ptr<SwfRawTag> rawTag)
{
    if (!rawTag || rawTag->code != SwfTagCode::DoAction)
        return nullptr;
    // The declared length decides, but never more than the body holds.
    const size_t length = std::min<size_t>(rawTag->length, rawTag->body.size());
    SwfActionReader reader(profile);
    reader.setData(rawTag->body.data(), length);
    auto actions = reader.readActionList();
    rawTag.reset();
    return std::make_unique<SwfDoAction>(std::move(actions));
}

} // namespace pagrin
