/*
 * Makes the index movie from its template and saves it. The template's second tag holds a raw
 * script, which is parsed into an action list, given assignments of totalParts and partFolderPath
 * at its front, and put back in the same position. The movie is then serialized in memory and
 * saved in one call. Every check on the arguments and the template returns before that save, so a
 * refused build writes nothing.
 */
#include "export/IndexMovieBuilder.h"

#include "swf/SwfAction.h"
#include "swf/SwfBitmapShape.h"
#include "swf/SwfFileSave.h"
#include "swf/SwfMovie.h"
#include "swf/SwfPlayerScreen.h"
#include "swf/SwfTag.h"
#include "swf/SwfWriter.h"
#include "templates/TemplateLoader.h"

namespace pagrin {

namespace {

// The builder edits the first frame's script, which is the template's second tag.
constexpr size_t firstScriptIndex = 1;

ExportResult brokenTemplate()
{
    ExportResult result = ExportResult::failed(ExportFailure::TemplateBroken);
    result.templateId = TemplateId::Index;
    return result;
}

} // namespace

ExportResult buildIndexMovie(const std::string& indexPath, const std::string& partFolderUrl, int32_t totalParts,
                             FileSync sync)
{
    if (partFolderUrl.empty() || totalParts < 1)
        return ExportResult::failed(ExportFailure::IndexMovie, indexPath,
                                    std::make_error_code(std::errc::invalid_argument));

    const SwfProfile profile = SwfProfile::flashLite11();
    LoadedTemplate loaded = loadTemplate(profile, TemplateId::Index);
    if (loaded.fault == TemplateFault::Missing) {
        ExportResult result = ExportResult::failed(ExportFailure::TemplateMissing);
        result.templateId = TemplateId::Index;
        return result;
    }
    std::unique_ptr<SwfMovie> movie = std::move(loaded.movie);
    // The script is read at index 1, so a template with a single tag is refused here (1 <= 1)
    // before tagAt is asked for it.
    if (!movie || movie->tagCount() <= firstScriptIndex)
        return brokenTemplate();
    movie->setFrameRect(SwfRect(0, 0, playerScreenWidth * twipsPerPixel, playerScreenHeight * twipsPerPixel));

    // The two variables go in front of everything the viewer runs. The
    // template's branches are relative and all lie behind them.
    auto variables = std::make_unique<SwfActionList>();
    variables->addPushString("totalParts");
    // Setting a variable pops the value first and then the name, so the name is pushed first. The
    // count goes in as text: 12 parts give "12".
    variables->addPushString(std::to_string(totalParts));
    variables->addSetVariable();
    variables->addPushString("partFolderPath");
    variables->addPushString(partFolderUrl);
    variables->addSetVariable();

    auto* raw = dynamic_cast<SwfRawTag*>(movie->tagAt(firstScriptIndex));
    if (raw == nullptr || raw->code != SwfTagCode::DoAction)
        return brokenTemplate();
    // The raw tag still belongs to the movie, so the parser gets a copy of its code and body to
    // own.
    std::unique_ptr<SwfDoAction> script =
        parseRawDoAction(profile, std::make_unique<SwfRawTag>(raw->code, raw->body));
    if (!script || !script->actions)
        return brokenTemplate();
    script->actions->insertAll(0, *variables);
    movie->replaceTagAt(firstScriptIndex, std::move(script));

    SwfWriter writer(movie->profile());
    writer.writeMovie(*movie);
    if (std::error_code error = saveFileWhole(indexPath, writer.output().bytes(), sync))
        return ExportResult::failed(ExportFailure::IndexMovie, indexPath, error);
    return ExportResult::done();
}

} // namespace pagrin
