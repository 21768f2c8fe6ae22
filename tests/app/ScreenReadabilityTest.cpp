#include "ShellDoubles.h"
#include "app/ContentView.h"
#include "app/MainScreens.h"
#include "app/MainView.h"
#include "app/Sidebar.h"
#include "app/help/HelpView.h"
#include "app/settings/SettingsView.h"
#include "capture/KeyboardShortcutService.h"
#include "capture/LocalAudioLevelMonitor.h"
#include "capture/PermissionService.h"
#include "capture/views/UnifiedRecordingIndicatorWindow.h"
#include "history/HistoryStore.h"
#include "models/ModelDownloader.h"
#include "models/ModelSources.h"
#include "models/RecognitionDevice.h"
#include "modes/ContextManager.h"
#include "modes/ModeDatabase.h"
#include "modes/ModeNavigationButton.h"
#include "modes/ModeOverrideStore.h"
#include "modes/ModeSelectionCoordinator.h"
#include "modes/ModesViewModel.h"
#include "notes/NotesFilter.h"
#include "notes/NotesManager.h"
#include "notes/NotesViewModel.h"
#include "notes/views/NotesView.h"
#include "onboarding/AccessibilityHelperView.h"
#include "onboarding/LoadingView.h"
#include "onboarding/WelcomeView.h"
#include "platform/NotificationCenter.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "settings/SettingsTab.h"
#include "support/AccessibleControls.h"
#include "support/FakeAccessibility.h"
#include "support/FakeAudioDeviceList.h"
#include "support/FakeAudioInput.h"
#include "support/FakeClock.h"
#include "support/FakeHotkeyRegistrar.h"
#include "support/FakeHttpServer.h"
#include "support/Readability.h"
#include "support/TestServices.h"
#include "tags/TagsManager.h"
#include "tags/views/TagEditView.h"
#include "tags/views/TagManagementView.h"
#include "tags/views/TagPickers.h"
#include "tasks/TasksManager.h"
#include "tools/FilesManager.h"
#include "tools/ToolSettingsStore.h"
#include "tools/ToolsView.h"
#include "ui/Theme.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

namespace {

// Text a user may type, with the characters that markup and mnemonics would take for their own.
const QString sample = QStringLiteral("<b>R&D</b> &lt; Co");
// The same for a folder's name, which cannot hold the "/" of a closing tag.
const QString folderSample = QStringLiteral("<b>R&D &lt; Co");

struct ScreenReadability : ::testing::Test {
    TestServices services;
    FakeCoordinator coordinator;
    std::unique_ptr<ModesViewModel> styles; // the program makes it at launch
    QTemporaryDir project;

    void SetUp() override {
        seed();
        // After the seed, as the program makes it at launch over what is stored.
        styles = std::make_unique<ModesViewModel>(services.modes(), services.modeContext());
    }
    void TearDown() override { Theme::applyToApplication(Theme::selectedScheme()); }

