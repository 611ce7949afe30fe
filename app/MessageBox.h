#pragma once
// The one way the program shows a message: an OK button, the warning icon and
// the caption "Pagrin". Tests put a sink in place of the box to read the texts.

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace pagrin {

void showWarning(QWidget* parent, const QString& text);

// Replaces the message box (an empty sink brings the box back); returns the
// sink that was in place.
using WarningSink = std::function<void(QWidget* parent, const QString& text)>;
WarningSink setWarningSink(WarningSink sink);

// A text the engine hands up (UTF-8), in the window's language like every
// text of the window; a text the window does not know is shown as it came.
QString engineText(const std::string& text);

} // namespace pagrin
