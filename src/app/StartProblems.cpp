/*
 * Collects the paths the program depends on, words the failures that can stop or hamper a start,
 * and shows such a message to the user. The functions that word a message only return text, so a
 * caller can decide what to do before handing it to tell(). tell() then blocks until the box is
 * closed.
 */
#include "app/StartProblems.h"

#include "platform/PrivateFiles.h"
#include "platform/PrivateTemporaryFolder.h"
#include "platform/UserDefaults.h"
#include "storage/DataFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>

#include <cstdio>

#include <pwd.h>
#include <unistd.h>

namespace StartProblems {

namespace {

QString userName() {
    const passwd* entry = ::getpwuid(::getuid());
    // A user id without an entry in the user database gives null; the number then stands in for
    // the name.
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString::number(::getuid());
}

} // namespace

QStringList privatePlaces() {
    const QDir data(DataFolder::path());
    const QString database = data.filePath(QStringLiteral("app.sqlite3"));
    const QString preferences = UserDefaults::defaultFilePath();
    // The database brings SQLite's two side files, the write-ahead log and its shared-memory
    // index, named by adding a suffix to the database's full file name. They need not exist at the
    // moment the list is made.
    return {data.path(),
            data.filePath(QStringLiteral("recordings")),
            data.filePath(QStringLiteral("models")),
            database,
            database + QStringLiteral("-wal"),
            database + QStringLiteral("-shm"),
            SingleInstanceLock::lockFilePath(data.path()),
            QFileInfo(preferences).absolutePath(),
            preferences,
            PrivateTemporaryFolder::location()};
}

std::optional<QString> foreignPlaces(const QStringList& places) {
    const QStringList foreign = PrivateFiles::ownedByOthers(places);
    if (foreign.isEmpty())
        return std::nullopt;
    // Both values go into one arg() call, which fills the places in a single pass: a path that
    // happens to contain "%2" stays as it is. Chained calls would replace it with the user name.
    // The other messages with two values do the same.
    return QStringLiteral(
               "Corvellan cannot start: these of its files belong to another user, so it can "
               "neither keep them private nor rely on writing them:\n%1\nA run through sudo leaves "
               "such files behind. Give them back to yourself (sudo chown -R %2: followed by "
               "the paths) and start Corvellan again.")
        .arg(foreign.join('\n'), userName());
}

QString lockMessage(const SingleInstanceLock::Failure& failure) {
    // A lock held by another instance needs no system reason; any other failure names the one it
    // carries.
    if (failure.kind == SingleInstanceLock::Failure::Kind::heldByAnotherInstance)
        return QStringLiteral("Corvellan is already running: another instance holds the lock %1.")
            .arg(failure.path);
    return QStringLiteral("Corvellan cannot start: the lock %1 could not be taken: %2.")
        .arg(failure.path, failure.reason);
}

QString silentInstanceMessage(const QString& lockPath) {
    return QStringLiteral("Corvellan is already running (another instance holds the lock %1), but it did not "
                          "answer the request to show its window.")
        .arg(lockPath);
}

QString listenMessage(const QString& socketPath, const QString& reason) {
    return QStringLiteral("Corvellan cannot listen at %1: %2. Starting it again will not bring its window "
                          "back, and dictation commands from the command line do not reach it.")
        .arg(socketPath, reason);
}

void tell(const QString& message) {
    // Written and flushed before the box opens, because exec() holds this function until the user
    // answers. The message is passed as an argument, not as the format, so percent signs in a path
    // print as they are.
    std::fprintf(stderr, "corvellan: %s\n", qPrintable(message));
    std::fflush(stderr);
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Corvellan"));
    box.setIcon(QMessageBox::Warning);
    // Paths and system messages, never markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(message);
    // Lets the user copy the paths, or the command in the ownership message, out of the box.
    box.setTextInteractionFlags(Qt::TextSelectableByMouse);
    QPushButton* ok = box.addButton(QMessageBox::Ok);
    ok->setAccessibleName(ok->text());
    box.exec();
}

} // namespace StartProblems
