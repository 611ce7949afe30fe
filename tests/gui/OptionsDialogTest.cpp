// The options dialog: data exchange, the width check with its two messages,
// the check boxes that read the dialog back, enabling rules, OK and Cancel.

#include "GuiTestSupport.h"

#include "app/OptionsDialog.h"
#include "app/Settings.h"

#include <QCheckBox>
#include <QTest>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <memory>

namespace pagrin::test {
namespace {

// Drives the real dialog through its named child widgets and checks what comes out in three
// places: the widgets, the shared options record and the settings file. A test sets up options
// first, because open() builds the dialog from it, then clicks or types and reads the results. The
// lookups go through the current dialog, so open() has to come before them. GoogleTest makes a new
// fixture for each test, but within one test the options, the file and the collected warnings
// carry over from one open() to the next.
class OptionsDialogTest : public ::testing::Test {
protected:
    // Shows the dialog without exec(), so control returns at once and the test can act while it is
    // open. A second call replaces the old dialog and destroys its widgets, so pointers fetched
    // earlier must not be kept across it.
    void open()
    {
        dialog = std::make_unique<OptionsDialog>(options);
        dialog->show();
    }

    // findChild matches both the object name and the widget type, so a renamed control or one of
    // another class fails here, with the name in the message.
    template <typename Widget>
    Widget* child(const char* name) const
    {
        auto* widget = dialog->findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    // These accessors search again on each call, which keeps them right after open() has replaced
    // the dialog.
    QCheckBox* autoPaging() const { return child<QCheckBox>("autoPagingCheck"); }
    QRadioButton* leftFirst() const { return child<QRadioButton>("leftFirstRadio"); }
    QRadioButton* rightFirst() const { return child<QRadioButton>("rightFirstRadio"); }
    QCheckBox* autoSizing() const { return child<QCheckBox>("autoSizingCheck"); }
    QCheckBox* naturalSort() const { return child<QCheckBox>("naturalSortCheck"); }
    QLabel* widthLabel() const { return child<QLabel>("maxWidthLabel"); }
    QLineEdit* width() const { return child<QLineEdit>("maxWidthEdit"); }
    QLabel* widthRange() const { return child<QLabel>("maxWidthRangeLabel"); }
    QPushButton* ok() const { return child<QPushButton>("okButton"); }
    QPushButton* cancel() const { return child<QPushButton>("cancelButton"); }

    // Two messages for two failures: this one for text that gives no integer, the next for an
    // integer outside the bounds. So -400 gets the range message and an empty box gets this one.
    static QString integerMessage() { return QStringLiteral("정수를 입력하십시오."); }
    static QString rangeMessage() { return QStringLiteral("320에서 1024 사이의 정수를 입력하십시오."); }

    TemporarySettings settings;
    // Collects for the whole test, so the sizes compared in the tests are running totals.
    CapturedWarnings warnings;
    ExportOptions options;
    // Declared after options, and so destroyed before it: the dialog never outlives the record it
    // was built on.
    std::unique_ptr<OptionsDialog> dialog;
};

TEST_F(OptionsDialogTest, OpensWithTheStoredValuesAndTheirEnabling)
{
    options.imageAutoPaging = true;
    options.imageLeftPageFirst = false;
    options.imageAutoSizing = false;
    options.imageMaxWidth = 480;
    open();
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("설정"));
    EXPECT_TRUE(autoPaging()->isChecked());
    EXPECT_FALSE(leftFirst()->isChecked());
    EXPECT_TRUE(rightFirst()->isChecked());
    EXPECT_TRUE(leftFirst()->isEnabled());
    EXPECT_TRUE(rightFirst()->isEnabled());
    EXPECT_FALSE(autoSizing()->isChecked());
    // With auto sizing off the width and its label are greyed, yet the stored number is still
    // shown.
    EXPECT_FALSE(widthLabel()->isEnabled());
    EXPECT_FALSE(width()->isEnabled());
    EXPECT_EQ(width()->text(), QStringLiteral("480"));
    EXPECT_TRUE(ok()->isDefault());
}

TEST_F(OptionsDialogTest, EachControlIsReachedByItsOwnMnemonic)
{
    open();
    dialog->activateWindow();
    // Keyboard focus exists only in an active window; without this wait focusWidget() could be
    // null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    // The order matters: a check box's mnemonic also clicks it. S disables the width box and P the
    // two page order buttons, so those are tried first.
    const struct {
        Qt::Key key;
        QWidget* control;
    } mnemonics[] = {
        {Qt::Key_W, width()}, {Qt::Key_L, leftFirst()}, {Qt::Key_R, rightFirst()},
        {Qt::Key_S, autoSizing()}, {Qt::Key_P, autoPaging()},
    };
    // A line edit has no text to carry a mnemonic, so Alt+W reaches it through the label's buddy
    // link.
    EXPECT_EQ(widthLabel()->buddy(), width());
    for (const auto& entry : mnemonics) {
        SCOPED_TRACE(entry.control->objectName().toStdString());
        // The key goes to whatever the previous entry left focused, so each step has to move the
        // focus to pass.
        QTest::keyClick(QApplication::focusWidget(), entry.key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), entry.control);
    }
}

TEST_F(OptionsDialogTest, HasItsTextsAndTabOrder)
{
    open();
    EXPECT_EQ(autoPaging()->text(), QStringLiteral("자동 페이지 나누기(&P)"));
    EXPECT_EQ(leftFirst()->text(), QStringLiteral("왼쪽 페이지 우선(&L)"));
    EXPECT_EQ(rightFirst()->text(), QStringLiteral("오른쪽 페이지 우선(&R)"));
    EXPECT_EQ(autoSizing()->text(), QStringLiteral("자동 크기 조절(&S)"));
    EXPECT_EQ(widthLabel()->text(), QStringLiteral("한 페이지 최대 가로 길이(&W):"));
    EXPECT_EQ(ok()->text(), QStringLiteral("확인"));
    EXPECT_EQ(cancel()->text(), QStringLiteral("취소"));
    EXPECT_GE(dialog->width(), 368);
    EXPECT_GE(dialog->height(), 224);

    EXPECT_EQ(naturalSort()->text(), QStringLiteral("숫자를 크기 순으로 정렬 (page2가 page10보다 먼저)(&N)"));

    const QWidget* order[] = {autoPaging(),
                              leftFirst(),
                              rightFirst(),
                              autoSizing(),
                              width(),
                              child<QWidget>("trimMarginsCheck"),
                              child<QWidget>("autoLevelsCheck"),
                              child<QWidget>("gammaSpin"),
                              child<QWidget>("sharpenCheck"),
                              child<QWidget>("jpegQualitySpin"),
                              naturalSort(),
                              ok(),
                              cancel()};
    // The focus chain also holds labels and other widgets that Tab does not stop at, so these are
    // stepped over until a real stop is found.
    const auto nextTabStop = [](const QWidget* widget) {
        QWidget* next = widget->nextInFocusChain();
        // A spin box's own line edit is no tab stop of its own.
        while (!(next->focusPolicy() & Qt::TabFocus) || widget->isAncestorOf(next))
            next = next->nextInFocusChain();
        return next;
    };
    // Compares neighbours only, so the wrap from the last button back to the first control is not
    // part of the check.
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        EXPECT_EQ(nextTabStop(order[i]), order[i + 1]) << i;
}

TEST_F(OptionsDialogTest, OkStoresTheValuesAndWritesTheFourKeys)
{
    open();
    // Must come before auto paging goes off: click() does nothing on a disabled button.
    rightFirst()->click();
    autoPaging()->click();     // off, which disables the page order
    EXPECT_FALSE(rightFirst()->isEnabled());
    // Typing comes before auto sizing is turned off, since a disabled box takes no keys.
    width()->clear();
    QTest::keyClicks(width(), QStringLiteral("400px"));  // the box takes the digits
    autoSizing()->click();     // off
    ok()->click();
    EXPECT_TRUE(warnings.texts().isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_FALSE(options.imageAutoPaging);
    EXPECT_FALSE(options.imageLeftPageFirst);
    EXPECT_FALSE(options.imageAutoSizing);
    EXPECT_EQ(options.imageMaxWidth, 400);

    AppState state;
    ExportOptions stored;
    // Starts from the opposite values, so the false results below can only come from loading the
    // file.
    stored.imageAutoPaging = stored.imageLeftPageFirst = stored.imageAutoSizing = true;
    loadSettings(state, stored);
    EXPECT_FALSE(stored.imageAutoPaging);
    EXPECT_FALSE(stored.imageLeftPageFirst);
    EXPECT_FALSE(stored.imageAutoSizing);
    EXPECT_EQ(stored.imageMaxWidth, 400);
}

TEST_F(OptionsDialogTest, NumberOrderIsOnByDefaultAndStoredByOk)
{
    open();
    EXPECT_TRUE(naturalSort()->isChecked());
    naturalSort()->click();
    ok()->click();
    EXPECT_FALSE(options.naturalSort);
    AppState state;
    ExportOptions stored;
    loadSettings(state, stored);
    EXPECT_FALSE(stored.naturalSort);

    // Cancel keeps the record and the file as they were.
    open();
    // The reopened dialog starts from options, which the first OK set to false.
    EXPECT_FALSE(naturalSort()->isChecked());
    naturalSort()->click();
    cancel()->click();
    EXPECT_FALSE(options.naturalSort);
    loadSettings(state, stored);
    EXPECT_FALSE(stored.naturalSort);

    // The third round goes back from off to on, showing that OK stores both states and not just a
    // change away from the default.
    open();
    naturalSort()->click();
    ok()->click();
    EXPECT_TRUE(options.naturalSort);
    loadSettings(state, stored);
    EXPECT_TRUE(stored.naturalSort);
}

TEST_F(OptionsDialogTest, TheWidthMustBeAnIntegerFrom320To1024)
{
    // Both bounds are accepted, and the nearest integers outside them, 319 and 1025, are refused.
    const struct {
        const char* text;
        const char* message;  // null: accepted
    } cases[] = {
        {"320", nullptr},
        {"1024", nullptr},
        {"319", "320에서 1024 사이의 정수를 입력하십시오."},
        {"1025", "320에서 1024 사이의 정수를 입력하십시오."},
        {"-400", "320에서 1024 사이의 정수를 입력하십시오."},
        {"abc", "정수를 입력하십시오."},
        {"", "정수를 입력하십시오."},
    };
    for (const auto& c : cases) {
        // A collector per case, so the exact list comparison below sees this case's messages
        // alone.
        CapturedWarnings shown;
        // The accepted cases write the file and change the record. Both are reset so that a
        // refused case can show it touched neither.
        QFile::remove(settings.filePath());
        options = ExportOptions();
        open();
        // setText() bypasses the filtering of typed keys, which is how "abc" and "-400" get into
        // the box.
        width()->setText(QString::fromUtf8(c.text));
        ok()->click();
        if (!c.message) {
            EXPECT_TRUE(shown.texts().isEmpty()) << c.text;
            EXPECT_EQ(options.imageMaxWidth, QString::fromUtf8(c.text).toInt()) << c.text;
            EXPECT_FALSE(dialog->isVisible()) << c.text;
            continue;
        }
        EXPECT_EQ(shown.texts(), QStringList{QString::fromUtf8(c.message)}) << c.text;
        EXPECT_TRUE(dialog->isVisible()) << c.text;  // stays open with the text as typed
        EXPECT_EQ(width()->text(), QString::fromUtf8(c.text));
        // The whole text is selected after a refusal, so the next key typed replaces it.
        EXPECT_EQ(width()->selectedText(), width()->text());
        // 355 is the default width, left in place because a refused OK does not write to the
        // record.
        EXPECT_EQ(options.imageMaxWidth, 355) << c.text;
        EXPECT_FALSE(QFile::exists(settings.filePath())) << c.text;
    }
}

TEST_F(OptionsDialogTest, TheWidthBoxTakesDigitsAlone)
{
    open();
    width()->clear();
    // Keys arrive one at a time and are judged singly: of these nine only 4, 0 and 0 stay.
    QTest::keyClicks(width(), QStringLiteral("-4 0+0,.x"));
    EXPECT_EQ(width()->text(), QStringLiteral("400"));

    // Text that is not all digits is not inserted at all, as from the
    // clipboard.
    width()->clear();
    // The last entry is a decimal digit by Unicode's rules, so a filter built on QChar::isDigit()
    // would let it in; the box takes ASCII digits only.
    for (const char* text : {"512px", "+512", "-512", " 512", "5,120", "\xEC\x82\xBC", "\xD9\xA5"}) {  // 삼, Arabic-Indic 5
        width()->insert(QString::fromUtf8(text));
        EXPECT_EQ(width()->text(), QString()) << text;
    }
    // The same call with digits alone goes in, so the refusals above came from the text and not
    // from insert() itself.
    width()->insert(QStringLiteral("512"));
    EXPECT_EQ(width()->text(), QStringLiteral("512"));
    ok()->click();
    EXPECT_TRUE(warnings.texts().isEmpty());
    EXPECT_EQ(options.imageMaxWidth, 512);
}

TEST_F(OptionsDialogTest, TheWidthsTakenStandBesideTheBoxAndFollowAutoSizing)
{
    open();
    EXPECT_EQ(widthRange()->text(), QStringLiteral("320–1024"));
    EXPECT_TRUE(widthRange()->isVisible());
    // On the box's line, right of it, and wholly inside the dialog.
    const QRect box(width()->mapTo(dialog.get(), QPoint(0, 0)), width()->size());
    // Both rectangles are mapped to the dialog's coordinates, so they compare correctly whatever
    // the parents of the two widgets.
    const QRect range(widthRange()->mapTo(dialog.get(), QPoint(0, 0)), widthRange()->size());
    EXPECT_GE(range.left(), box.right());
    EXPECT_LE(range.left() - box.right(), 24) << "not beside the box";
    // Together with the next check this asks for vertical overlap, not equal tops, as a label and
    // an edit box may differ in height.
    EXPECT_LT(range.top(), box.bottom());
    EXPECT_GT(range.bottom(), box.top());
    EXPECT_TRUE(dialog->rect().contains(range)) << "the range is cut off";
    // A label squeezed below its size hint would clip its text even while lying inside the dialog.
    EXPECT_GE(range.width(), widthRange()->sizeHint().width()) << "the range is cut off";

    EXPECT_TRUE(widthRange()->isEnabled());
    autoSizing()->click();
    EXPECT_FALSE(widthRange()->isEnabled());
    autoSizing()->click();
    EXPECT_TRUE(widthRange()->isEnabled());
    // Covers the state set at opening, without any click to trigger it.
    options.imageAutoSizing = false;
    open();
    EXPECT_FALSE(widthRange()->isEnabled());
}

TEST_F(OptionsDialogTest, ATypedWidthOutOfRangeIsToldOnOk)
{
    const struct {
        const char* typed;
        const char* message;
    } cases[] = {
        {"2000", "320에서 1024 사이의 정수를 입력하십시오."},
        {"0", "320에서 1024 사이의 정수를 입력하십시오."},
        {"99999999999", "320에서 1024 사이의 정수를 입력하십시오."},  // ten of them stay: beyond 32 bits
        {"px", "정수를 입력하십시오."},                               // nothing typed in the end
    };
    // The options need no reset here, since no case is accepted and 355 stays throughout.
    for (const auto& c : cases) {
        CapturedWarnings shown;
        open();
        width()->clear();
        QTest::keyClicks(width(), QString::fromUtf8(c.typed));
        ok()->click();
        // A number too large for 32 bits must still count as an integer out of range, not as text
        // that is no integer.
        EXPECT_EQ(shown.texts(), QStringList{QString::fromUtf8(c.message)}) << c.typed;
        EXPECT_TRUE(dialog->isVisible()) << c.typed;
        EXPECT_EQ(width()->selectedText(), width()->text()) << c.typed;
        EXPECT_EQ(options.imageMaxWidth, 355) << c.typed;
    }
}

TEST_F(OptionsDialogTest, ABadWidthIsCheckedEvenWhileAutoSizingIsOff)
{
    options.imageAutoSizing = false;
    options.imageMaxWidth = 2000;  // from the file, out of range
    open();
    // The width box is disabled at this point, but its text is still checked and 2000 keeps the
    // dialog open.
    ok()->click();
    EXPECT_EQ(warnings.texts(), QStringList{rangeMessage()});
    EXPECT_TRUE(dialog->isVisible());

    autoSizing()->click();  // on: the click reads the dialog back and reports again
    EXPECT_EQ(warnings.texts().size(), 2);
    // The failed check does not stop the click from enabling the box, which is what lets the user
    // correct the width.
    EXPECT_TRUE(width()->isEnabled());
    width()->setText(QStringLiteral("700"));
    autoSizing()->click();  // off again, now with a good width
    EXPECT_EQ(warnings.texts().size(), 2);
    ok()->click();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_FALSE(options.imageAutoSizing);
    EXPECT_EQ(options.imageMaxWidth, 700);
}

TEST_F(OptionsDialogTest, EachCheckBoxClickReadsTheDialogAndStillSetsItsControls)
{
    open();
    width()->setText(QStringLiteral("abc"));
    autoPaging()->click();
    // The bad width is reported, and the page order buttons still follow the check box; the
    // message must not cut the click short.
    EXPECT_EQ(warnings.texts(), QStringList{integerMessage()});
    EXPECT_FALSE(leftFirst()->isEnabled());
    EXPECT_FALSE(rightFirst()->isEnabled());

    autoSizing()->click();
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(warnings.texts(), (QStringList{integerMessage(), integerMessage()}));
    EXPECT_FALSE(width()->isEnabled());
    EXPECT_FALSE(widthLabel()->isEnabled());

    autoPaging()->click();
    EXPECT_TRUE(leftFirst()->isEnabled());
    // The third message comes while the width box is disabled, so the check does not depend on
    // auto sizing.
    EXPECT_EQ(warnings.texts().size(), 3);
}

TEST_F(OptionsDialogTest, CancelChangesNothing)
{
    open();
    autoPaging()->click();
    rightFirst()->click();
    autoSizing()->click();
    // A valid width that differs from the default, set by code because the box is disabled by now.
    width()->setText(QStringLiteral("999"));
    cancel()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    const ExportOptions defaults;
    // Check box clicks read the dialog back, so this also shows that such a reading does not reach
    // options without OK.
    EXPECT_EQ(options.imageAutoPaging, defaults.imageAutoPaging);
    EXPECT_EQ(options.imageLeftPageFirst, defaults.imageLeftPageFirst);
    EXPECT_EQ(options.imageAutoSizing, defaults.imageAutoSizing);
    EXPECT_EQ(options.imageMaxWidth, defaults.imageMaxWidth);
    EXPECT_FALSE(QFile::exists(settings.filePath()));
    EXPECT_TRUE(warnings.texts().isEmpty());
}

} // namespace
} // namespace pagrin::test
