// The program itself in the desktop session, with trayer as the tray host: it shows its tray icon and
// its main window, a second start leaves at once, and "Quit" in the tray menu ends it; the window, the
// popover and every settings and tools page take one look per colour scheme.
#include "platform/UserDefaults.h"
#include "support/AccessibleWindows.h"
#include "support/DesktopHelpers.h"
#include "support/Screenshots.h"
#include "support/TrayHost.h"
#include "ui/Theme.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

using namespace std::chrono_literals;

namespace {

struct WindowInfo {
    QString id;
    QSize size;
    bool viewable = false;
    bool embedded = false; // its parent is not the root window: a tray took it in
};

QList<WindowInfo> windowsOf(qint64 pid) {
    QList<WindowInfo> windows;
    const ProgramResult found = runProgram("xdotool", {"search", "--pid", QString::number(pid)});
    for (const QString& id : QString::fromUtf8(found.output).split('\n', Qt::SkipEmptyParts)) {
        const ProgramResult info = runProgram("xwininfo", {"-tree", "-stats", "-id", id.trimmed()});
        const QString text = QString::fromUtf8(info.output);
        WindowInfo window;
        window.id = id.trimmed();
        const auto width = QRegularExpression(R"(Width:\s+(\d+))").match(text);
        const auto height = QRegularExpression(R"(Height:\s+(\d+))").match(text);
        window.size = QSize(width.captured(1).toInt(), height.captured(1).toInt());
        window.viewable = text.contains("Map State: IsViewable");
        const auto root = QRegularExpression(R"(Root window id:\s+(0x[0-9a-f]+))").match(text);
        const auto parent = QRegularExpression(R"(Parent window id:\s+(0x[0-9a-f]+))").match(text);
        window.embedded = root.hasMatch() && parent.hasMatch() && root.captured(1) != parent.captured(1);
        if (window.size.isValid())
            windows.append(window);
    }
    return windows;
}

std::optional<WindowInfo> waitForWindow(qint64 pid, const std::function<bool(const WindowInfo&)>& match) {
    std::optional<WindowInfo> result;
    // The caller judges by the result: none when the time ran out.
    (void)QTest::qWaitFor(
        [&] {
            for (const WindowInfo& window : windowsOf(pid)) {
                if (match(window)) {
                    result = window;
                    return true;
                }
            }
            return false;
        },
        20000);
    return result;
}

TEST(Shell, StartsInTheTrayShowsItsWindowRefusesASecondInstanceAndQuitsFromTheTrayMenu) {
    TrayHost tray;
    ASSERT_TRUE(tray.start());

    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(CORVELLAN_PROGRAM, {});
    ASSERT_TRUE(program.waitForStarted(5000));
    const qint64 pid = program.processId();

    const auto mainWindow =
        waitForWindow(pid, [](const WindowInfo& w) { return w.viewable && w.size.width() == 1020; });
    ASSERT_TRUE(mainWindow.has_value()) << "no main window";
    EXPECT_GE(mainWindow->size.height(), 640);
    const auto isTrayIcon = [](const WindowInfo& w) {
        return w.viewable && w.embedded && w.size.width() <= 64 && w.size.height() <= 64;
    };
    ASSERT_TRUE(waitForWindow(pid, isTrayIcon).has_value()) << "no tray icon taken in by the tray";

    // A second start leaves at once, quietly, and the first goes on.
    const ProgramResult second = runProgram(CORVELLAN_PROGRAM, {}, 20s);
    EXPECT_TRUE(second.succeeded()) << second.errorOutput.toStdString();
    EXPECT_EQ(program.state(), QProcess::Running);

    // Right click on the icon, then the menu's last row, "Quit". The tray host may still be re-embedding
    // the icon (its window changes), and a click that reaches the menu while it is still settling may be
    // lost; the user would simply try again, and so does the test.
    bool quit = false;
    for (int attempt = 0; attempt < 4 && !quit; ++attempt) {
        const auto icon = waitForWindow(pid, isTrayIcon);
        if (!icon ||
            !runProgram("xdotool", {"mousemove", "--window", icon->id, "8", "8", "click", "3"}).succeeded()) {
            QTest::qWait(500);
            continue;
        }
        const auto menu = waitForWindow(pid, [&](const WindowInfo& w) {
            // Six rows: taller than the icon's tooltip, which may show as well.
            return w.viewable && w.id != icon->id && w.id != mainWindow->id && !w.embedded &&
                   w.size.height() >= 60;
        });
        if (!menu)
            continue;
        QTest::qWait(500);
        const QStringList onQuit{"mousemove", "--window", menu->id, QString::number(menu->size.width() / 2),
                                 QString::number(menu->size.height() - 12)};
        ASSERT_TRUE(runProgram("xdotool", onQuit).succeeded());
        QTest::qWait(300);
        ASSERT_TRUE(runProgram("xdotool", {"click", "1"}).succeeded());
        // The program may already be gone while the click is being sent; waitForFinished says false then.
        quit = program.waitForFinished(5000) || program.state() == QProcess::NotRunning;
    }
    ASSERT_TRUE(quit) << "still running after Quit";
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);

