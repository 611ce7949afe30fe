#pragma once
// The one way the program shows a message: an OK button, the warning icon and
// the caption "Pagrin". Tests put a sink in place of the box to read the texts.

#include <QString>

#include <functional>
#include <string>

class QWidget;

namespace pagrin {

// A message: its text, a line under it that says more (the cause: a path and
// the system's reason), and details the user may unfold (a list).
struct Warning {
    QString text;
    QString informative;
    QString details;
};

void showWarning(QWidget* parent, const QString& text);
void showWarning(QWidget* parent, const Warning& warning);

// Replaces the message box (an empty sink brings the box back); returns the
// sink that was in place.
using WarningSink = std::function<void(QWidget* parent, const Warning& warning)>;
WarningSink setWarningSink(WarningSink sink);

} // namespace pagrin
