#pragma once
// Every script of the two templates, written with symbolic labels.
//
// The index template's scripts make up the viewer that runs on the player:
// the start-up script (main frame 1), the viewer start (main frame 2), the six
// key handlers of the invisible key catcher button, and the 17 frames of the
// subroutine clip "callClip_mc" (resting frame, four scrolls, four page and
// part subroutines). The part template has one script, the start script that
// sends a part to the page the viewer asks for.
//
// Conventions shared by all of them: every operand is pushed as one string
// (numbers too; the player converts), the page holder is addressed as
// "/pages_mc", the main timeline's variables from inside the clip as "/:name".

#include "templates/ScriptAssembler.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pagrin {

// Frame index (from 0) that the start-up script gives a player whose device
// name is not "iriver U10". Frame index 1 is the viewer: books then also read
// on other Flash Lite players and on desktop players. The warning frame (index
// 2) stays in the movie; sending such players there means putting 2 here, which
// changes neither the script's length nor its offsets.
inline constexpr uint16_t otherPlayerFrameIndex = 1;

ScriptAssembler indexStartScript();
ScriptAssembler indexViewerScript();

// Key codes of the player's keys as a key-press button condition reads them.
struct KeyCode {
    static constexpr uint8_t Left = 1;
    static constexpr uint8_t Right = 2;
    static constexpr uint8_t Up = 14;
    static constexpr uint8_t Down = 15;
    static constexpr uint8_t PageUp = 16;
    static constexpr uint8_t PageDown = 17;
};

struct KeyScript {
    uint8_t keyCode;
    ScriptAssembler script;
};
// In the order of the button's condition records: left, right, up, down,
// page up, page down.
std::vector<KeyScript> keyCatcherScripts();

struct ClipFrame {
    std::string label;  // empty for a frame without FrameLabel
    ScriptAssembler script;
};
// The 17 frames of "callClip_mc", in order.
std::vector<ClipFrame> subroutineClipFrames();

ScriptAssembler partStartScript();

} // namespace pagrin