    void seed() {
        // A model has loaded on a GPU with one of the longer names drivers give: the model cards name it.
        RecognitionDevice::setName(QStringLiteral("AMD Radeon RX 7900 XTX (RADV NAVI31)"));
        NotesManager& notes = services.notes();
        notes.ensureDefaultList();
        const auto list = notes.createList(sample);
        ASSERT_TRUE(list.has_value());
        for (const QString& title : {sample, QStringLiteral("Plan & review <draft>")}) {
            NoteItem note;
            note.id = QUuid::createUuid();
            note.listId = list->id;
            note.description = title;
            note.noteText = sample + "\nA second line of the body that is long enough to need more room";
            note.voiceKey = QStringLiteral("R&D key");
            // The Hub marks notes of this category in green.
            note.category = title == sample ? QString() : QStringLiteral("note");
            ASSERT_TRUE(notes.insertNote(note));
        }
        Tag tag{.id = QUuid::createUuid(), .name = sample, .icon = "lightbulb.fill", .color = "blue"};
        ASSERT_TRUE(services.tags().createTag(tag));
        TaskList tasks{.id = QUuid::createUuid(), .name = sample};
        const QList<TaskItem> items{
            {.id = QUuid::createUuid(), .title = sample, .description = sample, .listId = tasks.id},
            {.id = QUuid::createUuid(),
             .title = "Call <Ann> & Bob",
             // Longer than its line: it ends in "…", never cut through a word.
             .description = QString("about the plan for the second quarter and who does what ").repeated(4),
             .listId = tasks.id,
             .sortOrder = 1},
            // Done: the Hub marks it in green.
            {.id = QUuid::createUuid(),
             .title = "Send the minutes",
             .status = TaskStatus::done,
             .listId = tasks.id,
             .sortOrder = 2}};
        ASSERT_TRUE(services.tasks().createTaskListWithTasks(tasks, items));
        services.tasks().setActiveList(tasks.id);
        Mode mode;
        mode.name = sample;
        mode.prompt = sample;
        ASSERT_TRUE(services.modes().saveMode(mode));
        // The File Helper on, over a folder named like the rest, so the assistants page shows its panel.
        ASSERT_TRUE(QDir(project.path()).mkdir(folderSample));
        services.toolSwitches().setToolEnabled("file_helper", true);
        ASSERT_TRUE(services.files().saveSelectedDirectory(project.filePath(folderSample)));
        ASSERT_TRUE(services.files().saveIgnoreSettings(true, {sample, "*.log"}));
        HistoryStore history(services.database());
        const QDateTime now = QDateTime::currentDateTime();
        ASSERT_TRUE(history.saveTranscription({.id = QUuid::createUuid(),
                                               .text = sample + " dictated",
                                               .duration = 3.0,
                                               .language = "en",
                                               .modelUsed = "Remote API",
                                               .createdAt = now,
                                               .updatedAt = now}));
        // Longer than a collapsed card shows.
        ASSERT_TRUE(
            history.saveTranscription({.id = QUuid::createUuid(),
                                       .text = QString("A long dictation that goes on and on. ").repeated(30),
                                       .duration = 30.0,
                                       .language = "en",
                                       .modelUsed = "Remote API",
                                       .createdAt = now.addSecs(-60),
                                       .updatedAt = now.addSecs(-60)}));
    }

    // Fades and first layouts: waits, with a bound, until no animation that ends is still running in any
    // window, the Hub has made the rows it adds in batches after it shows, and no shown widget moves or
    // changes its size from one turn of the event loop to the next, however slow the machine (spinners
    // and pulses that loop for ever are not waited for).
    static void settle() {
        const auto fading = [] {
            for (QWidget* window : QApplication::topLevelWidgets()) {
                for (const QAbstractAnimation* animation : window->findChildren<QAbstractAnimation*>()) {
                    if (animation->state() == QAbstractAnimation::Running && animation->loopCount() >= 0)
                        return true;
                }
                for (const HelpView* hub : window->findChildren<HelpView*>()) {
                    if (!hub->allRowsMade())
                        return true;
                }
            }
            return false;
        };
        const auto geometries = [] {
            QList<QRect> all;
            for (QWidget* window : QApplication::topLevelWidgets()) {
                if (!window->isVisible())
                    continue;
                for (const QWidget* widget : window->findChildren<QWidget*>()) {
                    if (widget->isVisible())
                        all << widget->geometry();
                }
            }
            return all;
        };
        // A fade asked for a moment ago starts on one of the next turns, and its last frame paints on one.
        QTest::qWait(50);
        // Past the bound the screen is read as it stands.
        static_cast<void>(QTest::qWaitFor([&] { return !fading(); }, 10000));
        QList<QRect> before = geometries();
        static_cast<void>(QTest::qWaitFor(
            [&] {
                const QList<QRect> now = geometries();
                const bool still = now == before;
                before = now;
                return still;
            },
            10000));
        QTest::qWait(50);
    }

