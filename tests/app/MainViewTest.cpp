#include "app/MainView.h"
#include "ShellDoubles.h"
#include "app/OpenMainWindowHandler.h"
#include "app/PermissionsDialog.h"
#include "capture/ShortcutRecorderView.h"
#include "modes/ModeOverrideStore.h"
#include "modes/ModeSelectionCoordinator.h"
#include "platform/KeyCombination.h"
#include "platform/KeyNames.h"
#include "platform/UserDefaults.h"
#include "support/TestServices.h"
#include "transcription/VoiceActivityDetector.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// The order of the members matters. The view is built last from references to the members above it
// and is destroyed first, so nothing it refers to goes away before it does.
struct MainViewFixture : ::testing::Test {
    TestServices services_{AppServices::Layer::storage};
    QTemporaryDir dir;
    // Backed by a file in the temporary folder, so shortcuts stored by one test do not reach the
    // next.
    UserDefaults defaults{dir.filePath("defaults.conf")};
    InertHotkeyRegistrar hotkeys{defaults};
    MemoryPasteboard pasteboard;
    FakeCoordinator coordinator;
    FixedModeCatalog catalog;
    VoiceActivityDetector voiceActivity;
    ModeSelectionCoordinator modes{services_.modeOverride(), voiceActivity, &catalog};
    int fallbackCalls = 0;
    MainView view{MainView::Services{hotkeys, pasteboard, &modes, [this] { ++fallbackCalls; }}};

    void SetUp() override { view.setCoordinator(&coordinator); }
    // The handler is global and may capture a local variable of the test that set it, so it is
    // emptied before the next test can call it.
    void TearDown() override { openMainWindowHandler() = nullptr; }
};

TEST_F(MainViewFixture, TheTranscriptShowsOnlyWhileTheDictationSucceeded) {
    // A child of a hidden window is never visible, so without this call the checks for a hidden
    // transcript would prove nothing.
    view.show();
    const QList<AppState> others{AppState::idle(), AppState::recording(), AppState::processing(),
                                 AppState::queued(2), AppState::error("No speech")};
    for (const AppState& state : others) {
        coordinator.setState(state);
        EXPECT_FALSE(view.transcriptSection()->isVisible()) << int(state.kind());
    }
    coordinator.setState(AppState::success("Hello there"));
    EXPECT_TRUE(view.transcriptSection()->isVisible());
    EXPECT_EQ(view.transcriptLabel()->text(), "Hello there");

    // Leaves success and comes back, to show that the section hides again and that the second text
    // replaces the first.
    coordinator.setState(AppState::recording());
    EXPECT_FALSE(view.transcriptSection()->isVisible());
    coordinator.setState(AppState::success("Second"));
    EXPECT_EQ(view.transcriptLabel()->text(), "Second");
}

TEST_F(MainViewFixture, WithoutACoordinatorNoTranscriptIsShown) {
    // The success arrives while the coordinator is still attached, so removing it has to take away
    // a transcript that was already there.
    coordinator.setState(AppState::success("Hello"));
    view.setCoordinator(nullptr);
    view.show();
    EXPECT_FALSE(view.transcriptSection()->isVisible());
}

TEST_F(MainViewFixture, CopyReplacesTheClipboardWithTheTranscriptEvenWhenEmpty) {
    // With older text on the pasteboard, a copy that did nothing would be noticed.
    pasteboard.setText("older");
    coordinator.setState(AppState::success("Dictated words"));
    view.show();
    QTest::mouseClick(view.copyButton(), Qt::LeftButton);
    EXPECT_EQ(pasteboard.text(), "Dictated words");

    coordinator.setState(AppState::success(""));
    // Called directly rather than through the button. An empty transcript still overwrites the
    // words copied before.
    view.copyTranscript();
    EXPECT_EQ(pasteboard.text(), "");
}

TEST_F(MainViewFixture, TheOpenButtonUsesTheInstalledHandlerElseShowsTheMainWindowItself) {
    view.show();
    // No handler is installed at this point, so the click falls back to the callback given to the
    // view.
    QTest::mouseClick(view.openButton(), Qt::LeftButton);
    EXPECT_EQ(fallbackCalls, 1);

    int handlerCalls = 0;
    openMainWindowHandler() = [&] { ++handlerCalls; };
    QTest::mouseClick(view.openButton(), Qt::LeftButton);
    EXPECT_EQ(handlerCalls, 1);
    // Still one from the first click: an installed handler replaces the fallback instead of
    // running beside it.
    EXPECT_EQ(fallbackCalls, 1);
}

