#include "templates/TemplateScripts.h"

#include "swf/SwfActionCode.h"
#include "swf/SwfPlayerScreen.h"

#include <functional>
#include <string>
#include <utility>

namespace pagrin {

namespace {

using Code = SwfActionCode;
// A piece of script: an expression leaves one value on the stack, a
// statement leaves nothing.
using Emit = std::function<void(ScriptAssembler&)>;

constexpr const char* pagesClip = "/pages_mc";
constexpr uint16_t viewerFrameIndex = 1;
constexpr uint8_t loadIntoSprite = 0x40;  // GetURL2: load the movie into the target, no variables
constexpr uint8_t gotoAndStop = 0x00;

// SWF 4 property numbers.
enum Property : int { X = 0, Y = 1, CurrentFrame = 4, TotalFrames = 5, Width = 8, Height = 9, Target = 11 };

// ---- expressions ----

Emit text(std::string value)
{
    return [value = std::move(value)](ScriptAssembler& a) { a.push(value); };
}

// The player's screen size, pushed as text like every other number.
Emit screenWidth()
{
    return text(std::to_string(playerScreenWidth));
}

Emit screenHeight()
{
    return text(std::to_string(playerScreenHeight));
}

Emit variable(std::string name)
{
    return [name = std::move(name)](ScriptAssembler& a) {
        a.push(name);
        a.op(Code::GetVariable);
    };
}

// The empty target names the timeline the script runs on.
Emit property(std::string target, Property number)
{
    return [target = std::move(target), number](ScriptAssembler& a) {
        a.push(target);
        a.push(std::to_string(number));
        a.op(Code::GetProperty);
    };
}

Emit page(Property number)
{
    return property(pagesClip, number);
}

Emit binary(Emit left, Emit right, uint8_t code)
{
    return [left = std::move(left), right = std::move(right), code](ScriptAssembler& a) {
        left(a);
        right(a);
        a.op(code);
    };
}

Emit add(Emit l, Emit r) { return binary(std::move(l), std::move(r), Code::Add); }
Emit subtract(Emit l, Emit r) { return binary(std::move(l), std::move(r), Code::Subtract); }
Emit multiply(Emit l, Emit r) { return binary(std::move(l), std::move(r), Code::Multiply); }
Emit equals(Emit l, Emit r) { return binary(std::move(l), std::move(r), Code::Equals); }
Emit less(Emit l, Emit r) { return binary(std::move(l), std::move(r), Code::Less); }
Emit stringEquals(Emit l, Emit r) { return binary(std::move(l), std::move(r), Code::StringEquals); }
Emit join(Emit l, Emit r) { return binary(std::move(l), std::move(r), Code::StringAdd); }

Emit negate(Emit test)
{
    return [test = std::move(test)](ScriptAssembler& a) {
        test(a);
        a.op(Code::Not);
    };
}

// SWF 4 has no way to duplicate a stack value, so the left test runs twice:
// once to be kept as the result, once to decide whether the right one runs.
Emit either(Emit left, Emit right)
{
    return [left = std::move(left), right = std::move(right)](ScriptAssembler& a) {
        const std::string done = a.newLabel();
        left(a);
        left(a);
        a.ifTrue(done);
        a.op(Code::Pop);
        right(a);
        a.label(done);
    };
}

Emit both(Emit left, Emit right)
{
    return [left = std::move(left), right = std::move(right)](ScriptAssembler& a) {
        const std::string done = a.newLabel();
        left(a);
        left(a);
        a.op(Code::Not);
        a.ifTrue(done);
        a.op(Code::Pop);
        right(a);
        a.label(done);
    };
}

// ---- statements ----

Emit sequence(std::initializer_list<Emit> steps)
{
    return [list = std::vector<Emit>(steps)](ScriptAssembler& a) {
        for (const Emit& step : list)
            step(a);
    };
}

Emit action(uint8_t code)
{
    return [code](ScriptAssembler& a) { a.op(code); };
}

Emit setVariable(std::string name, Emit value)
{
    return [name = std::move(name), value = std::move(value)](ScriptAssembler& a) {
        a.push(name);
        value(a);
        a.op(Code::SetVariable);
    };
}

Emit setProperty(std::string target, Property number, Emit value)
{
    return [target = std::move(target), number, value = std::move(value)](ScriptAssembler& a) {
        a.push(target);
        a.push(std::to_string(number));
        value(a);
        a.op(Code::SetProperty);
    };
}

Emit setPage(Property number, Emit value)
{
    return setProperty(pagesClip, number, std::move(value));
}

Emit pageToOrigin()
{
    return sequence({setPage(X, text("0")), setPage(Y, text("0"))});
}

// FSCommand2 takes the count (command plus arguments), the command, then the
// arguments; its result is not used.
Emit deviceCommand(std::string name, Emit argument)
{
    return [name = std::move(name), argument = std::move(argument)](ScriptAssembler& a) {
        argument(a);
        a.push(name);
        a.push("2");
        a.op(Code::FSCommand2);
        a.op(Code::Pop);
    };
}

Emit deviceCommand(std::string name)
{
    return [name = std::move(name)](ScriptAssembler& a) {
        a.push(name);
        a.push("1");
        a.op(Code::FSCommand2);
        a.op(Code::Pop);
    };
}

Emit loadPart(Emit folder, Emit partNumber)
{
    return [folder = std::move(folder), partNumber = std::move(partNumber)](ScriptAssembler& a) {
        folder(a);
        partNumber(a);
        a.op(Code::StringAdd);
        a.push(".swf");
        a.op(Code::StringAdd);
        a.push(pagesClip);
        a.getUrl2(loadIntoSprite);
    };
}

Emit runSubroutine(const std::string& label)
{
    return [target = "/callClip_mc:" + label](ScriptAssembler& a) {
        a.push(target);
        a.call();
    };
}

Emit startScroll(const std::string& label)
{
    return [target = "/callClip_mc:" + label](ScriptAssembler& a) {
        a.push(target);
        a.gotoFrame2(SwfActionGotoFrame2::Play);
    };
}

Emit tellPages(Emit statement)
{
    return [statement = std::move(statement)](ScriptAssembler& a) {
        a.setTarget(pagesClip);
        statement(a);
        a.setTarget("");
    };
}

Emit ifThen(Emit test, Emit then)
{
    return [test = std::move(test), then = std::move(then)](ScriptAssembler& a) {
        const std::string done = a.newLabel();
        test(a);
        a.op(Code::Not);
        a.ifTrue(done);
        then(a);
        a.label(done);
    };
}

Emit ifThenElse(Emit test, Emit then, Emit otherwise)
{
    return [test = std::move(test), then = std::move(then), otherwise = std::move(otherwise)](ScriptAssembler& a) {
        const std::string elseLabel = a.newLabel();
        const std::string done = a.newLabel();
        test(a);
        a.op(Code::Not);
        a.ifTrue(elseLabel);
        then(a);
        a.jump(done);
        a.label(elseLabel);
        otherwise(a);
        a.label(done);
    };
}

ScriptAssembler script(std::initializer_list<Emit> statements)
{
    ScriptAssembler a;
    for (const Emit& statement : statements)
        statement(a);
    a.op(Code::End);
    return a;
}

// ---- the subroutine clip ----

// Seen from "callClip_mc": the main timeline's variables.
Emit mainVariable(const std::string& name) { return variable("/:" + name); }

Emit loadCurrentPart()
{
    return loadPart(mainVariable("partFolderPath"), mainVariable("currentPart"));
}

Emit savePlace(Emit frame)
{
    Emit place = join(join(join(join(join(text("currentPart="), mainVariable("currentPart")), text("&gotoLastFrame=")),
                                mainVariable("gotoLastFrame")),
                           text("&gotoFrame=")),
                      std::move(frame));
    return deviceCommand("SetPersistentData", std::move(place));
}

Emit stepPart(uint8_t code)
{
    return setVariable("/:currentPart", binary(mainVariable("currentPart"), text("1"), code));
}

// "CF is not greater than 2 and 1 is less than currentPart".
Emit atFirstPageOfLaterPart()
{
    return both(negate(less(text("2"), page(CurrentFrame))), less(text("1"), mainVariable("currentPart")));
}

ScriptAssembler gotoNextPart()
{
    return script({
        setVariable("/:gotoLastFrame", text("0")),
        setVariable("currentFrame", page(CurrentFrame)),
        ifThenElse(less(mainVariable("currentPart"), mainVariable("totalParts")),
                   sequence({stepPart(Code::Add), setVariable("/:gotoFrame", text("2")), loadCurrentPart(),
                             pageToOrigin(), setVariable("currentFrame", text("2"))}),
                   ifThen(less(page(CurrentFrame), page(TotalFrames)),
                          sequence({tellPages([](ScriptAssembler& a) {
                                        page(TotalFrames)(a);
                                        a.gotoFrame2(gotoAndStop);
                                    }),
                                    pageToOrigin(), setVariable("currentFrame", page(TotalFrames))}))),
        savePlace(variable("currentFrame")),
        action(Code::Stop),
    });
}

ScriptAssembler gotoPrevPart()
{
    return script({
        setVariable("/:gotoLastFrame", text("0")),
        setVariable("currentFrame", page(CurrentFrame)),
        ifThenElse(atFirstPageOfLaterPart(),
                   sequence({stepPart(Code::Subtract), setVariable("/:gotoFrame", text("2")), loadCurrentPart(),
                             pageToOrigin(), setVariable("currentFrame", text("2"))}),
                   ifThen(less(text("2"), page(CurrentFrame)),
                          sequence({tellPages([](ScriptAssembler& a) { a.gotoFrame(1); }), pageToOrigin(),
                                    setVariable("currentFrame", text("2"))}))),
        savePlace(variable("currentFrame")),
        action(Code::Stop),
    });
}

ScriptAssembler gotoNextPage()
{
    return script({
        setVariable("/:gotoLastFrame", text("0")),
        setVariable("currentFrame", page(CurrentFrame)),
        ifThenElse(both(equals(page(CurrentFrame), page(TotalFrames)),
                        less(mainVariable("currentPart"), mainVariable("totalParts"))),
                   sequence({stepPart(Code::Add), setVariable("/:gotoFrame", text("2")), loadCurrentPart(),
                             pageToOrigin(), setVariable("currentFrame", text("2"))}),
                   ifThen(less(page(CurrentFrame), page(TotalFrames)),
                          sequence({tellPages(action(Code::NextFrame)), pageToOrigin(),
                                    setVariable("currentFrame", page(CurrentFrame))}))),
        savePlace(variable("currentFrame")),
        action(Code::Stop),
    });
}

// The bottom of the previous part's last page, when that part has to be
// loaded first, is put in view by the part's own start script: its height is
// only known once the load has completed, after this script.
ScriptAssembler gotoPrevPage()
{
    return script({
        setVariable("/:gotoLastFrame", text("0")),
        ifThenElse(atFirstPageOfLaterPart(),
                   sequence({stepPart(Code::Subtract), setVariable("/:gotoLastFrame", text("1")), loadCurrentPart(),
                             pageToOrigin()}),
                   ifThen(less(text("2"), page(CurrentFrame)),
                          sequence({tellPages(action(Code::PreviousFrame)), pageToOrigin(),
                                    ifThen(less(screenHeight(), page(Height)),
                                           setPage(Y, subtract(screenHeight(), page(Height))))}))),
        savePlace(page(CurrentFrame)),
        action(Code::Stop),
    });
}

// Replays the step frame before this one: the clip's own frame minus one.
ScriptAssembler stepAgain()
{
    return script({[](ScriptAssembler& a) {
        property("", CurrentFrame)(a);
        a.push("1");
        a.op(Code::Subtract);
        a.gotoFrame2(SwfActionGotoFrame2::Play);
    }});
}

// The target frame of a scroll towards smaller coordinates: 160 pixels, but
// never past the far edge of the page (screen size minus page size).
ScriptAssembler scrollTargetBack(Property axis, const std::string& dest, const Emit& screen, Property size)
{
    return script({
        setVariable(dest, subtract(page(axis), text("160"))),
        ifThen(less(variable(dest), subtract(screen, page(size))),
               setVariable(dest, subtract(screen, page(size)))),
    });
}

// Towards larger coordinates: 160 pixels, but never past 0.
ScriptAssembler scrollTargetForward(Property axis, const std::string& dest)
{
    return script({
        setVariable(dest, add(page(axis), text("160"))),
        ifThen(less(text("0"), variable(dest)), setVariable(dest, text("0"))),
    });
}

// One eased step: three quarters of the remaining distance, measured before
// the move; snap to the target and stop once it is under 4 pixels.
ScriptAssembler scrollStep(Property axis, const std::string& dest, const std::string& distance, bool back)
{
    Emit remaining = back ? subtract(page(axis), variable(dest)) : subtract(variable(dest), page(axis));
    Emit moved = multiply(variable(distance), text("0.75"));
    Emit next = back ? subtract(page(axis), std::move(moved)) : add(page(axis), std::move(moved));
    return script({
        setVariable(distance, std::move(remaining)),
        setPage(axis, std::move(next)),
        ifThen(less(variable(distance), text("4")), sequence({setPage(axis, variable(dest)), action(Code::Stop)})),
    });
}

} // namespace

ScriptAssembler indexStartScript()
{
    return script({
        setVariable("currentPart", text("1")),
        setVariable("gotoLastFrame", text("0")),
        setVariable("gotoFrame", text("0")),
        deviceCommand("GetDevice", text("device")),
        ifThenElse(negate(stringEquals(variable("device"), text("iriver U10"))),
                   [](ScriptAssembler& a) { a.gotoFrame(otherPlayerFrameIndex); },
                   [](ScriptAssembler& a) { a.gotoFrame(viewerFrameIndex); }),
    });
}

// No stop at the end: the start-up script's GotoFrame already left the main
// timeline stopped.
ScriptAssembler indexViewerScript()
{
    return script({
        deviceCommand("SetSoftKeys"),
        deviceCommand("GetPersistentData", text("currentPart")),
        deviceCommand("GetPersistentData", text("gotoLastFrame")),
        deviceCommand("GetPersistentData", text("gotoFrame")),
        loadPart(variable("partFolderPath"), variable("currentPart")),
        pageToOrigin(),
    });
}

// The labels name the way the page moves: the right arrow brings the right
// part of the page into view by moving the page left.
std::vector<KeyScript> keyCatcherScripts()
{
    std::vector<KeyScript> keys;
    keys.push_back({KeyCode::Left, script({ifThenElse(equals(page(X), text("0")), runSubroutine("gotoPrevPage"),
                                                      startScroll("moveRight"))})});
    keys.push_back({KeyCode::Right,
                    script({ifThenElse(either(equals(page(X), subtract(screenWidth(), page(Width))),
                                              negate(less(screenWidth(), page(Width)))),
                                       runSubroutine("gotoNextPage"), startScroll("moveLeft"))})});
    keys.push_back({KeyCode::Up, script({ifThenElse(equals(page(Y), text("0")), runSubroutine("gotoPrevPage"),
                                                    startScroll("moveDown"))})});
    keys.push_back({KeyCode::Down,
                    script({ifThenElse(either(equals(page(Y), subtract(screenHeight(), page(Height))),
                                              negate(less(screenHeight(), page(Height)))),
                                       runSubroutine("gotoNextPage"), startScroll("moveUp"))})});
    keys.push_back({KeyCode::PageUp, script({runSubroutine("gotoPrevPart")})});
    keys.push_back({KeyCode::PageDown, script({runSubroutine("gotoNextPart")})});
    return keys;
}

std::vector<ClipFrame> subroutineClipFrames()
{
    std::vector<ClipFrame> frames;
    frames.push_back({"", script({action(Code::Stop)})});
    frames.push_back({"moveLeft", scrollTargetBack(X, "destX", screenWidth(), Width)});
    frames.push_back({"", scrollStep(X, "destX", "dx", true)});
    frames.push_back({"", stepAgain()});
    frames.push_back({"moveRight", scrollTargetForward(X, "destX")});
    frames.push_back({"", scrollStep(X, "destX", "dx", false)});
    frames.push_back({"", stepAgain()});
    frames.push_back({"moveUp", scrollTargetBack(Y, "destY", screenHeight(), Height)});
    frames.push_back({"", scrollStep(Y, "destY", "dy", true)});
    frames.push_back({"", stepAgain()});
    frames.push_back({"moveDown", scrollTargetForward(Y, "destY")});
    frames.push_back({"", scrollStep(Y, "destY", "dy", false)});
    frames.push_back({"", stepAgain()});
    frames.push_back({"gotoNextPart", gotoNextPart()});
    frames.push_back({"gotoPrevPart", gotoPrevPart()});
    frames.push_back({"gotoNextPage", gotoNextPage()});
    frames.push_back({"gotoPrevPage", gotoPrevPage()});
    return frames;
}

// Opened by itself (its _target is "/"), the part stops on its warning frame.
// Loaded by the viewer, it goes to the page asked for. When that is the last
// page, a page taller than the screen is also moved up so that its bottom is
// in view: after a step back into the previous part the viewer cannot do
// that itself, since the page's height exists only once the load is done.
ScriptAssembler partStartScript()
{
    Emit height = property("", Height);
    Emit lastPage = sequence({property("", TotalFrames),
                              [](ScriptAssembler& a) { a.gotoFrame2(gotoAndStop); },
                              ifThen(less(screenHeight(), height), setProperty("", Y, subtract(screenHeight(), height)))});
    Emit askedPage = ifThenElse(negate(equals(mainVariable("gotoFrame"), text("0"))),
                                sequence({mainVariable("gotoFrame"), [](ScriptAssembler& a) { a.gotoFrame2(gotoAndStop); }}),
                                action(Code::NextFrame));
    return script({
        ifThenElse(stringEquals(property("", Target), text("/")), action(Code::Stop),
                   ifThenElse(equals(mainVariable("gotoLastFrame"), text("1")), lastPage, askedPage)),
    });
}

} // namespace pagrin
