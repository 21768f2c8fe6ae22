/*
 * Drives the styles screen as a user would, by typing and clicking, and checks the result against
 * the database, the preferences and the clipboard rather than the widgets alone. View model and
 * view are created on first use, so a test can first store modes or choose the front application
 * that they should start with. Test runs of a prompt go to a function that records the request and
 * hands back an unfinished future, which the test completes when it wants the answer to arrive.
 * Much of the screen works asynchronously, so checks wait on signals or poll with a time limit.
 */
#include "modes/ApplicationSearch.h"
#include "modes/ContextManager.h"
#include "modes/DesktopApplications.h"
#include "modes/ModeDatabase.h"
#include "modes/ModeIcons.h"
#include "modes/ModeNavigationButton.h"
#include "modes/ModeProcessingService.h"
#include "modes/ModesView.h"
#include "modes/ModesViewModel.h"
#include "modes/UnifiedSearchView.h"
#include "platform/Icons.h"
#include "platform/Pasteboard.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"
#include "providers/ProviderVerification.h"
#include "storage/DatabaseManager.h"
#include "support/FakeFrontmostApplication.h"
#include "support/Readability.h"
#include "support/SqlProbe.h"
#include "support/TestServices.h"
#include "ui/AccentSwitchToggle.h"
#include "ui/AppTextEditor.h"
#include "ui/AppTextField.h"
#include "ui/Theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPromise>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using Reply = std::expected<QString, ProviderError>;

class ModesScreen : public ::testing::Test {
protected:
    TestServices services_{AppServices::Layer::all};

    // The first call builds the model, which then loads the stored modes; whatever it should find
    // at start must be saved before that.
    ModesViewModel& model() {
        if (!model_)
            model_ = std::make_unique<ModesViewModel>(services_.modes(), services_.modeContext());
        return *model_;
    }

    // Creates the model as well if no test step has done so, and shares that one instance, so
    // changes made through model() show up in the view.
    ModesView& view() {
        if (!view_) {
            view_ = std::make_unique<ModesView>(ModesView::Services{
                ModeDetailView::Services{model(), services_.appIcons(), services_.favicons(), search,
                                         services_.pasteboard(),
                                         [this](const QString& sample, const Mode& mode) {
                                             // Keeps what the editor really sent, so a test can
                                             // check the trimmed sample and also that nothing was
                                             // sent at all.
                                             tested.append({sample, mode.prompt});
                                             pending = std::make_shared<QPromise<Reply>>();
                                             pending->start();
                                             return pending->future();
                                         }},
                services_.keychain(), UserDefaults::shared()});
            view_->resize(1020, 640);
        }
        return *view_;
    }

    // Needs a run started before, because each run makes a new promise. Finishing it is not
    // enough: the editor learns of it through the event loop, so this waits until its loading
    // state ends.
    void answer(Reply reply) {
        pending->addResult(std::move(reply));
        pending->finish();
        QTRY_VERIFY_WITH_TIMEOUT(!view().editor()->isLoading(), 2000);
    }

    // Selecting everything first makes the keys replace the old text. Real key presses are sent so
    // that the field reacts as it does to a user's typing.
    static void type(QLineEdit* field, const QString& text) {
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
    }

    void confirmDeletion() {
        for (QAbstractButton* button : view().deleteConfirmation()->buttons()) {
            if (button->text() == "Delete")
                button->click();
        }
    }

    // Reads the database afresh instead of the model's list, so the checks cover what was really
    // saved.
    QStringList storedNames() {
        QStringList names;
        for (const Mode& mode : services_.modes().loadAllModes())
            names << mode.name;
        return names;
    }

    // The model and the view refer to the services and this search, so they are declared after
    // them and destroyed first.
    UnifiedSearchService search{services_.desktopApplications(), services_.appIcons()};
    std::unique_ptr<ModesViewModel> model_;
    std::unique_ptr<ModesView> view_;
    QList<QPair<QString, QString>> tested; // sample, prompt
    std::shared_ptr<QPromise<Reply>> pending;
};

} // namespace