TEST_F(MainViewFixture, OneRecorderPerSmartkeyStoresUnderItsName) {
    QStringList names;
    for (ShortcutRecorderView* recorder : view.findChildren<ShortcutRecorderView*>())
        names << recorder->name();
    // The children are found in the order of the widget tree, so this fixes the order of the rows
    // too. The lookup of the edit recorder at index 1 below depends on it.
    EXPECT_EQ(names, QStringList({"holdToRecord", "triggerTolvaEdit", "triggerTolvaAssistant",
                                  "triggerTolvaPerplexity", "holdToRecordSecondaryLanguage"}));
    QStringList labels;
    for (const auto& [label, name] : MainView::smartkeyRows())
        labels << label;
    // The two trailing spaces belong to the label, which is why the width test further down trims
    // the text before measuring it.
    EXPECT_EQ(labels.first(), "Recording Smartkey  ");

    ShortcutRecorderView* edit = view.findChildren<ShortcutRecorderView*>().at(1);
    view.show();
    edit->editor()->setFocus();
    edit->editor()->setKeySequence(QKeySequence(Qt::META | Qt::Key_E));
    // Setting a sequence from code does not send this signal, so it is sent by hand to act like a
    // user who has finished typing.
    Q_EMIT edit->editor()->editingFinished();
    ASSERT_TRUE(hotkeys.shortcut("triggerTolvaEdit").has_value());
    EXPECT_EQ(hotkeys.shortcut("triggerTolvaEdit")->key, Qt::Key_E);
    // Clearing has to reach both places, the stored shortcut and the text in the field.
    QTest::mouseClick(edit->clearButton(), Qt::LeftButton);
    EXPECT_FALSE(hotkeys.shortcut("triggerTolvaEdit").has_value());
    EXPECT_TRUE(edit->editor()->keySequence().isEmpty());
}

TEST_F(MainViewFixture, WithoutAModeSelectionThereIsNoModeOverrideSection) {
    // A null mode selection is allowed and means that the section is left out.
    MainView bare(MainView::Services{hotkeys, pasteboard, nullptr, {}});
    QStringList texts;
    for (QLabel* label : bare.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_FALSE(texts.contains("Mode Override"));
    EXPECT_TRUE(texts.contains("Permissions"));
    texts.clear();
    // The counterpart: the fixture's view does have a mode selection and shows the heading, so its
    // absence above comes from the null pointer.
    for (QLabel* label : view.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains("Mode Override"));
}

} // namespace

TEST_F(MainViewFixture, TheAccessibilityRowStatesEachCheckWithWhatToDo) {
    EXPECT_EQ(PermissionsDialog::checksText(true, true),
              "Microphone: an input device exists.\n\nPasting: this X11 session offers the XTEST extension.");

    view.show();
    view.accessibilityButton()->click(); // no permission service here: both checks fail
    QMessageBox* box = nullptr;
    // The click returns while the message box is still open and hands back no pointer to it, so
    // the box is looked up among the top-level windows. Hidden boxes are skipped.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<QMessageBox*>(widget); candidate && candidate->isVisible())
            box = candidate;
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), "Permissions");
    const QString text = box->informativeText();
    EXPECT_TRUE(text.startsWith("Microphone: no input device was found. Connect a microphone"))
        << text.toStdString();
    EXPECT_TRUE(text.contains("Pasting: not possible here. Pasting text needs an X11 session"))
        << text.toStdString();
    // Closed here so that it does not stay on screen after the test.
    box->close();
}

TEST_F(MainViewFixture, ShortcutsNameTheSuperKeySuper) {
    KeyNames::install(*QCoreApplication::instance());
    hotkeys.setShortcut("holdToRecord", KeyCombination{Qt::Key_Period, Qt::MetaModifier});
    // The fixture's view was built before the shortcut was stored, so a new one is made that
    // starts with it.
    MainView fresh{MainView::Services{hotkeys, pasteboard, &modes, {}}};
    // For an empty list value(0) gives null, which the assertion catches, where at(0) would abort
    // the run.
    const auto* recorder = fresh.findChildren<ShortcutRecorderView*>().value(0);
    ASSERT_NE(recorder, nullptr);
    EXPECT_EQ(recorder->editor()->keySequence().toString(QKeySequence::NativeText), "Super+.");
    // Only the displayed name changes. The portable form keeps Meta, so text saved in that form
    // still reads back as the same key.
    EXPECT_EQ(recorder->editor()->keySequence().toString(QKeySequence::PortableText), "Meta+.");
}