    // Every screen of the window as it stands: each sidebar tab, each page of Settings and Tools, and the
    // sheets and editors the Notes and Tasks screens open, each looked at while it is open.
    void everyScreen(ContentView& content,
                     const std::function<void(const QString&, QWidget*, QWidget*)>& look) {
        for (SidebarTab tab : SidebarTabs::allCases()) {
            if (!content.hasScreen(tab))
                continue;
            content.selectTab(tab);
            settle();
            const QString name = SidebarTabs::title(tab);
            QWidget* screen = content.currentScreen();
            if (auto* settings = qobject_cast<SettingsView*>(screen) ? qobject_cast<SettingsView*>(screen)
                                                                     : screen->findChild<SettingsView*>()) {
                for (SettingsTab page : SettingsTabs::sidebarTabs()) {
                    settings->selectTab(page);
                    settle();
                    lookDownTheScreen(content, name + " > " + SettingsTabs::title(page), look);
                }
                continue;
            }
            if (auto* tools = qobject_cast<ToolsView*>(screen)) {
                for (ToolsTab page :
                     {ToolsTab::tools, ToolsTab::vocabulary, ToolsTab::dictionary, ToolsTab::styles}) {
                    tools->select(page);
                    settle();
                    lookDownTheScreen(content, name + " > " + QString::number(int(page)), look);
                }
                // A style opened in the styles page's editor.
                const QList<ModeNavigationButton*> styleRows = tools->findChildren<ModeNavigationButton*>();
                if (!styleRows.isEmpty()) {
                    styleRows.first()->click();
                    settle();
                    lookDownTheScreen(content, name + " > style", look);
                }
                continue;
            }
            lookDownTheScreen(content, name, look);
            for (const QString& opener : sheetsOf(tab))
                lookAtSheet(content, name + " > " + opener, opener, look);
            if (auto* notes = qobject_cast<NotesView*>(screen) ? qobject_cast<NotesView*>(screen)
                                                               : screen->findChild<NotesView*>())
                lookAtEmptyNotes(*notes, content, name, look);
        }
    }

    // The screen as it opens, and then each page further down its scrolling areas, as far as a user would
    // scroll; then back to the top. What lies below the fold is read like the rest.
    static void lookDownTheScreen(ContentView& content, const QString& name,
                                  const std::function<void(const QString&, QWidget*, QWidget*)>& look) {
        look(name, &content, nullptr);
        QWidget* screen = content.currentScreen();
        for (QScrollArea* area : screen->findChildren<QScrollArea*>()) {
            QScrollBar* bar = area->verticalScrollBar();
            const auto nested = [&] {
                for (QWidget* w = area->parentWidget(); w && w != screen; w = w->parentWidget())
                    if (qobject_cast<QScrollArea*>(w))
                        return true;
                return false;
            };
            if (!area->isVisibleTo(&content) || bar->maximum() <= bar->minimum() || nested())
                continue;
            // A page at a time, keeping a line of the page before; a long list is read for its first pages.
            constexpr int mostPages = 8;
            const int step = std::max(1, area->viewport()->height() - 40);
            for (int page = 1; page <= mostPages && bar->value() < bar->maximum(); ++page) {
                bar->setValue(bar->value() + step);
                settle();
                look(name + " (scrolled)", &content, nullptr);
            }
            bar->setValue(bar->minimum());
            settle();
        }
    }

    // The Notes screen with nothing to show: a list without notes, a search that matches none, and a tag
    // that no note carries, each reached as a user would; then the list and filter it had before.
    void lookAtEmptyNotes(NotesView& notes, ContentView& content, const QString& name,
                          const std::function<void(const QString&, QWidget*, QWidget*)>& look) {
        NotesViewModel& model = notes.viewModel();
        const std::optional<NotesList> before = model.activeList();
        const auto choose = [&](bool withNotes) {
            for (const NotesList& list : model.lists()) {
                if (services.notes().notesInList(list.id).isEmpty() != withNotes) {
                    model.setActiveList(list);
                    return true;
                }
            }
            return false;
        };
        const auto lookAtEmpty = [&](const QString& state) {
            settle();
            ASSERT_NE(notes.emptyState(), nullptr) << state.toStdString();
            look(name + " > " + state, &content, nullptr);
        };

        ASSERT_TRUE(choose(false));
        lookAtEmpty("no notes");

        ASSERT_TRUE(choose(true));
        QLineEdit* search = notes.searchField();
        search->setFocus();
        QTest::keyClicks(search, "nothing like this");
        lookAtEmpty("no match");
        search->selectAll();
        QTest::keyClick(search, Qt::Key_Backspace);

        QMenu* tags = notes.tagFilterMenu()->menu();
        Q_EMIT tags->aboutToShow();
        const QList<Tag> stored = services.tags().tags();
        const auto tag = std::ranges::find(stored, sample, &Tag::name);
        ASSERT_NE(tag, stored.end());
        tags->actions().at(int(tag - stored.begin()))->trigger();
        lookAtEmpty("tag filter");
        model.setSelectedFilter(NotesFilter::all);
        if (before)
            model.setActiveList(*before);
        settle();
    }

