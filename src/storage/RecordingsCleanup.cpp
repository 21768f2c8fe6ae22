#include "storage/RecordingsCleanup.h"

#include <atomic>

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

bool isOn(const UserDefaults& defaults) {
    return defaults.boolValue(autoDeleteKey, false);
}

std::optional<QDateTime> cutoff(const UserDefaults& defaults, const QDateTime& now) {
    if (!isOn(defaults))
        return std::nullopt;
    const int days = retentionDays(defaults);
    if (days < 1)
        return std::nullopt;
    const QDateTime limit = now.addDays(-qint64(days));
    if (!limit.isValid())
        return std::nullopt;
    return limit;
}

int retentionDays(const UserDefaults& defaults) {
    if (!defaults.contains(retentionDaysKey))
        return defaultRetentionDays;
    const int days = defaults.intValue(retentionDaysKey, 0);
    return days == 0 ? defaultRetentionDays : days;
}

namespace {
std::atomic<int> tempHolds = 0;
} // namespace

TempInUse::TempInUse() {
    ++tempHolds;
}

TempInUse::~TempInUse() {
    --tempHolds;
}

bool TempInUse::held() {
    return tempHolds.load() > 0;
}

std::optional<QFuture<int>> start(const UserDefaults& defaults, const QDateTime& now, const QString& folder) {
    const auto before = cutoff(defaults, now);
    if (!before || !QFileInfo::exists(folder))
        return std::nullopt;
    return QtConcurrent::run(
        [folder, before = *before] { return removeEntriesCreatedBefore(folder, before); });
}

int removeEntriesCreatedBefore(const QString& folder, const QDateTime& before) {
    const QDir dir(folder);
    if (!dir.exists() || !dir.isReadable())
        return 0;
    // Hidden entries are left out of the listing and so never touched.
    const QFileInfoList entries = dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    int removed = 0;
    for (const QFileInfo& entry : entries) {
        // Conversions in progress live there.
        if (entry.fileName() == QLatin1String(tempFolderName))
            continue;
        const QDateTime created = creationTime(entry);
        if (!created.isValid() || !(created < before))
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