TEST_F(MainViewFixture, EverySmartkeyLabelShowsItsWholeText) {
    view.show();
    // Lets pending layout work finish, so the widths measured below are the final ones.
    QCoreApplication::processEvents();
    int labels = 0;
    for (const auto& [text, name] : MainView::smartkeyRows()) {
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (label->text() != text)
                continue;
            ++labels;
            // The trailing spaces may be cut off, so only the trimmed text has to fit.
            EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(text.trimmed()))
                << text.toStdString();
            // Maps the label's right edge into the panel's coordinates, so a label that is wide
            // enough but runs out of the panel fails too.
            EXPECT_LE(label->mapTo(&view, QPoint(label->width(), 0)).x(), MainView::panelSize.width());
            // Nor does the row's shortcut field lie over its end.
            const int textEnd =
                label->mapTo(&view, QPoint(label->fontMetrics().horizontalAdvance(text.trimmed()), 0)).x();
            for (const ShortcutRecorderView* recorder : view.findChildren<ShortcutRecorderView*>()) {
                if (recorder->name() == name) {
                    EXPECT_LE(textEnd, recorder->mapTo(&view, QPoint(0, 0)).x()) << text.toStdString();
                }
            }
        }
    }
    // Without this count, a row whose label is missing would pass unnoticed, because the loop
    // would simply find nothing to measure.
    EXPECT_EQ(labels, MainView::smartkeyRows().size());
}

TEST_F(MainViewFixture, ItsTextsFollowASwitchOfTheScheme) {
    // Looks the label up on each call and reads its present palette. If there is no such label,
    // the invalid color returned matches no theme color and the test fails.
    const auto headlineColor = [this] {
        for (const QLabel* label : view.findChildren<QLabel*>())
            if (label->text() == "Permissions")
                return label->palette().color(QPalette::WindowText);
        return QColor();
    };
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The stored choice and the applied scheme are changed together so that they agree. True
        // stands for dark.
        UserDefaults::shared().setValue(Theme::selectedThemeKey, scheme == ColorScheme::dark);
        Theme::applyToApplication(scheme);
        QCoreApplication::processEvents();
        EXPECT_EQ(headlineColor(), Theme::color(NamedColor::AppTextPrimary, scheme)) << int(scheme);
    }
}

// The panel is made once and kept: a switch of the scheme must reach every text in it, the mode override's
// included, or dark text stays on a dark panel (and white on a light one).
TEST_F(MainViewFixture, EveryTextIsReadableAfterASwitchEitherWay) {
    // Three steps cover both directions, light to dark and dark to light, whichever scheme was
    // active before.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark, ColorScheme::light}) {
        UserDefaults::shared().setValue(Theme::selectedThemeKey, scheme == ColorScheme::dark);
        Theme::applyToApplication(scheme);
        QCoreApplication::processEvents();
        for (const QLabel* label : view.findChildren<QLabel*>()) {
            if (label->text().trimmed().isEmpty())
                continue;
            const int lightness = label->palette().color(QPalette::WindowText).lightness();
            // Lightness runs from 0 to 255, so 128 splits it in half: text has to be in the upper
            // half on dark and must not be on light. A label that kept its old color fails on the
            // next switch.
            EXPECT_EQ(lightness > 128, scheme == ColorScheme::dark)
                << label->text().toStdString() << " in scheme " << int(scheme);
        }
    }
}

TEST_F(MainViewFixture, TheShortcutFieldsShowTheirWholeHint) {
    view.show();
    QCoreApplication::processEvents();
    const QList<ShortcutRecorderView*> recorders = view.findChildren<ShortcutRecorderView*>();
    ASSERT_FALSE(recorders.isEmpty());
    for (const ShortcutRecorderView* recorder : recorders) {
        const auto* line = recorder->editor()->findChild<QLineEdit*>();
        ASSERT_NE(line, nullptr);
        // An empty hint would fit into any width and make the next check pass for nothing.
        ASSERT_FALSE(line->placeholderText().isEmpty());
        // The text area is the field less its frame and its 2-pixel margins on each side.
        EXPECT_GE(line->width() - 8, line->fontMetrics().horizontalAdvance(line->placeholderText()))
            << recorder->name().toStdString() << " field " << line->width();
        // The field must not gain its width by growing past the right edge of the panel.
        EXPECT_LE(recorder->mapTo(&view, QPoint(recorder->width(), 0)).x(), MainView::panelSize.width());
    }
}