    static QStringList sheetsOf(SidebarTab tab) {
        if (tab == SidebarTab::notesV4)
            return {"Note", "List", "Edit", "My Notes"};
        if (tab == SidebarTab::tasks)
            return {"Task", "Edit", sample};
        return {};
    }

    static QWidget* topmostCover(QWidget* screen) {
        const QObjectList children = screen->children();
        for (auto it = children.crbegin(); it != children.crend(); ++it) {
            auto* child = qobject_cast<QWidget*>(*it);
            if (child && child->isVisible() && child->width() * 2 >= screen->width() &&
                child->height() * 2 >= screen->height())
                return child;
        }
        return nullptr;
    }

    // Presses the control named opener on the screen, looks at the window and every window it opened, and
    // closes what it opened.
    static void lookAtSheet(ContentView& content, const QString& where, const QString& opener,
                            const std::function<void(const QString&, QWidget*, QWidget*)>& look) {
        QAbstractButton* button = nullptr;
        for (QAbstractButton* candidate : content.currentScreen()->findChildren<QAbstractButton*>()) {
            if (candidate->isVisible() &&
                (candidate->accessibleName().trimmed() == opener || candidate->text().trimmed() == opener)) {
                button = candidate;
                break;
            }
        }
        ASSERT_NE(button, nullptr) << "no " << opener.toStdString();
        const QWidgetList before = QApplication::topLevelWidgets();
        QWidget* coverBefore = topmostCover(content.currentScreen());
        button->click();
        settle();
        // An editor that slides in over the dimmed screen is read by itself: the screen's topmost child
        // that covers it, new or shown anew.
        QWidget* over = topmostCover(content.currentScreen());
        look(where, &content, over != coverBefore ? over : nullptr);
        for (QWidget* window : QApplication::topLevelWidgets()) {
            if (before.contains(window) || !window->isVisible())
                continue;
            look(where + " (sheet)", window, nullptr);
            if (auto* dialog = qobject_cast<QDialog*>(window))
                dialog->reject();
            else
                window->close();
        }
        // An editor that slides in over the screen goes with its Cancel.
        for (QAbstractButton* cancel : content.currentScreen()->findChildren<QAbstractButton*>()) {
            if (cancel->isVisible() && (cancel->text() == "Cancel" || cancel->accessibleName() == "Cancel")) {
                cancel->click();
                break;
            }
        }
        settle();
    }
};

using Readability::chooseScheme;

// What the sidebar's theme button does.
void switchTo(ContentView& content, ColorScheme scheme) {
    if (Theme::selectedScheme() != scheme)
        Q_EMIT content.sidebar()->toggleTheme();
    QCoreApplication::processEvents();
}

QString schemeName(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? QStringLiteral("dark") : QStringLiteral("light");
}

ColorScheme otherThan(ColorScheme scheme) {
    return scheme == ColorScheme::dark ? ColorScheme::light : ColorScheme::dark;
}

// What is wrong on each screen, keyed by screen and by the widget and kind of fault (without the measures,
// which differ by a few hundredths between two drawings of the same text).
using Findings = QMap<QString, QString>;

void collect(Findings& findings, const QString& screen, const QStringList& problems) {
    for (const QString& problem : problems)
        findings.insert(screen + " | " + problem.section(':', 0, -2), problem);
}

// The findings of every screen opened in one scheme, and again after a live switch to the other one.
struct SchemeRun {
    Findings opened, switched;
};

} // namespace

