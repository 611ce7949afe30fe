#include "export/ExportJob.h"
#include "export/TemplateLoader.h"
#include "swf/SwfAction.h"
#include "swf/SwfBitmapShape.h"
#include "swf/SwfMovie.h"
#include "swf/SwfTag.h"
#include "swf/SwfWriter.h"

namespace pagrin {

namespace {

// The builder edits the first frame's script, which is the template's second tag.
constexpr size_t firstScriptIndex = 1;

} // namespace

bool buildIndexMovie(const std::string& indexPath, const std::string& partFolderUrl,
                     int32_t totalParts)
{
    if (partFolderUrl.empty() || totalParts < 1)
        return false;

    const SwfProfile profile = SwfProfile::flashLite11();
    std::unique_ptr<SwfMovie> movie = loadTemplateMovie(profile, TemplateId::Index);
    if (!movie || movie->tagCount() <= firstScriptIndex)
        return false;
    movie->setFrameRect(SwfRect(0, 0, 320 * twipsPerPixel, 240 * twipsPerPixel));

    // The two variables go in front of everything the viewer runs. The
    // template's branches are relative and all lie behind them.
    auto variables = std::make_unique<SwfActionList>();
    variables->addPushString("totalParts");
    variables->addPushString(std::to_string(totalParts));
    variables->addSetVariable();
    variables->addPushString("partFolderPath");
    variables->addPushString(partFolderUrl);
    variables->addSetVariable();

    auto* raw = dynamic_cast<SwfRawTag*>(movie->tagAt(firstScriptIndex));
    if (raw == nullptr || raw->code != SwfTagCode::DoAction)
        return false;
    std::unique_ptr<SwfDoAction> script =
        parseRawDoAction(profile, std::make_unique<SwfRawTag>(raw->code, raw->body));
    if (!script || !script->actions)
        return false;
    script->actions->insertAll(0, *variables);
    movie->replaceTagAt(firstScriptIndex, std::move(script));

    SwfWriter writer(movie->profile());
    writer.writeMovie(*movie);
    return writer.saveToFile(indexPath);
}

} // namespace pagrin
