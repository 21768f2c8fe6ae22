#include "app/RecordingsCleanup.h"

#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

namespace RecordingsCleanup {

namespace {

// Linux file systems do not always record a birth time; the last change of the entry stands in for it.
QDateTime creationTime(const QFileInfo& info) {
    const QDateTime birth = info.birthTime();
    return birth.isValid() ? birth : info.lastModified();
}

} // namespace

int retentionDays(const UserDefaults& defaults) {
    if (!defaults.contains(retentionDaysKey))
        return defaultRetentionDays;
    const int days = defaults.intValue(retentionDaysKey, 0);
    return days == 0 ? defaultRetentionDays : days;
}

std::optional<QFuture<int>> start(const UserDefaults& defaults, const QDateTime& now, const QString& folder) {
    if (!defaults.boolValue(autoDeleteKey, false))
        return std::nullopt;
    const int days = retentionDays(defaults);
    if (days < 1)
        return std::nullopt;
    const QDateTime cutoff = now.addDays(-qint64(days));
    if (!cutoff.isValid())
        return std::nullopt;
    if (!QFileInfo::exists(folder))
        return std::nullopt;
    return QtConcurrent::run([folder, cutoff] { return removeEntriesCreatedBefore(folder, cutoff); });
}

int removeEntriesCreatedBefore(const QString& folder, const QDateTime& cutoff) {
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return 0;
    // Hidden entries are left out of the listing and so never touched.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QFileInfo& entry : entries) {
        const QDateTime created = creationTime(entry);
        if (!created.isValid() || !(created < cutoff))
            continue;
        // A symbolic link goes as the link alone: what it points at lies outside and is never followed.
        bool ok = false;
        if (entry.isDir() && !entry.isSymLink())
            ok = QDir(entry.absoluteFilePath()).removeRecursively();
        else
            ok = QFile::remove(entry.absoluteFilePath());
        if (ok)
            ++removed;
    }
    return removed;
}

} // namespace RecordingsCleanup