TEST_F(ModesScreen, OnlyTheEmptyLegacyDefaultGoesAtStartNotAUsersStyleOfThatName) {
    // Two modes share the name: one has no content, the other has a prompt. Only the first may go,
    // so the name alone must not decide.
    ASSERT_TRUE(services_.modes().saveMode(Mode{.name = "Default"}, 0));
    const Mode mine{.name = "Default", .prompt = "Write formally."};
    ASSERT_TRUE(services_.modes().saveMode(mine, 1));
    ModesViewModel model(services_.modes(), services_.modeContext());
    ASSERT_EQ(model.modes().size(), 1);
    EXPECT_EQ(model.modes().first().id, mine.id);
    // The removal also reached the database, not just the loaded list.
    EXPECT_EQ(storedNames(), QStringList{"Default"});
}

TEST_F(ModesScreen, CreateSelectEditAndDeleteModes) {
    ASSERT_TRUE(services_.modes().saveMode(Mode{.name = "Default"}, 0));
    view().show();
    EXPECT_EQ(storedNames(), QStringList{}); // "Default" goes at start
    EXPECT_FALSE(view().isEditorShown());
    EXPECT_TRUE(view().listEmptyState()->isVisible()) << "an empty list says so inside itself";

    view().createButton()->click();
    view().createButton()->click();
    // The names are numbered as the modes are made, and the newest one is selected and opened in
    // the editor.
    EXPECT_EQ(storedNames(), (QStringList{"Mode 1", "Mode 2"}));
    ASSERT_EQ(view().rows().size(), 2);
    EXPECT_TRUE(view().rows().at(1)->isSelected());
    EXPECT_EQ(view().editor()->nameField()->text(), "Mode 2");
    EXPECT_FALSE(view().listEmptyState()->isVisible());

    view().rows().at(0)->click();
    EXPECT_EQ(view().editor()->nameField()->text(), "Mode 1");
    type(view().editor()->nameField()->lineEdit(), "Letters");
    type(view().editor()->triggerField()->lineEdit(), " Use Formal! ");
    view().editor()->promptEditor()->editor()->setPlainText("Be formal");
    // No save step comes before this: each edit is written as it is made.
    const Mode edited = services_.modes().loadAllModes().first();
    EXPECT_EQ(edited.name, "Letters");
    EXPECT_EQ(edited.voiceTrigger, "Use Formal!") << "stored without the blanks typed around it";
    EXPECT_EQ(edited.prompt, "Be formal");
    QLineEdit* trigger = view().editor()->triggerField()->lineEdit();
    // Emptying the field stores no trigger at all, not an empty one.
    trigger->selectAll();
    QTest::keyClick(trigger, Qt::Key_Backspace);
    EXPECT_EQ(services_.modes().loadAllModes().first().voiceTrigger, std::nullopt);

    // A write for a mode that left the list lands nowhere; the other mode is untouched.
    const QUuid lettersId = edited.id;
    model().setSelectedModeID(model().modes().at(1).id);
    view().editor()->deleteButton()->click();
    ASSERT_TRUE(view().deleteConfirmation()->isVisible());
    // Cancelling must leave both modes stored before the same button is used in earnest.
    view().deleteConfirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_EQ(storedNames(), (QStringList{"Letters", "Mode 2"}));
    view().editor()->deleteButton()->click();
    confirmDeletion();
    EXPECT_EQ(storedNames(), QStringList{"Letters"});
    // With the selected mode gone, the selection passes to the one that remains; after the last
    // deletion there is none and the editor closes.
    EXPECT_EQ(model().selectedModeID(), lettersId);
    view().editor()->deleteButton()->click();
    confirmDeletion();
    EXPECT_TRUE(storedNames().isEmpty());
    EXPECT_FALSE(model().selectedModeID().has_value());
    EXPECT_FALSE(view().isEditorShown());
    EXPECT_TRUE(view().listEmptyState()->isVisible());
    // The copy still carries the id of the deleted mode. Updating must not insert it again.
    model().updateMode(edited);
    EXPECT_TRUE(storedNames().isEmpty());
}