    // Quitting went the normal way: the window's place was saved.
    QFile preferences(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("corvellan/corvellan.conf"));
    ASSERT_TRUE(preferences.open(QIODevice::ReadOnly));
    EXPECT_TRUE(preferences.readAll().contains("MainWindowFrame"));
}

} // namespace

namespace {

QImage grab(const QString& windowId) {
    return QGuiApplication::primaryScreen()->grabWindow(windowId.toULongLong(nullptr, 0)).toImage();
}

QProcessEnvironment accessibleEnvironment() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    return environment;
}

// Starts the program so that assistive technology sees it; its main window once that shows.
std::optional<WindowInfo> startAccessible(QProcess& program) {
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.setProcessEnvironment(accessibleEnvironment());
    program.start(CORVELLAN_PROGRAM, {});
    if (!program.waitForStarted(5000))
        return std::nullopt;
    return waitForWindow(program.processId(),
                         [](const WindowInfo& w) { return w.viewable && w.size.width() == 1020; });
}

// The mean lightness (0 to 255) of a band of rows of a picture.
double lightness(const QImage& image, int top, int height) {
    double sum = 0;
    int count = 0;
    for (int y = std::max(0, top); y < std::min(image.height(), top + height); ++y)
        for (int x = 0; x < image.width(); x += 4, ++count)
            sum += QColor(image.pixel(x, y)).lightness();
    return count ? sum / count : -1;
}

} // namespace

TEST(Shell, TheWindowItsMenuBarAndThePopoverFollowEachScheme) {
    TrayHost tray;
    ASSERT_TRUE(tray.start());
    QProcess program;
    const auto mainWindow = startAccessible(program);
    ASSERT_TRUE(mainWindow.has_value()) << "no main window";
    const qint64 pid = program.processId();
    const auto isTrayIcon = [](const WindowInfo& w) {
        return w.viewable && w.embedded && w.size.width() <= 64 && w.size.height() <= 64;
    };

    for (const QString& scheme : {QStringLiteral("dark"), QStringLiteral("light")}) {
        const bool dark = scheme == QLatin1String("dark");
        // The sidebar's toggle names the scheme in use; pressing it switches to the other one.
        const QString toggle = dark ? QStringLiteral("Dark Theme") : QStringLiteral("Light Theme");
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return AccessibleWindows::labelsBesideButton(pid, toggle).has_value(); }, 20000))
            << "no " << toggle.toStdString() << " toggle";
        // The menu bar on top and the content below it: both dark, or both light, once the content has
        // faded in.
        QImage window;
        double menuBar = -1;
        double content = -1;
        const bool followsScheme = QTest::qWaitFor(
            [&] {
                window = grab(mainWindow->id);
                menuBar = lightness(window, 0, 20);
                content = lightness(window, window.height() / 2, 40);
                return (menuBar < 128) == dark && (content < 128) == dark;
            },
            10000);
        Screenshots::save(QPixmap::fromImage(window), "main-window-" + scheme);
        EXPECT_TRUE(followsScheme) << scheme.toStdString() << " menu bar lightness " << menuBar
                                   << ", content lightness " << content;

        const auto icon = waitForWindow(pid, isTrayIcon);
        ASSERT_TRUE(icon.has_value());
        ASSERT_TRUE(
            runProgram("xdotool", {"mousemove", "--window", icon->id, "8", "8", "click", "1"}).succeeded());
        const auto popover = waitForWindow(pid, [&](const WindowInfo& w) {
            return w.viewable && !w.embedded && w.id != mainWindow->id && w.size.width() >= 300 &&
                   w.size.width() < 1020 && w.size.height() >= 500;
        });
        ASSERT_TRUE(popover.has_value()) << "no popover";
        QTest::qWait(300);
        Screenshots::save(QPixmap::fromImage(grab(popover->id)), "popover-" + scheme);
        runProgram("xdotool", {"key", "Escape"});
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return std::ranges::none_of(
                    windowsOf(pid), [&](const WindowInfo& w) { return w.id == popover->id && w.viewable; });
            },
            5000))
            << "the popover did not close";
        if (dark) {
            ASSERT_TRUE(AccessibleWindows::pressButton(pid, toggle));
        }
    }
    program.terminate();
    EXPECT_TRUE(program.waitForFinished(10000));
}