namespace {

struct ScreenLooks : ScreenReadability {
    std::map<ColorScheme, SchemeRun> runs;

    void failOnEveryFinding() const {
        for (const auto& [scheme, looks] : runs) {
            for (const Findings* findings : {&looks.opened, &looks.switched}) {
                for (auto it = findings->cbegin(); it != findings->cend(); ++it)
                    ADD_FAILURE() << schemeName(scheme).toStdString() << " | "
                                  << it.key().section(" | ", 0, 0).toStdString() << " | "
                                  << it.value().toStdString();
            }
        }
    }

    void run(const std::function<QStringList(QWidget*, QWidget*)>& check) {
        for (ColorScheme start : {ColorScheme::dark, ColorScheme::light}) {
            UserDefaults::shared().setValue(QString::fromLatin1(Theme::selectedThemeKey),
                                            start == ColorScheme::dark);
            Theme::applyToApplication(start);
            ContentView content(coordinator, MainScreens::factories(services, {*styles}));
            content.resize(ContentView::contentSize);
            content.show();
            everyScreen(content, [&](const QString& screen, QWidget* window, QWidget* within) {
                collect(runs[start].opened, screen, check(window, within));
            });
            switchTo(content, otherThan(start));
            everyScreen(content, [&](const QString& screen, QWidget* window, QWidget* within) {
                collect(runs[otherThan(start)].switched, screen, check(window, within));
            });
        }
    }
};

// Every text stands out from the background painted under it (4.5:1, 3:1 for large text and for the marks of
// check boxes) and fits its place, on every screen, in both schemes and after a live switch each way: no text
// keeps the colours of the scheme it was made in.
TEST_F(ScreenLooks, EveryTextIsReadableAndFits) {
    run([](QWidget* window, QWidget* within) { return Readability::problems(window, within); });
    failOnEveryFinding();
}

// The user's text, holding markup, an entity and "&", shows exactly as typed on every screen and in both
// schemes, and nothing carries a shortcut key.
TEST_F(ScreenLooks, UserTextShowsExactlyAsTyped) {
    run([](QWidget* window, QWidget* within) {
        return Readability::plainTextProblems(window, sample, within) +
               Readability::plainTextProblems(window, folderSample, within);
    });
    failOnEveryFinding();
}

// The popover, with the user's styles in its mode picker, in each scheme and after a live switch each way:
// readable, and the style names as typed.
TEST_F(ScreenReadability, ThePopoverIsReadableAndShowsStyleNamesAsTyped) {
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath("defaults.conf")};
    InertHotkeyRegistrar hotkeys{defaults};
    MemoryPasteboard pasteboard;
    FixedModeCatalog catalog;
    Mode mode;
    mode.name = sample;
    catalog.list = {mode};
    ModeSelectionCoordinator modes{services.modeOverride(), services.voiceActivity(), &catalog};
    MainView view{MainView::Services{hotkeys, pasteboard, &modes, [] {}}};
    view.setCoordinator(&coordinator);
    // Idle, and with a long transcript above the settings.
    const AppState states[] = {
        AppState::idle(),
        AppState::success(sample + " " + QString("and what was said after it ").repeated(12))};
    for (const AppState& shown : states) {
        coordinator.setState(shown);
        for (ColorScheme start : {ColorScheme::dark, ColorScheme::light}) {
            for (ColorScheme scheme : {start, otherThan(start)}) {
                chooseScheme(scheme);
                // As the tray shows it: at its size, or larger when its content needs more.
                view.show();
                QCoreApplication::processEvents();
                view.resize(view.sizeHint().expandedTo(MainView::panelSize));
                settle();
                const QString state = schemeName(start) +
                                      (scheme == start ? "" : " to " + schemeName(scheme)) +
                                      (shown.kind() == AppState::Kind::success ? ", with a transcript" : "");
                for (const QString& problem :
                     Readability::problems(&view) + Readability::plainTextProblems(&view, sample))
                    ADD_FAILURE() << state.toStdString() << " | " << problem.toStdString();
            }
            view.hide();
        }
    }
}

} // namespace

