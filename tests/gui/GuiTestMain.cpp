// The window tests run on Qt's offscreen platform unless a display is chosen
// (the screenshots are taken under Xvfb with QT_QPA_PLATFORM=xcb), and in
// Korean whatever the machine's language: they compare the Korean texts.

#include "GuiTestSupport.h"

#include "app/Translations.h"

#include <QApplication>

#include <cstdio>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The file dialogs of the tests are Qt's own, whatever the desktop offers.
    QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication application(argc, argv);
    // Closing the main window of a test must not end the event loops of the
    // tests after it.
    QApplication::setQuitOnLastWindowClosed(false);
    if (pagrin::installTranslations(application, pagrin::test::koreanLocale()) != QStringLiteral("ko")) {
        std::fprintf(stderr, "The Korean translation is not built into the program\n");
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