TEST_F(ModesScreen, ApplicationsAndWebsitesBelongToOneModeEach) {
    model().createMode();
    model().createMode();
    view().show();
    ModeDetailView& editor = *view().editor();
    model().setSelectedModeID(model().modes().at(0).id);
    editor.addApp("Text Editor");
    editor.addWebsite("https://www.GitHub.com/issues");
    editor.addWebsite("https://"); // nothing left: not added
    model().setSelectedModeID(model().modes().at(1).id);
    // The application already belongs to the first mode, so the second is refused and the alert
    // names the owner.
    editor.addApp("Text Editor");
    ASSERT_TRUE(editor.duplicateAlert()->isVisible());
    EXPECT_EQ(
        editor.duplicateAlert()->informativeText(),
        "The app \"Text Editor\" is already configured in the \"Mode 1\" mode. Each app can only be used "
        "in one mode to avoid conflicts.");
    editor.duplicateAlert()->close();
    // Reduced to "github.com" as well, hence a duplicate although the typed text differs.
    editor.addWebsite("github.com/x");
    EXPECT_EQ(editor.duplicateAlert()->windowTitle(), "Website Already in Use");
    editor.addApp("text editor"); // another case is another name
    // A repeat within the same mode adds no second entry, as the single stored name and single row
    // below show.
    editor.addApp("text editor");

    const QList<Mode> stored = services_.modes().loadAllModes();
    EXPECT_EQ(stored.at(0).apps, QStringList{"Text Editor"});
    EXPECT_EQ(stored.at(0).websites, QStringList{"github.com"});
    EXPECT_EQ(stored.at(1).apps, QStringList{"text editor"});
    EXPECT_TRUE(stored.at(1).websites.isEmpty());
    EXPECT_EQ(editor.assignedRows().size(), 1);
    editor.removeApp("text editor");
    EXPECT_TRUE(services_.modes().loadAllModes().at(1).apps.isEmpty());

    // The search offers the typed text as a website when it looks like one.
    UnifiedSearchView& field = *editor.searchView();
    // The list appears only some time after the typing, so the test polls for it.
    type(field.field(), "news.example.org");
    QTRY_VERIFY_WITH_TIMEOUT(field.isListShown(), 2000);
    ASSERT_FALSE(field.rows().isEmpty());
    EXPECT_EQ(field.rows().first()->text(), "Add website: news.example.org");
    // Choosing a row stores the website in the selected mode, then empties the field and closes
    // the list, ready for the next search.
    field.rows().first()->click();
    EXPECT_EQ(services_.modes().loadAllModes().at(1).websites, QStringList{"news.example.org"});
    EXPECT_TRUE(field.searchText().isEmpty());
    EXPECT_FALSE(field.isListShown());
    type(field.field(), "Safa");
    QTRY_VERIFY_WITH_TIMEOUT(field.isListShown(), 2000);
    EXPECT_EQ(field.rows().first()->text(), "Safari");
}

TEST_F(ModesScreen, TheSwitchNeedsAVerifiedProviderWithAKey) {
    // The provider check finishes later than the click that starts it. Waiting for this signal
    // marks the point from which the switch can be judged.
    QSignalSpy checked(&view(), &ModesView::providerChecked);
    QSignalSpy sheet(&view(), &ModesView::apiKeyRequired);
    UserDefaults& defaults = UserDefaults::shared();
    defaults.setValue(ProviderVerification::verifiedKey("openrouter"), true); // flagged, but no key
    defaults.setValue(ModeProcessingService::stylesEnabledKey, true);
    view().show();
    ASSERT_TRUE(checked.wait(2000));
    // The stored setting says on, yet the switch shows off: a verified flag without a key does not
    // count.
    EXPECT_FALSE(view().stylesSwitch()->isOn());

    view().stylesSwitch()->switchButton()->click();
    ASSERT_TRUE(checked.wait(2000));
    // The refused click asks for a key once. The count is still one at the later check, which
    // shows that the successful click did not ask again.
    EXPECT_EQ(sheet.size(), 1);
    EXPECT_FALSE(view().stylesSwitch()->isOn());
    EXPECT_TRUE(defaults.boolValue(ModeProcessingService::stylesEnabledKey)); // left as it was

    ASSERT_TRUE(services_.keychain().setAPIKey("openrouter", "sk-or").has_value());
    // Set to off first, so that the value read after the click can only have come from the click.
    defaults.setValue(ModeProcessingService::stylesEnabledKey, false);
    view().stylesSwitch()->switchButton()->click();
    ASSERT_TRUE(checked.wait(2000));
    EXPECT_TRUE(defaults.boolValue(ModeProcessingService::stylesEnabledKey));
    EXPECT_TRUE(view().stylesSwitch()->isOn());
    EXPECT_EQ(sheet.size(), 1);

    // Switching off needs no provider, so the result is there at once and nothing is waited for.
    view().stylesSwitch()->switchButton()->click();
    EXPECT_FALSE(defaults.boolValue(ModeProcessingService::stylesEnabledKey));
    EXPECT_FALSE(view().stylesSwitch()->isOn());
}