namespace {

// The screens a look is kept of, per scheme: the sidebar tab, then the page buttons pressed in turn (a tab
// without pages is kept as it opens).
struct Screen {
    QString tab;
    QStringList pages;
    QString prefix;
};

QString slug(const QString& text) {
    return text.toLower().replace(QRegularExpression("[^a-z]+"), "-");
}

// The sheet's own window: the plain window under it is the one the helper names "tag-sheet".
std::optional<WindowInfo> tagSheetWindow(qint64 pid) {
    return waitForWindow(pid, [](const WindowInfo& w) {
        if (!w.viewable || w.size.width() < 200)
            return false;
        const ProgramResult name = runProgram("xdotool", {"getwindowname", w.id});
        return QString::fromUtf8(name.output).trimmed() != "tag-sheet";
    });
}

} // namespace

// Every tab, every page of the Settings and Tools tabs and the tag sheet, once per scheme and once more after
// a live switch to the other scheme, kept for a person to look at.
TEST(Shell, EveryPageTakesOneLookPerScheme) {
    const QList<Screen> screens{
        {"Activity", {}, "activity"},
        {"Notes", {}, "notes"},
        {"Tasks", {}, "tasks"},
        {"Import", {}, "import"},
        {"History", {}, "history"},
        {"Settings", {"Providers", "Audio", "Preferences", "Privacy & Storage", "Check Updates"}, "settings"},
        {"Tools", {"Assistants", "Styles", "Back", "Snippets", "Dictionary"}, "tools"},
        {"Hub", {}, "hub"},
    };
    for (const bool dark : {true, false}) {
        const QString scheme = dark ? QStringLiteral("dark") : QStringLiteral("light");
        {
            UserDefaults defaults(UserDefaults::defaultFilePath());
            defaults.setValue(Theme::selectedThemeKey, dark);
            defaults.sync();
        }
        QProcess program;
        const auto mainWindow = startAccessible(program);
        ASSERT_TRUE(mainWindow.has_value()) << "no main window";
        const qint64 pid = program.processId();
        const auto press = [&](const QString& name) {
            return QTest::qWaitFor([&] { return AccessibleWindows::pressButton(pid, name); }, 20000);
        };
        const auto lookAtEveryScreen = [&](const QString& suffix) {
            for (const Screen& screen : screens) {
                ASSERT_TRUE(press(screen.tab)) << "no " << screen.tab.toStdString() << " tab";
                if (screen.pages.isEmpty()) {
                    QTest::qWait(600);
                    Screenshots::save(QPixmap::fromImage(grab(mainWindow->id)), screen.prefix + "-" + suffix);
                }
                for (const QString& page : screen.pages) {
                    ASSERT_TRUE(press(page)) << "no " << page.toStdString() << " page";
                    if (page == QLatin1String("Back")) // Styles covers the page list
                        continue;
                    QTest::qWait(600);
                    Screenshots::save(QPixmap::fromImage(grab(mainWindow->id)),
                                      screen.prefix + "-" + slug(page) + "-" + suffix);
                }
            }
        };
        lookAtEveryScreen(scheme);
        // The sidebar's toggle names the scheme in use; pressing it switches every open screen.
        ASSERT_TRUE(press(dark ? QStringLiteral("Dark Theme") : QStringLiteral("Light Theme")));
        lookAtEveryScreen(scheme + (dark ? "-to-light" : "-to-dark"));
        program.terminate();
        // A program that ran every screen twice under the sanitizers takes a while to unmap on two busy
        // cores.
        EXPECT_TRUE(program.waitForFinished(30000));

        QProcess sheet;
        sheet.setProcessEnvironment(accessibleEnvironment());
        sheet.start(CORVELLAN_TAG_SHEET, {});
        ASSERT_TRUE(sheet.waitForStarted(5000));
        // Its first line says it is up; a start under the sanitizers on two busy cores can take long.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return sheet.canReadLine() || sheet.waitForReadyRead(100); }, 60000));
        const auto window = tagSheetWindow(sheet.processId());
        ASSERT_TRUE(window.has_value()) << "no tag sheet";
        QTest::qWait(500);
        // It starts in the scheme the switch above stored.
        Screenshots::save(QPixmap::fromImage(grab(window->id)),
                          QStringLiteral("tag-sheet-") + (dark ? "light" : "dark"));
        sheet.terminate();
        EXPECT_TRUE(sheet.waitForFinished(10000));
    }
}
