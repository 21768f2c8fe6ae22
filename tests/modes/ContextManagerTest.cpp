/*
 * Checks how a front window is turned into an application name and a website, using desktop
 * entries written into a temporary folder. The fixture writes two entry folders before each test
 * and builds the application list on first use, so a test can add entries or set environment
 * variables before it first asks for the list. The window tests then fill the fake front
 * application, call updateContext and compare the pair it returns. The later tests look at the
 * entries alone: which are listed, which name is picked, and how damaged or late files are taken
 * in.
 */
#include "modes/ContextManager.h"
#include "modes/DesktopApplications.h"
#include "platform/wlroots/WaylandFrontmostApplication.h"
#include "support/FakeAccessibility.h"
#include "support/FakeFrontmostApplication.h"
#include "support/Mutations.h"

#include <QDir>
#include <QFile>
#include <QFileSystemWatcher>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The user folder is passed before the system folder; that order decides which of two entries with
// the same file name is listed.
class Context : public ::testing::Test {
protected:
    // Puts the body between the main group header and an action group with a Name of its own, so
    // every listing also proves that keys of a later group do not leak into the entry. The ASSERT
    // here ends only this helper, not the calling test.
    void write(const QString& folder, const QString& file, const QByteArray& body) {
        // QFile creates a file but not its parent folders, so these come first.
        QDir().mkpath(QFileInfo(folder + "/" + file).absolutePath());
        QFile out(folder + "/" + file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("[Desktop Entry]\n" + body + "\n[Desktop Action new]\nName=Ignored\n");
    }

    // The title is left out where only the application matters. Tests set further fields, such as
    // applicationId or processId, on the copy returned.
    ApplicationInfo window(const QString& wmClass, const QString& instance, const QString& title = {}) {
        ApplicationInfo info = FakeFrontmostApplication::named(wmClass, instance);
        info.windowTitle = title;
        return info;
    }

    // An installed program: the desktop lists only entries whose program exists.
    QString program(const QString& name) {
        const QString path = dir.filePath("bin/" + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        // EXPECT and not ASSERT: a failed ASSERT returns without a value, which does not compile
        // in a function returning QString.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("#!/bin/sh\n");
        out.close();
        // QFile creates files without the execute bit, so it is set here to make the file a
        // runnable program.
        out.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

    // Writes five user entries and two system ones. Four of the seven are to be listed: Firefox
    // ESR, Kate, Text Editor and Tool.
    void SetUp() override {
        write(user, "org.gnome.TextEditor.desktop",
              "Type=Application\nName=Text Editor\nName[de]=Texteditor\nIcon=text-editor\nExec=" +
                  program("gnome-text-editor").toUtf8() + " %U");
        write(user, "org.kde.kate.desktop",
              "Type=Application\nName=Kate\nExec=" + program("kate").toUtf8() + " -b %U");
        write(user, "firefox-esr.desktop",
              "Type=Application\nName=Firefox ESR\nExec=" + program("firefox-esr").toUtf8() +
                  " %u\nStartupWMClass=Firefox-esr");
        // Left out because of NoDisplay; the link below is left out because of its Type.
        write(user, "hidden.desktop", "Type=Application\nName=Hidden Tool\nNoDisplay=true");
        write(user, "link.desktop", "Type=Link\nName=A Link\nURL=https://example.com");
        // Has the same file name as the user's entry and so the same desktop id. The user's entry
        // hides it, and this name must not appear.
        write(system, "org.gnome.TextEditor.desktop", "Type=Application\nName=Shadowed Editor");
        // The program is the third word of Exec: env and LANG=C have to be skipped to reach
        // tool-bin.
        write(system, "tool.desktop",
              "Type=Application\nName=Tool\nExec=env LANG=C " + program("tool-bin").toUtf8() +
                  "\nStartupWMClass=ToolWindow");
    }

    // Declared before user and system, whose initialisers call it, as members are built in
    // declaration order. Destruction runs in reverse, so the application list is gone before the
    // folder is deleted.
    QTemporaryDir dir;
    QString user = dir.filePath("user");
    QString system = dir.filePath("system");
    FakeFrontmostApplication frontmost;
    std::unique_ptr<DesktopApplications> applications;
    // Builds the list on first use, after the test has written its own entries and set its
    // environment. Later calls return the same object, together with the list it has kept.
    DesktopApplications& apps() {
        if (!applications)
            applications = std::make_unique<DesktopApplications>(QStringList{user, system});
        return *applications;
    }
};

} // namespace

TEST_F(Context, TheFrontApplicationIsNamedByItsDesktopEntry) {
    struct Case {
        ApplicationInfo info;
        QString app;
    };
    ApplicationInfo gtk = window("Gnome-text-editor", "gnome-text-editor");
    gtk.applicationId = "org.gnome.TextEditor";
    // No entry has this class as its id, StartupWMClass or program, so only the desktop file name
    // can lead to Kate.
    ApplicationInfo kde = window("Kate-window", "kate-window");
    kde.desktopFileName = "org.kde.kate";
    ApplicationInfo byProgram = window("Tool-bin", "");
    byProgram.executablePath = "/opt/tool/bin/tool-bin"; // the same program name elsewhere
    const QList<Case> cases = {
        {gtk, "Text Editor"},                                              // the GTK application id
        {kde, "Kate"},                                                     // the KDE desktop file
        {window("Firefox-esr", "Navigator"), "Firefox ESR"},               // the window class as desktop id
        {window("ToolWindow", "toolwindow"), "Tool"},                      // StartupWMClass
        {window("Gnome-text-editor", "gnome-text-editor"), "Text Editor"}, // Exec's program
        {byProgram, "Tool"},                                               // past env and its variables
        {window("Xterm", "xterm"), "Xterm"},                               // no entry: the window class
        // Windows as sway names them: a Wayland client's app_id, an XWayland client's class and instance.
        {WaylandFrontmostApplication::fromSwayNode({{"app_id", "org.gnome.TextEditor"}, {"name", "Notes"}}),
         "Text Editor"},
        {WaylandFrontmostApplication::fromSwayNode(
             {{"app_id", QJsonValue()},
              {"window_properties", QJsonObject{{"class", "Firefox-esr"}, {"instance", "Navigator"}}}}),
         "Firefox ESR"},
    };
    for (const Case& c : cases) {
        frontmost.application = c.info;
        // A new manager for each row, so no earlier window carries over; the application list is
        // shared by all rows.
        ContextManager context(frontmost, apps());
        EXPECT_EQ(context.updateContext().app, c.app) << c.info.name.toStdString();
    }
    // The names come back sorted and not in the order written: Text Editor is written first and
    // stands third.
    EXPECT_EQ(apps().names(), (QStringList{"Firefox ESR", "Kate", "Text Editor", "Tool"}));
    // Without a front application the result is the empty pair, not an error.
    frontmost.application.reset();
    ContextManager nothing(frontmost, apps());
    EXPECT_EQ(nothing.updateContext(), ModeContext{});
}

// updateContext returns the pair at once but stores and announces it later. Code that needs the
// value straight away must use the return value, as currentApp is still empty right after the
// call.
TEST_F(Context, OnlyBrowsersGiveAWebsiteAndThePairIsPublishedLater) {
    frontmost.application =
        window("Firefox-esr", "Navigator", "Issues · example/repo · github.com — Firefox ESR");
    ContextManager context(frontmost, apps());
    QSignalSpy published(&context, &ContextManager::contextChanged);
    const ModeContext pair = context.updateContext();
    // The title holds no full address, so the word shaped like a domain gives the website, and
    // example/repo is passed over.
    EXPECT_EQ(pair, (ModeContext{"Firefox ESR", "github.com"}));
    EXPECT_TRUE(context.currentApp().isEmpty());
    // Waiting runs the event loop, which the delayed publication needs in order to arrive.
    ASSERT_TRUE(published.wait(1000));
    EXPECT_EQ(context.currentWebsite(), "github.com");

    // Class and instance are empty for the Wayland rows, where the application id alone has to
    // identify the browser.
    struct Browser {
        const char* wmClass;
        const char* instance;
        const char* applicationId; // a Wayland window's
    };
    // Chromium, Chrome, Brave and Vivaldi have no entry in the fixture's folders, so knowing a
    // browser does not depend on finding its desktop entry.
    for (const Browser& b :
         {Browser{"Chromium", "chromium", ""}, Browser{"Google-chrome", "google-chrome", ""},
          Browser{"firefox", "firefox", ""}, Browser{"Brave-browser", "brave-browser", ""},
          Browser{"", "", "brave-browser"}, Browser{"", "", "com.brave.Browser"},
          Browser{"Vivaldi-stable", "vivaldi-stable", ""}, Browser{"", "", "com.vivaldi.Vivaldi"}}) {
        // The title carries a full address; scheme and path are dropped, leaving docs.example.org.
        ApplicationInfo browser = window(b.wmClass, b.instance, "https://docs.example.org/x - Browser");
        browser.applicationId = b.applicationId;
        frontmost.application = browser;
        EXPECT_EQ(context.updateContext().website, "docs.example.org") << b.wmClass << b.applicationId;
    }
    // notes.md would pass for a domain in a browser's title. The website stays empty because the
    // application is not a browser.
    frontmost.application = window("Gnome-text-editor", "gnome-text-editor", "notes.md - Text Editor");
    EXPECT_EQ(context.updateContext().website, "");
}

// The page's address is asked of the browser only while a style names a website and only when the caller
// wants it (not on a window's activation); the title's host stands in when the browser tells none.
TEST_F(Context, ABrowsersPageAddressIsReadOnlyWhileAStyleNamesAWebsite) {
    FakeAccessibility accessibility;
    // Differs from the host in the window title below, so each result shows which of the two
    // sources it came from.
    accessibility.address = "http://localhost:8080/compose";
    ContextManager context(frontmost, apps(), &accessibility);
    frontmost.application = window("Chromium", "chromium", "Compose - docs.example.org - Chromium");
    frontmost.application->processId = 4242;

    EXPECT_EQ(context.updateContext().website, "docs.example.org");
    EXPECT_EQ(accessibility.addressAskedOf, 0);
    // Unset rather than false: the manager has not yet told the accessibility side anything about
    // addresses.
    EXPECT_FALSE(accessibility.addressesWanted.has_value());

    context.setPageAddressesWanted(true);
    EXPECT_EQ(accessibility.addressesWanted, true);
    // The browser's address is passed on whole, with scheme, port and path, whereas the title
    // gives only a host.
    EXPECT_EQ(context.updateContext().website, "http://localhost:8080/compose");
    EXPECT_EQ(accessibility.addressAskedOf, 4242);
    accessibility.addressAskedOf = 0;
    // fromTitle uses the title's host even though addresses are wanted and the accessibility side
    // still has one to give.
    EXPECT_EQ(context.updateContext(ContextManager::Website::fromTitle).website, "docs.example.org");
    accessibility.address.clear();
    EXPECT_EQ(context.updateContext().website, "docs.example.org");

    frontmost.application = window("Gnome-text-editor", "gnome-text-editor", "notes.md - Text Editor");
    // Differs from the browser's 4242, so the check below can tell whether the editor was asked
    // for an address.
    frontmost.application->processId = 77;
    EXPECT_EQ(context.updateContext().website, "");
    EXPECT_NE(accessibility.addressAskedOf, 77);

    context.setPageAddressesWanted(false);
    EXPECT_EQ(accessibility.addressesWanted, false);
}

// Entries as the desktop's menus read them: escapes, the user's language with country and modifier, and
// the entries a menu leaves out.
TEST_F(Context, DesktopEntriesAreReadAsTheDesktopReadsThem) {
    // Both variables are set before the first apps() call, because the desktop and the language
    // decide what is listed and under which name.
    qputenv("XDG_CURRENT_DESKTOP", "XFCE");
    // A list in order of preference. latin.desktop has a key for sr_RS@latin exactly;
    // german.desktop has none for de_AT, so the country is dropped and Name[de] is used.
    qputenv("LANGUAGE", "sr_RS@latin:de_AT");
    const QByteArray tool = program("tool").toUtf8();
    const QByteArray spaced = program("my tool").toUtf8();
    // The doubled backslashes leave \t and \s in the file, and the reader has to turn them into a
    // tab and a space.
    write(system, "escaped.desktop",
          "Type=Application\nName=Tabs\\tand\\sspaces\nExec=" + tool + "\nIcon=/opt/icons/tool.png");
    // Name[sr] would fit as well; the key that also matches country and modifier must win over it.
    write(
        system, "latin.desktop",
        "Type=Application\nName=Serbian\nName[sr]=Srpski ćirilica\nName[sr_RS@latin]=Srpski latinica\nExec=" +
            tool);
    write(system, "german.desktop",
          "Type=Application\nName=German\nName[de]=Deutsch\nName[fr]=Allemand\nExec=" + tool);
    // The quotes keep the path together at its blank. Split there, the program would be "my"
    // instead of "my tool".
    write(system, "quoted.desktop", "Type=Application\nName=Quoted\nExec=\"" + spaced + "\" --flag %f");
    // With XFCE as the current desktop this entry stays, while the next two drop out, one for
    // wanting KDE and one for refusing XFCE.
    write(system, "xfce-only.desktop", "Type=Application\nName=Only XFCE\nOnlyShowIn=XFCE;\nExec=" + tool);
    write(system, "kde-only.desktop", "Type=Application\nName=Only KDE\nOnlyShowIn=KDE;\nExec=" + tool);
    write(system, "not-xfce.desktop", "Type=Application\nName=Not XFCE\nNotShowIn=XFCE;\nExec=" + tool);
    // In the desktop entry standard Hidden marks an entry as deleted, while NoDisplay only keeps
    // it out of menus. Neither kind is listed.
    write(system, "gone.desktop", "Type=Application\nName=Gone\nHidden=true\nExec=" + tool);
    // Exec names an existing program here, so only the missing TryExec program can be the reason
    // for leaving the entry out.
    write(system, "missing-try.desktop",
          "Type=Application\nName=Missing TryExec\nTryExec=/nonexistent/tool\nExec=" + tool);
    write(system, "missing-exec.desktop", "Type=Application\nName=Missing Program\nExec=/nonexistent/tool");
    // The helper still adds the group header, so this is a group without Type, Name or Exec. It
    // must not keep the other entries from being listed.
    write(system, "broken.desktop", "this is not a desktop entry");

    const QStringList names = apps().names();
    SCOPED_TRACE(names.join(" | ").toStdString());
    for (const char* listed : {"Tabs\tand spaces", "Srpski latinica", "Deutsch", "Quoted", "Only XFCE"})
        EXPECT_TRUE(names.contains(listed)) << listed;
    // Serbian and German are the untranslated names; their absence shows that a translation
    // replaces the plain name and is not added beside it.
    for (const char* left : {"Serbian", "German", "Only KDE", "Not XFCE", "Gone", "Missing TryExec",
                             "Missing Program", "Hidden Tool", "A Link", "Shadowed Editor"})
        EXPECT_FALSE(names.contains(left)) << left;
    // Reads one field through a pointer to member. A missing entry gives a text that no
    // expectation holds, so the check fails readably and an empty optional is never dereferenced.
    const auto field = [this](const QString& name, QString DesktopEntry::*member) {
        const std::optional<DesktopEntry> entry = apps().entryNamed(name);
        return entry ? (*entry).*member : QStringLiteral("(no entry)");
    };
    EXPECT_EQ(field("Quoted", &DesktopEntry::program), "my tool");
    EXPECT_EQ(field("Tabs\tand spaces", &DesktopEntry::icon), "/opt/icons/tool.png");
    EXPECT_EQ(field("Texteditor", &DesktopEntry::icon), "text-editor"); // Name[de] for de_AT
    EXPECT_EQ(field("Firefox ESR", &DesktopEntry::startupWMClass), "Firefox-esr");
    EXPECT_EQ(field("Tool", &DesktopEntry::program), "tool-bin");
}

// A damaged entry is listed whole or left out, and never hides the others.
TEST_F(Context, AMutatedDesktopEntryIsReadWholeOrLeftOut) {
    // Written out in full and not through write(), so that the mutations can hit the group header
    // too.
    const QByteArray valid =
        "[Desktop Entry]\nType=Application\nName=Mutant\nName[de]=Mutante\nIcon=mutant\nExec=" +
        program("mutant").toUtf8() + " %U\nStartupWMClass=Mutant\n";
    const QString path = user + "/mutant.desktop";
    for (const QByteArray& variant : Mutations::of(valid, 300, 20261219)) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(variant);
        // Closed before reading, so that the buffered bytes have reached the file.
        out.close();
        // A rejected variant gives no entry, which is fine. Whatever is accepted must occur in the
        // variant's own bytes, so a name or program made up while reading fails the test.
        if (const auto entry = readDesktopEntry(path, "mutant")) {
            // Read from the file as it stands (an entry without Exec, as for D-Bus activation, has no
            // program).
            ASSERT_TRUE(variant.contains(entry->name.toUtf8())) << variant.constData();
            ASSERT_TRUE(entry->program.isEmpty() || variant.contains(entry->program.toUtf8()))
                << variant.constData();
        }
        // The list is kept between calls and this loop never waits on the event loop for the
        // watcher, so without this call names() could answer from an earlier variant.
        apps().invalidate();
        const QStringList names = apps().names();
        // These three have no translated name, so the check holds in whatever language the process
        // runs.
        for (const char* kept : {"Kate", "Firefox ESR", "Tool"})
            ASSERT_TRUE(names.contains(kept)) << kept << " | " << variant.constData();
    }
}

TEST_F(Context, AChangedFolderIsReadAgain) {
    // This call also builds the list, so it has to come before the new file is written; otherwise
    // the file would already be in the first reading.
    EXPECT_FALSE(apps().names().contains("Late Arrival"));
    write(user, "late.desktop", "Type=Application\nName=Late Arrival");
    // The watcher reports the change on the event loop; until then the old list stays.
    QSignalSpy changed(apps().findChild<QFileSystemWatcher*>(), &QFileSystemWatcher::directoryChanged);
    // Waiting runs the event loop, so the notice can arrive; the test gives up after five seconds.
    ASSERT_TRUE(changed.wait(5000));
    EXPECT_TRUE(apps().names().contains("Late Arrival"));
}