TEST_F(ModesScreen, TheTestRunShowsItsStates) {
    model().createMode();
    view().show();
    ModeDetailView& editor = *view().editor();
    EXPECT_FALSE(editor.runButton()->isEnabled());
    editor.sampleEditor()->editor()->setPlainText("\n  hi there\n second line \n");
    ASSERT_TRUE(editor.runButton()->isEnabled());
    editor.runButton()->click();
    // A missing prompt is caught before anything is sent, so the recorder stays empty.
    EXPECT_EQ(editor.errorLabel()->text(), "Please add a custom prompt to this mode first.");
    EXPECT_TRUE(tested.isEmpty());

    // Blanks alone do count as a prompt and are passed on unchanged, unlike the empty one above.
    editor.promptEditor()->editor()->setPlainText("   ");
    editor.runButton()->click();
    ASSERT_EQ(tested.size(), 1);
    // The sample loses the white space at both ends only: the line break and the blank before
    // "second line" stay.
    EXPECT_EQ(tested.first(), (QPair<QString, QString>{"hi there\n second line", "   "}));
    EXPECT_EQ(editor.runButton()->text(), "TESTING");
    EXPECT_FALSE(editor.runButton()->isEnabled());
    EXPECT_TRUE(editor.errorLabel()->isHidden());
    answer(QString("Hi there."));
    EXPECT_TRUE(editor.resultBlock()->isVisibleTo(&view()));
    EXPECT_EQ(editor.outputEditor()->text(), "Hi there.");
    editor.copyButton()->click();
    EXPECT_EQ(services_.pasteboard().text(), "Hi there.");
    EXPECT_EQ(editor.copyButton()->text(), "Copied!");
    // Its icon, the feedback's and the one after it, in the accent of a scheme switched to meanwhile.
    const ColorScheme before = Theme::schemeOf(editor.copyButton());
    const ColorScheme other = before == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
    const QColor accent = Theme::color(NamedColor::AppAccentColor, other);
    // If both schemes had the same accent, the icon comparisons below would pass without proving
    // that the colour had changed.
    ASSERT_NE(accent, Theme::color(NamedColor::AppAccentColor, before));
    // Compares the drawn pixels, because an icon does not tell which symbol or colour it was made
    // from.
    const auto shows = [&](const QString& symbol) {
        return editor.copyButton()->icon().pixmap(16, 16).toImage() ==
               Icons::icon(symbol, accent).pixmap(16, 16).toImage();
    };
    // Switched while the button still says "Copied!", so the feedback icon on show has to be
    // redrawn, and the ordinary icon that follows must take the new accent too.
    Readability::chooseScheme(other);
    QCoreApplication::processEvents();
    EXPECT_TRUE(shows("checkmark.circle.fill"));
    QTRY_COMPARE_WITH_TIMEOUT(editor.copyButton()->text(), QString("Copy Output"), 3000);
    EXPECT_TRUE(shows("doc.on.doc"));
    // Puts the scheme back so that the remaining steps run under the one the test began with.
    Readability::chooseScheme(before);

    // A new run hides and empties the old result at once, before its own answer arrives.
    editor.runButton()->click();
    EXPECT_FALSE(editor.resultBlock()->isVisibleTo(&view()));
    EXPECT_TRUE(editor.outputEditor()->text().isEmpty());
    answer(std::unexpected(ProviderError::apiError(500, "down")));
    // The provider's own message, "down", is not shown; the user gets a general text and the
    // button is ready for another try.
    EXPECT_EQ(editor.errorLabel()->text(), "Failed to process test. Please try again.");
    EXPECT_FALSE(editor.resultBlock()->isVisibleTo(&view()));
    EXPECT_EQ(editor.runButton()->text(), "RUN TEST");
}

