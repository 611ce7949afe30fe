#pragma once
// Loads a template (a length-prefixed run of SWF tag records held in the
// program) into a new movie of raw tags, kept byte for byte, and turns a raw
// DoAction of such a movie into an editable one.
//
// Container form: a u32 N (little-endian), then N bytes of tag records exactly
// as they follow an SWF file header. Every record becomes a SwfRawTag, the End
// tag included; definitions receive the movie's identifiers 1, 2, 3, ... in
// stream order, so a template must number its definitions that way.

#include "swf/SwfMovie.h"
#include "swf/SwfProfile.h"
#include "swf/SwfTag.h"
#include "templates/TemplateResources.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace pagrin {

// Why a template gave no movie.
enum class TemplateFault {
    None,
    Missing,  // the program holds no template of that id
    Broken,   // its bytes are refused (below)
};

struct LoadedTemplate {
    std::unique_ptr<SwfMovie> movie;  // null unless fault is None
    TemplateFault fault = TemplateFault::None;
};

// The embedded template `id` as a movie with `profile`, or why there is none.
LoadedTemplate loadTemplate(SwfProfile profile, TemplateId id);

// The same, the movie alone: null when the template is missing or refused.
std::unique_ptr<SwfMovie> loadTemplateMovie(SwfProfile profile, TemplateId id);

// Where loadTemplate takes the stored bytes from: templateResource, unless a
// test has put another source in place (to see a missing or damaged
// template through the whole export). An empty source brings the stored
// templates back; returns the source that was in place. Not to be changed
// while an export runs.
using TemplateSource = std::function<std::span<const uint8_t>(TemplateId)>;
TemplateSource setTemplateSource(TemplateSource source);

// The same from the bytes of a resource S bytes long. Null when S is 4 or
// less, when N is more than S - 4, or when the N bytes do not divide into
// whole records (a header or body cut off by their end). Bytes after the N
// bytes are ignored.
std::unique_ptr<SwfMovie> loadTemplateMovie(SwfProfile profile, std::span<const uint8_t> resource);

// The raw DoAction's body (as many bytes as its declared length) read as an
// action list under `profile`, wrapped in a new SwfDoAction. Consumes the raw
// tag in every case. Null for a null tag or a tag that is not a DoAction.
std::unique_ptr<SwfDoAction> parseRawDoAction(SwfProfile profile, std::unique_ptr<SwfRawTag> rawTag);

} // namespace pagrin
