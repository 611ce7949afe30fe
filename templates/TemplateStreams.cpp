/*
 * Turns assembled scripts, a warning picture and, for the part template, JPEG tables into
 * serialized SWF tags. Each builder checks its inputs first, then adds tags to an SwfMovie in
 * stream order. It uses the identifier returned for each definition in the tags that refer to it,
 * so a definition has to be added before its placement. Helpers make the button, the clips and the
 * bitmap. They report failure by an empty result with the reason in the shared error string, and
 * the builders pass that on. Only after the identifiers have been checked does the writer produce
 * bytes.
 */
#include "templates/TemplateStreams.h"

#include "swf/SwfBitmapShape.h"
#include "swf/SwfBuffer.h"
#include "swf/SwfControlTags.h"
#include "swf/SwfDefineBits.h"
#include "swf/SwfDefineButton2.h"
#include "swf/SwfDefineShape.h"
#include "swf/SwfDefineSprite.h"
#include "swf/SwfMovie.h"
#include "swf/SwfWriter.h"
#include "templates/TemplateScripts.h"

#include <memory>
#include <utility>

namespace pagrin {

namespace {

// Every exported movie is written with this profile; the templates' strings
// are ASCII, so the profile changes none of their bytes.
SwfProfile templateProfile()
{
    return SwfProfile::flashLite11();
}

const SwfColor white{255, 255, 255, 255};

// On failure the assembler has already put its reason into error, and the name is set in front of
// it, as in "clip frame 3: ...". The caller gets null and has only to return.
std::unique_ptr<SwfActionList> assembleOrFail(const ScriptAssembler& script, const std::string& name,
                                              std::string& error)
{
    auto list = script.assemble(templateProfile(), error);
    if (!list) {
        error = name + ": " + error;
        return nullptr;
    }
    // The dereferenced result is an lvalue holding a unique_ptr, which can't be copied, so it has
    // to be moved out explicitly.
    return std::move(*list);
}

// Lossless format 5: every pixel as 0xFF, red, green, blue (no row padding at
// four bytes a pixel); the writer compresses it.
std::unique_ptr<SwfBitmap> losslessBitmap(const TemplateRgbImage& picture)
{
    // Relies on checkPicture having run: width and height are copied as they are, and nothing here
    // compares them with the number of bytes in rgb.
    auto bitmap = std::make_unique<SwfBitmap>();
    bitmap->format = SwfBitmap::Rgb32;
    bitmap->width = picture.width;
    bitmap->height = picture.height;
    // Three bytes a pixel grow to four: 209 x 30 pixels come in as 18810 bytes and go out as
    // 25080. The cast makes the product a size_t.
    bitmap->data.reserve(static_cast<size_t>(picture.width) * picture.height * 4);
    // The bound i + 2 keeps all three reads inside the vector, and an empty picture runs the loop
    // no times.
    for (size_t i = 0; i + 2 < picture.rgb.size(); i += 3) {
        bitmap->data.push_back(0xFF);
        bitmap->data.push_back(picture.rgb[i]);
        bitmap->data.push_back(picture.rgb[i + 1]);
        bitmap->data.push_back(picture.rgb[i + 2]);
    }
    return bitmap;
}

// Both the declared size and the byte count have to match, because losslessBitmap fills the pixel
// data from the bytes but takes the dimensions from the fields. For the part warning that means
// 171 x 30 and 15390 bytes.
bool checkPicture(const TemplateRgbImage& picture, uint16_t width, std::string& error)
{
    if (picture.width != width || picture.height != warningHeight ||
        picture.rgb.size() != static_cast<size_t>(width) * warningHeight * 3) {
        error = "the warning picture must be " + std::to_string(width) + " x " + std::to_string(warningHeight) +
                " pixels, not " + std::to_string(picture.width) + " x " + std::to_string(picture.height);
        return false;
    }
    return true;
}

// Places a character at the origin. A script can address an instance by path only if it has a
// name, so the flag and the name are set together; null leaves both alone, as for the key catcher.
std::unique_ptr<SwfPlaceObject2> placeNamed(uint16_t characterId, uint16_t depth, const char* name)
{
    auto place = SwfPlaceObject2::place(characterId, 0, 0, depth);
    if (name) {
        place->flags |= SwfPlaceObject2::HasName;
        place->name = name;
    }
    return place;
}

// The button gets key conditions but no shape records, so it draws nothing and only reacts to
// keys. Conditions are added in the order keyCatcherScripts gives them, and the first script that
// fails to assemble gives up the whole button.
std::unique_ptr<SwfDefineButton2> keyCatcher(std::string& error)
{
    auto button = std::make_unique<SwfDefineButton2>();
    button->trackAsMenu = 0;
    for (const KeyScript& key : keyCatcherScripts()) {
        auto actions = assembleOrFail(key.script, "key " + std::to_string(key.keyCode), error);
        if (!actions)
            return nullptr;
        SwfButtonCondAction condition;
        condition.conditions = swfKeyPressCondition(key.keyCode);
        condition.actions = std::move(actions);
        button->condActions.push_back(std::move(condition));
    }
    return button;
}

// Builds the clip's own nested timeline: for each frame the script, then the label if there is
// one, then ShowFrame, which closes the frame. A tag added after ShowFrame would belong to the
// next frame. Frames are counted from 1 in error messages.
std::unique_ptr<SwfDefineSprite> subroutineClip(std::string& error)
{
    auto timeline = std::make_unique<SwfMovie>();
    timeline->setProfile(templateProfile());
    int frame = 0;
    for (const ClipFrame& clipFrame : subroutineClipFrames()) {
        ++frame;
        auto actions = assembleOrFail(clipFrame.script, "clip frame " + std::to_string(frame), error);
        if (!actions)
            return nullptr;
        timeline->addTag(std::make_unique<SwfDoAction>(std::move(actions)), false);
        if (!clipFrame.label.empty())
            timeline->addTag(swfFrameLabel(clipFrame.label), false);
        timeline->addTag(std::make_unique<SwfShowFrame>(), false);
    }
    timeline->addTag(std::make_unique<SwfEnd>(), false);
    return std::make_unique<SwfDefineSprite>(std::move(timeline));
}

// A clip with one frame and no content. It is placed under the name "pages_mc", so that scripts
// have a target to address before any page is there.
std::unique_ptr<SwfDefineSprite> emptyClip()
{
    auto timeline = std::make_unique<SwfMovie>();
    timeline->setProfile(templateProfile());
    timeline->addTag(std::make_unique<SwfShowFrame>(), false);
    timeline->addTag(std::make_unique<SwfEnd>(), false);
    return std::make_unique<SwfDefineSprite>(std::move(timeline));
}

// Identifiers come from the movie in stream order, which is what the template
// loader gives them again; a mismatch with the references written into other
// tags would be a fault in this file.
bool expectId(uint16_t got, uint16_t expected, std::string& error)
{
    // The check runs after the tags are built, so a definition inserted, dropped or moved in a
    // builder shows up here as an error instead of shifting the numbers unnoticed.
    if (got != expected) {
        error = "definition got identifier " + std::to_string(got) + " instead of " + std::to_string(expected);
        return false;
    }
    return true;
}

// The length comes first in the container but is known only once every tag is written. The records
// therefore go into the writer's own buffer, and are then copied behind their size.
std::vector<uint8_t> containerOf(const SwfMovie& movie)
{
    SwfWriter writer(movie.profile());
    for (size_t i = 0; i < movie.tagCount(); ++i)
        movie.tagAt(i)->accept(writer);
    const std::vector<uint8_t>& records = writer.output().bytes();

    SwfBuffer container;
    container.writeU32(static_cast<uint32_t>(records.size()));
    container.writeBytes(records.data(), records.size());
    return container.bytes();
}

} // namespace

// The order of the calls below fixes both the frames and the identifiers 1 to 5. Adding a
// definition in between means changing the expected numbers at the end as well.
std::optional<std::vector<uint8_t>> buildIndexTemplate(const TemplateRgbImage& warning, std::string& error)
{
    if (!checkPicture(warning, indexWarningWidth, error))
        return std::nullopt;

    SwfMovie movie;
    movie.setProfile(templateProfile());

    // Frame 1: start-up.
    movie.addTag(std::make_unique<SwfSetBackgroundColor>(white), true);
    auto startUp = assembleOrFail(indexStartScript(), "start-up script", error);
    if (!startUp)
        return std::nullopt;
    movie.addTag(std::make_unique<SwfDoAction>(std::move(startUp)), true);
    movie.addTag(std::make_unique<SwfShowFrame>(), true);

    // Frame 2: the viewer.
    auto viewer = assembleOrFail(indexViewerScript(), "viewer script", error);
    if (!viewer)
        return std::nullopt;
    movie.addTag(std::make_unique<SwfDoAction>(std::move(viewer)), true);
    auto button = keyCatcher(error);
    if (!button)
        return std::nullopt;
    // Adding a definition returns the identifier it was given, which the placement on the next
    // line needs.
    const uint16_t buttonId = movie.addTag(std::move(button), true);
    movie.addTag(placeNamed(buttonId, 1, nullptr), true);
    auto clip = subroutineClip(error);
    if (!clip)
        return std::nullopt;
    const uint16_t clipId = movie.addTag(std::move(clip), true);
    movie.addTag(placeNamed(clipId, 3, "callClip_mc"), true);
    const uint16_t pagesId = movie.addTag(emptyClip(), true);
    movie.addTag(placeNamed(pagesId, 5, "pages_mc"), true);
    movie.addTag(std::make_unique<SwfShowFrame>(), true);

    // Frame 3: the warning, centred: 209 x 30 pixels at (55, 105).
    for (uint16_t depth : {1, 3, 5})
        movie.addTag(std::make_unique<SwfRemoveObject2>(depth), true);
    // The three depths were cleared just above, so the viewer's button and clips are gone in this
    // frame and depth 1 is free for the warning.
    const uint16_t bitmapId = movie.addTag(std::make_unique<SwfDefineBitsLossless>(losslessBitmap(warning)), true);
    // The position is part of the shape itself here, given in pixels, so the shape can be placed
    // at the origin.
    auto shape = swfBitmapRectangle(bitmapId, 55, 105, indexWarningWidth, warningHeight,
                                    SwfOutlineStart::BottomRight);
    const uint16_t shapeId = movie.addTag(std::make_unique<SwfDefineShape>(std::move(shape)), true);
    movie.addTag(placeNamed(shapeId, 1, nullptr), true);
    movie.addTag(std::make_unique<SwfShowFrame>(), true);
    movie.addTag(std::make_unique<SwfEnd>(), true);

    // The checks stop at the first mismatch, so error names the earliest definition that is off.
    if (!expectId(buttonId, 1, error) || !expectId(clipId, 2, error) || !expectId(pagesId, 3, error) ||
        !expectId(bitmapId, 4, error) || !expectId(shapeId, 5, error))
        return std::nullopt;
    return containerOf(movie);
}

std::optional<std::vector<uint8_t>> buildPartTemplate(const TemplateRgbImage& warning,
                                                      const std::vector<uint8_t>& jpegTables, std::string& error)
{
    if (!checkPicture(warning, partWarningWidth, error))
        return std::nullopt;
    // The tables are needed for the JPEG pages, so an empty set is refused before any tag is made.
    if (jpegTables.empty()) {
        error = "no JPEG tables";
        return std::nullopt;
    }

    SwfMovie movie;
    movie.setProfile(templateProfile());
    movie.addTag(std::make_unique<SwfSetBackgroundColor>(white), true);
    auto start = assembleOrFail(partStartScript(), "part start script", error);
    if (!start)
        return std::nullopt;
    movie.addTag(std::make_unique<SwfDoAction>(std::move(start)), true);
    // In SWF the JPEGTables tag holds the encoding tables shared by the DefineBits pictures, so it
    // has to come before the first page that uses it.
    movie.addTag(std::make_unique<SwfJPEGTables>(SwfBitmap::jpeg(jpegTables)), true);

    // The warning, centred: 171 x 30 pixels drawn at the origin and placed at
    // (74, 105).
    const uint16_t bitmapId = movie.addTag(std::make_unique<SwfDefineBitsLossless>(losslessBitmap(warning)), true);
    auto shape = swfBitmapRectangle(bitmapId, 0, 0, partWarningWidth, warningHeight);
    const uint16_t shapeId = movie.addTag(std::make_unique<SwfDefineShape>(std::move(shape)), true);
    // Unlike the rectangle's pixels, placements are in twips, 20 to a pixel: 74 becomes 1480 and
    // 105 becomes 2100.
    movie.addTag(SwfPlaceObject2::place(shapeId, 74 * twipsPerPixel, 105 * twipsPerPixel, 1), true);
    movie.addTag(std::make_unique<SwfShowFrame>(), true);
    // Frame 2 begins by taking the warning off; the part builder's first page
    // completes it.
    movie.addTag(std::make_unique<SwfRemoveObject2>(1), true);

    if (!expectId(bitmapId, 1, error) || !expectId(shapeId, 2, error))
        return std::nullopt;
    // No End tag was added: a reader would stop at it and never reach the tags that the part
    // builder appends.
    return containerOf(movie);
}

} // namespace pagrin