namespace {

// A window that shows one step at a time: each step read in the scheme the window was made in, after a live
// switch to the other one, and after the switch back.
struct StepLooks : ScreenReadability {
    ColorScheme start = ColorScheme::dark;

    void look(const QString& step, const std::function<QStringList()>& read) {
        for (ColorScheme scheme : {start, otherThan(start), start}) {
            chooseScheme(scheme);
            settle();
            const QString state = schemeName(start) + (scheme == start ? "" : " to " + schemeName(scheme));
            for (const QString& problem : read())
                ADD_FAILURE() << state.toStdString() << " | " << step.toStdString() << " | "
                              << problem.toStdString();
        }
        chooseScheme(start);
    }

    // Runs body once with the windows made in each scheme.
    void fromEachScheme(const std::function<void()>& body) {
        for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
            start = scheme;
            chooseScheme(start);
            body();
        }
    }

    // A window for a sheet to open over.
    static std::unique_ptr<QWidget> shownHost(QSize size) {
        auto host = std::make_unique<QWidget>();
        host->resize(size);
        host->show();
        return host;
    }

    static QStringList everything(QWidget* window) {
        return Readability::problems(window) + Readability::plainTextProblems(window, sample);
    }

    // Until every fade of the window has ended (an opacity effect goes when its fade ends).
    static bool fadesEnded(QWidget* window) {
        return QTest::qWaitFor([&] { return window->findChildren<QGraphicsOpacityEffect*>().isEmpty(); },
                               10000);
    }
};

class SilentPermissionService final : public PermissionService {
public:
    using PermissionService::PermissionService;

protected:
    void showAlert(Kind) override {}
};

// The welcome window through its steps: a failed download and its retry, the download running, the model
// ready, the microphone refused and then granted, pasting to be set up by hand and then allowed.
TEST_F(StepLooks, TheWelcomeStepsAreReadable) {
    FakeHttpServer hub;
    QTemporaryDir models, home;
    services.modelSources().setModelsDirectory(models.path());
    services.modelSources().setBundleFolders({});
    services.modelSources().setHubBaseURL(hub.url("/hub").toString());
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        start = scheme;
        chooseScheme(start);
        QDir(models.path()).removeRecursively();
        QDir().mkpath(models.path());
        FakeAudioDeviceList devices;
        FakeAccessibility accessibility;
        accessibility.trusted = false;
        FakeClock clock;
        SilentPermissionService permissions{devices, accessibility, clock};
        hub.setDefaultReply(FakeHttpReply::text(503, "busy"));
        WelcomeView view(WelcomeFlow::Services{permissions,
                                               services.downloader(),
                                               services.modelSources(),
                                               &devices,
                                               [] { return true; },
                                               [](bool) {},
                                               [&] { return models.path(); },
                                               home.path(),
                                               false,
                                               false,
                                               {},
                                               {}},
                         [] {});
        view.resize(WelcomeView::contentSize);
        view.show();
        WelcomeFlow& flow = view.flow();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return flow.modelDownloadStatus() == WelcomeFlow::ModelDownloadStatus::failed; }, 20000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return flow.permissionsVisible(); }, 5000));
        ASSERT_TRUE(fadesEnded(&view));
        look("download failed", [&] { return everything(&view); });

        FakeHttpReply held = FakeHttpReply::text(200, QByteArray(64 * 1024, 'm'));
        held.holdMidBody = true;
        hub.setDefaultReply(held);
        flow.startDefaultModelDownload();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return flow.modelDownloadStatus() == WelcomeFlow::ModelDownloadStatus::downloading; },
            10000));
        look("downloading", [&] { return everything(&view); });
        hub.releaseHeld();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return flow.modelDownloadStatus() == WelcomeFlow::ModelDownloadStatus::completed; },
            20000));
        look("model ready", [&] { return everything(&view); });

        flow.handlePrimaryAction(); // no microphone plugged in
        ASSERT_EQ(flow.microphoneStatus(), WelcomeFlow::PermissionStatus::denied);
        look("microphone refused", [&] { return everything(&view); });
        devices.change({AudioInputDevice{"usb", "Headset"}}, "usb");
        ASSERT_EQ(flow.microphoneStatus(), WelcomeFlow::PermissionStatus::granted);
        flow.handlePrimaryAction();
        look("asking to paste", [&] { return everything(&view); });
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                clock.advance(500);
                return flow.accessibilityStatus() == WelcomeFlow::PermissionStatus::requiresManualSetup;
            },
            10000));
        look("pasting set up by hand", [&] { return everything(&view); });
        accessibility.trusted = true;
        flow.refreshPermissions();
        ASSERT_EQ(flow.accessibilityStatus(), WelcomeFlow::PermissionStatus::granted);
        look("everything granted", [&] { return everything(&view); });
    }
}