TEST_F(ModesScreen, ToastsAndTheMatchedMode) {
    // Front application and mode are set up before the first call of model(), so its first context
    // read already finds both.
    services_.platform().frontmost->application = FakeFrontmostApplication::named("Gedit", "gedit");
    ASSERT_TRUE(services_.modes().saveMode(Mode{.name = "Editor", .apps = {"gedit"}}, 0));
    QSignalSpy context(&model(), &ModesViewModel::contextChanged);
    ASSERT_TRUE(context.wait(2000));
    ASSERT_TRUE(model().matchedMode().has_value());
    // The mode lists "gedit" while the context reports "Gedit", and they still match.
    EXPECT_EQ(model().matchedMode()->name, "Editor");
    EXPECT_EQ(model().currentContext().app, "Gedit");
    EXPECT_EQ(model().matchingModeForCurrentContext()->name, "Editor");

    view().show();
    ASSERT_EQ(view().rows().size(), 1);
    EXPECT_TRUE(view().rows().first()->isMatched());

    // A failed store: the database goes read-only under the model.
    SqlProbe sql(services_.database().db());
    // SQLite then refuses writes on this connection but still answers reads, so the screen keeps
    // working while each store fails.
    ASSERT_TRUE(sql.exec("PRAGMA query_only = 1"));
    model().createMode();
    EXPECT_EQ(view().toast()->text(), "Failed to create mode");
    EXPECT_TRUE(view().toast()->isVisibleTo(&view()));
    // The second toast comes one second after the first, and within another second no toast may be
    // left: the second does not restart the time.
    QTest::qWait(1000);
    model().deleteMode();
    EXPECT_EQ(view().toast()->text(), "Failed to delete mode");
    QTRY_VERIFY_WITH_TIMEOUT(!model().isShowingToast(), 1000); // the first toast's time
    EXPECT_FALSE(view().toast()->isVisibleTo(&view()));
    // Neither failure changed the list: no mode was added and the existing one is still there.
    EXPECT_EQ(model().modes().size(), 1);
}

TEST_F(ModesScreen, TheContextIsReadOnATimerOnlyWhileTheScreenIsShown) {
    FakeFrontmostApplication& frontmost = *services_.platform().frontmost;
    frontmost.application = FakeFrontmostApplication::named("Gedit", "gedit");
    QSignalSpy context(&model(), &ModesViewModel::contextChanged);
    // Waiting out the read made at creation keeps it from being taken for one caused by showing
    // the view.
    ASSERT_TRUE(context.wait(2000)); // the first read
    EXPECT_EQ(model().currentContext().app, "Gedit");

    // Shown: read at once, then every 2 s, also without another window becoming active.
    frontmost.application = FakeFrontmostApplication::named("Kate", "kate");
    view().show();
    QTRY_COMPARE_WITH_TIMEOUT(model().currentContext().app, QString("Kate"), 1000);
    // No event announces this change, so only the timer can find it; one full interval plus a
    // second is allowed for that.
    frontmost.application = FakeFrontmostApplication::named("Gimp", "gimp");
    QTRY_COMPARE_WITH_TIMEOUT(model().currentContext().app, QString("Gimp"),
                              ModesViewModel::refreshIntervalMs + 1000);

    // Hidden: no more reads until a dictation asks.
    view().hide();
    frontmost.application = FakeFrontmostApplication::named("Xterm", "xterm");
    // Forgets the earlier signals. The silence then has to last longer than one interval, so that
    // a timer still running would be noticed.
    context.clear();
    EXPECT_FALSE(context.wait(ModesViewModel::refreshIntervalMs + 500));
    EXPECT_EQ(model().currentContext().app, "Gimp");
    // Asking returns at once, judged by the context known so far, and also starts a new read;
    // "Xterm" therefore arrives only afterwards. No modes are stored here, so there is nothing to
    // match.
    EXPECT_EQ(model().matchingModeForCurrentContext(), std::nullopt);
    QTRY_COMPARE_WITH_TIMEOUT(model().currentContext().app, QString("Xterm"), 1000);
}
