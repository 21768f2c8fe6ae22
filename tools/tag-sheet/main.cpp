// The Manage Tags sheet in a process of its own, over the program's database and preferences under HOME,
// for end-to-end tests that drive it as a user would.
//
//   tag-sheet
//
// Makes the default tags first, as the notes and tasks screens do each time they are shown, then opens the
// sheet over a plain window, in the stored colour scheme, and prints "ready" once it is on screen. Closing
// the sheet ends the program.
#include "platform/Clock.h"
#include "platform/SharedInstance.h"
#include "platform/UserDefaults.h"
#include "storage/DataFolder.h"
#include "storage/DatabaseManager.h"
#include "tags/TagsManager.h"
#include "tags/views/TagManagementView.h"
#include "ui/Theme.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Corvellan");
    Owned<UserDefaults> defaults(std::make_unique<UserDefaults>(UserDefaults::defaultFilePath()));
    // In the program's stored colour scheme, as the program shows it.
    Theme::applyToApplication(Theme::selectedScheme());
    Owned<DatabaseManager> database(std::make_unique<DatabaseManager>(DataFolder::path()));
    Owned<TagsManager> tags(std::make_unique<TagsManager>(*database, *defaults, Clock::system()));
    tags->ensureDefaultTags();
    tags->migrateCategoriesToTags();

    QWidget window;
    window.setWindowTitle("tag-sheet");
    window.resize(600, 500);
    window.show();
    TagManagementView* sheet = TagManagementView::present(*tags, &window);
    QObject::connect(sheet, &QDialog::finished, &app, &QApplication::quit);
    QTimer::singleShot(0, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
