#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <optional>

class UserDefaults;

// Deletes kept recordings older than the retention the user chose, once per launch, when automatic
// deletion is on. Only files go: the history rows keep their text.
namespace RecordingsCleanup {

inline constexpr const char* autoDeleteKey = "autoDeleteOldRecordings";
inline constexpr const char* retentionDaysKey = "recordingRetentionDays";
// The period the settings page shows until the user picks one; the clean-up applies the same.
inline constexpr int defaultRetentionDays = 30;

// The retention in force: the stored number of days, or the default while none was picked (absent or 0).
int retentionDays(const UserDefaults& defaults);

// Reads the settings and checks the folder on the calling thread, then deletes on a background thread.
// Nothing is started (and nothing returned) when deletion is off, the retention is below one day, no
// cut-off can be computed or the folder does not exist. The future gives the number of entries removed.
std::optional<QFuture<int>> start(const UserDefaults& defaults, const QDateTime& now, const QString& folder);

// Removes every direct, non-hidden entry of folder created before cutoff (a folder with its contents; a
// symbolic link as the link alone). Entries that cannot be read or removed are skipped. Any thread.
int removeEntriesCreatedBefore(const QString& folder, const QDateTime& cutoff);

} // namespace RecordingsCleanup