// The sheet that explains how to allow pasting, over the welcome window.
TEST_F(StepLooks, TheAccessibilityHelpIsReadable) {
    fromEachScheme([&] {
        const auto host = shownHost(WelcomeView::contentSize);
        AccessibilityHelperView sheet([] {}, [] {}, host.get());
        sheet.show();
        settle();
        look("accessibility help", [&] { return everything(&sheet); });
    });
}

// The tutorial a new user sees while the program gets ready, with its Continue button.
TEST_F(StepLooks, TheTutorialIsReadable) {
    fromEachScheme([&] {
        LoadingView loading(
            UserDefaults::shared(),
            [] {
                return QStringList{"⌃", "⇧", "Space"};
            },
            true, [] {});
        loading.resize(WelcomeView::contentSize);
        loading.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return loading.isTutorialShown(); }, 10000));
        ASSERT_TRUE(fadesEnded(&loading));
        look("tutorial", [&] { return everything(&loading); });
    });
}

// Manage Tags and its editor over a window, with a tag named like the rest.
TEST_F(StepLooks, TheTagSheetIsReadable) {
    fromEachScheme([&] {
        const auto host = shownHost(ContentView::contentSize);
        TagManagementView* sheet = TagManagementView::present(services.tags(), host.get());
        settle();
        look("Manage Tags", [&] { return everything(sheet); });
        ASSERT_TRUE(AccessibleControls::press(sheet, "Add"));
        ASSERT_NE(sheet->openEditor(), nullptr);
        settle();
        look("Add Tag", [&] { return everything(sheet->openEditor()); });
        // The symbol and colour pickers the editor opens over itself.
        for (const QString& chooser : {QStringLiteral("Icon"), QStringLiteral("Color")}) {
            ASSERT_TRUE(AccessibleControls::press(sheet->openEditor(), chooser));
            TagPicker* picker = sheet->openEditor()->openPicker();
            ASSERT_NE(picker, nullptr) << chooser.toStdString();
            settle();
            look("Add Tag > " + chooser, [&] { return everything(picker); });
            picker->reject();
            settle();
        }
        sheet->openEditor()->reject();
        sheet->reject();
        settle();
    });
}

// The recording indicator while it records and while it processes.
TEST_F(StepLooks, TheIndicatorIsReadable) {
    FakeClock clock;
    LocalAudioLevelMonitor monitor{[] { return std::make_unique<FakeAudioInput>(); }, {}, clock};
    UnifiedRecordingIndicatorWindow indicator{
        {services.shortcuts(), monitor, UserDefaults::shared(), clock, NotificationCenter::shared()}};
    for (ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        start = scheme;
        chooseScheme(start);
        for (const bool processing : {false, true}) {
            indicator.show(!processing, processing, true);
            settle();
            ASSERT_NE(indicator.window(), nullptr);
            look(processing ? "processing" : "recording", [&] { return everything(indicator.window()); });
        }
        indicator.hide();
    }
}

} // namespace
