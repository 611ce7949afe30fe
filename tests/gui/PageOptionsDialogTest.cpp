// The options dialog's group "Pages": its controls and texts, their values
// both ways, the values the spin boxes take, OK and Cancel.

#include "GuiTestSupport.h"

#include "app/OptionsDialog.h"
#include "app/Settings.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

#include <memory>

namespace pagrin::test {
namespace {

// Drives the dialog through its widgets, found by object name, and compares a value in up to three
// places: the control, the ExportOptions record given to the dialog, and the settings file read
// back from disk. open() has to run before any accessor, since they all search the current dialog.
// The record is shared by the dialogs a test opens one after another, so what OK stored in it is
// what the next open() shows.
class PageOptionsDialogTest : public ::testing::Test {
protected:
    // Replaces the dialog of an earlier open(), so widget pointers taken before are dead
    // afterwards. It is shown with show(), not run with exec(), which would block the test in a
    // loop of its own.
    void open()
    {
        dialog = std::make_unique<OptionsDialog>(options);
        dialog->show();
    }

    template <typename Widget>
    Widget* child(const char* name) const
    {
        auto* widget = dialog->findChild<Widget*>(QString::fromLatin1(name));
        // Reports a missing widget by its name. ASSERT_NE cannot stand here, because it returns
        // without a value.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    QGroupBox* group() const { return child<QGroupBox>("pagesGroup"); }
    QCheckBox* trim() const { return child<QCheckBox>("trimMarginsCheck"); }
    QCheckBox* levels() const { return child<QCheckBox>("autoLevelsCheck"); }
    QLabel* gammaLabel() const { return child<QLabel>("gammaLabel"); }
    QDoubleSpinBox* gamma() const { return child<QDoubleSpinBox>("gammaSpin"); }
    QCheckBox* sharpen() const { return child<QCheckBox>("sharpenCheck"); }
    QLabel* qualityLabel() const { return child<QLabel>("jpegQualityLabel"); }
    QSpinBox* quality() const { return child<QSpinBox>("jpegQualitySpin"); }
    QPushButton* ok() const { return child<QPushButton>("okButton"); }
    QPushButton* cancel() const { return child<QPushButton>("cancelButton"); }

    ExportOptions stored() const
    {
        AppState state;
        ExportOptions stored;
        // Starts from values that differ from the defaults, so a field that loading leaves alone
        // is noticed: gamma would read 2.9 where the test wants 1.0.
        stored.trimMargins = stored.autoLevels = stored.sharpen = true;
        stored.gamma = 2.9;
        stored.jpegQuality = 3;
        loadSettings(state, stored);
        return stored;
    }

    // Members are destroyed in reverse order: the dialog goes first, while the options it was
    // given and the temporary settings still exist.
    TemporarySettings settings;
    CapturedWarnings warnings;
    ExportOptions options;
    std::unique_ptr<OptionsDialog> dialog;
};

TEST_F(PageOptionsDialogTest, TheGroupHoldsTheControlsWithTheirTexts)
{
    open();
    EXPECT_EQ(group()->title(), QStringLiteral("페이지"));
    // The list's type is spelled out because the accessors return different pointer types, from
    // which no common one is deduced.
    for (QWidget* control : std::initializer_list<QWidget*>{trim(), levels(), gamma(), sharpen(), quality()})
        EXPECT_TRUE(group()->isAncestorOf(control)) << control->objectName().toStdString();
    EXPECT_EQ(trim()->text(), QStringLiteral("여백 자르기(&T)"));
    EXPECT_EQ(levels()->text(), QStringLiteral("명암 고르기(&O)"));
    EXPECT_EQ(gammaLabel()->text(), QStringLiteral("감마(&G):"));
    EXPECT_EQ(sharpen()->text(), QStringLiteral("크기 조절 뒤 선명하게(&A)"));
    EXPECT_EQ(qualityLabel()->text(), QStringLiteral("JPEG 품질(&Q):"));
    // A label's mnemonic moves the focus to its buddy; without one, Alt+G and Alt+Q would reach no
    // spin box.
    EXPECT_EQ(gammaLabel()->buddy(), gamma());
    EXPECT_EQ(qualityLabel()->buddy(), quality());
}

TEST_F(PageOptionsDialogTest, TheControlsAreReachedByTheirMnemonics)
{
    open();
    dialog->activateWindow();
    // The application has a focus widget only while one of its windows is active, and the loop
    // sends its keys there.
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
    const struct {
        Qt::Key key;
        QWidget* control;
    } mnemonics[] = {
        {Qt::Key_T, trim()},    {Qt::Key_O, levels()},  {Qt::Key_G, gamma()},
        {Qt::Key_A, sharpen()}, {Qt::Key_Q, quality()},
    };
    for (const auto& entry : mnemonics) {
        SCOPED_TRACE(entry.control->objectName().toStdString());
        // Each key goes to the control the step before has reached. Only the focus is compared,
        // not what the key did to a check box.
        QTest::keyClick(QApplication::focusWidget(), entry.key, Qt::AltModifier);
        EXPECT_EQ(QApplication::focusWidget(), entry.control);
    }
}

TEST_F(PageOptionsDialogTest, OpensWithTheDefaultsOrTheStoredValues)
{
    open();
    EXPECT_FALSE(trim()->isChecked());
    EXPECT_FALSE(levels()->isChecked());
    EXPECT_EQ(gamma()->value(), 1.0);
    EXPECT_EQ(gamma()->text(), QStringLiteral("1.00"));
    EXPECT_FALSE(sharpen()->isChecked());
    EXPECT_EQ(quality()->value(), 75);

    // The record is changed behind the closed comparison above; a new dialog is needed to read it.
    options.trimMargins = true;
    options.autoLevels = true;
    options.gamma = 1.8;
    options.sharpen = true;
    options.jpegQuality = 30;
    open();
    EXPECT_TRUE(trim()->isChecked());
    EXPECT_TRUE(levels()->isChecked());
    EXPECT_EQ(gamma()->value(), 1.8);
    EXPECT_TRUE(sharpen()->isChecked());
    EXPECT_EQ(quality()->value(), 30);
}

TEST_F(PageOptionsDialogTest, OkStoresTheValuesAndWritesThemAndCancelDoesNot)
{
    open();
    trim()->click();
    levels()->click();
    gamma()->setValue(2.2);
    sharpen()->click();
    quality()->setValue(90);
    cancel()->click();
    EXPECT_EQ(dialog->result(), QDialog::Rejected);
    EXPECT_FALSE(options.trimMargins);
    EXPECT_FALSE(options.autoLevels);
    EXPECT_EQ(options.gamma, 1.0);
    EXPECT_FALSE(options.sharpen);
    EXPECT_EQ(options.jpegQuality, 75);
    // Has to be checked before the first OK: neither opening nor cancelling may create the file.
    EXPECT_FALSE(QFile::exists(settings.filePath()));

    // The cancelled edits left the record as it was, so the same clicks again turn the three boxes
    // from off to on.
    open();
    trim()->click();
    levels()->click();
    gamma()->setValue(2.2);
    sharpen()->click();
    quality()->setValue(90);
    ok()->click();
    EXPECT_TRUE(warnings.texts().isEmpty());
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_TRUE(options.trimMargins);
    EXPECT_TRUE(options.autoLevels);
    EXPECT_EQ(options.gamma, 2.2);
    EXPECT_TRUE(options.sharpen);
    EXPECT_EQ(options.jpegQuality, 90);
    // Read back from the file, apart from the record in memory, which the dialog could have
    // changed without writing.
    const ExportOptions file = stored();
    EXPECT_TRUE(file.trimMargins);
    EXPECT_TRUE(file.autoLevels);
    EXPECT_EQ(file.gamma, 2.2);
    EXPECT_TRUE(file.sharpen);
    EXPECT_EQ(file.jpegQuality, 90);

    // And back off again.
    open();
    // click() toggles, and the boxes open checked now, so the same calls switch them off. This
    // shows that default values overwrite the stored ones.
    trim()->click();
    levels()->click();
    gamma()->setValue(1.0);
    sharpen()->click();
    quality()->setValue(75);
    ok()->click();
    const ExportOptions off = stored();
    EXPECT_FALSE(off.trimMargins);
    EXPECT_FALSE(off.autoLevels);
    EXPECT_EQ(off.gamma, 1.0);
    EXPECT_FALSE(off.sharpen);
    EXPECT_EQ(off.jpegQuality, 75);
}

TEST_F(PageOptionsDialogTest, TheSpinBoxesTakeOnlyAllowedValues)
{
    open();
    const struct {
        double asked;
        double taken;
    } gammas[] = {{0.1, 0.5}, {0.5, 0.5}, {3.0, 3.0}, {7.0, 3.0}, {-1.0, 0.5}};
    // Values outside 0.5 to 3.0 move to the nearer end: 7.0 becomes 3.0 and -1.0 becomes 0.5,
    // while the ends themselves stay.
    for (const auto& c : gammas) {
        gamma()->setValue(c.asked);
        EXPECT_EQ(gamma()->value(), c.taken) << c.asked;
    }
    const struct {
        int asked;
        int taken;
    } qualities[] = {{0, 1}, {1, 1}, {100, 100}, {101, 100}, {-5, 1}};
    // The same for whole numbers from 1 to 100: 0 and -5 become 1, and 101 becomes 100.
    for (const auto& c : qualities) {
        quality()->setValue(c.asked);
        EXPECT_EQ(quality()->value(), c.taken) << c.asked;
    }

    // Typed text that is no allowed value does not get in.
    quality()->setValue(50);
    // With everything selected a typed character would replace the number, not add to it.
    quality()->selectAll();
    QTest::keyClicks(quality(), QStringLiteral("x"));
    EXPECT_EQ(quality()->value(), 50);
    gamma()->setValue(1.5);
    gamma()->selectAll();
    QTest::keyClicks(gamma(), QStringLiteral("9"));
    // Makes the box read its typed text now. Which value follows from a 9 is left open; it only
    // has to lie in the range.
    gamma()->interpretText();
    EXPECT_LE(gamma()->value(), 3.0);
    EXPECT_GE(gamma()->value(), 0.5);

    ok()->click();
    EXPECT_TRUE(isAllowedGamma(options.gamma));
    EXPECT_EQ(options.jpegQuality, 50);
}

// A record that holds values the dialog could not have given (the command
// line's checks are not the dialog's): the dialog opens with the defaults in
// their place, and OK stores those.
TEST_F(PageOptionsDialogTest, ValuesOutOfRangeOpenAsTheDefaults)
{
    // Unlike setValue(), opening does not move a value to the nearer end: 9.0 gives 1.0, not 3.0,
    // and 0 gives 75, not 1.
    options.gamma = 9.0;
    options.jpegQuality = 0;
    open();
    EXPECT_EQ(gamma()->value(), 1.0);
    EXPECT_EQ(quality()->value(), 75);
    ok()->click();
    EXPECT_EQ(options.gamma, 1.0);
    EXPECT_EQ(options.jpegQuality, 75);
}

// A gamma of more decimals, written in the file by hand, shows rounded and
// stays as it was unless another one is chosen.
TEST_F(PageOptionsDialogTest, AFinerGammaStaysUnlessAnotherIsChosen)
{
    options.gamma = 1.234;
    open();
    EXPECT_EQ(gamma()->text(), QStringLiteral("1.23"));
    // Changes another control, so OK has something to store while the gamma is untouched. Storing
    // the box's own value would turn 1.234 into 1.23.
    trim()->click();
    ok()->click();
    EXPECT_EQ(options.gamma, 1.234);

    open();
    gamma()->setValue(1.5);
    ok()->click();
    EXPECT_EQ(options.gamma, 1.5);
}

}  // namespace
}  // namespace pagrin::test
