#pragma once

#include <QDateTime>
#include <QFuture>
#include <QString>

#include <optional>

class UserDefaults;

// Deletes kept recordings older than the retention the user chose while "Auto-delete old recordings" is on:
// once at launch and every hour. Only files go: the history rows keep their text. The conversions' temp
// folder and hidden entries are never touched.
namespace RecordingsCleanup {

inline constexpr const char* autoDeleteKey = "autoDeleteOldRecordings";
inline constexpr const char* retentionDaysKey = "recordingRetentionDays";
// The period the settings page shows until the user picks one; the clean-up applies the same.
inline constexpr int defaultRetentionDays = 30;

inline constexpr const char* tempFolderName = "temp";

// Held while a file transcription works in the temp folder: deleting every recording spares the folder
// meanwhile. Any thread; holds may overlap.
class TempInUse {
public:
    TempInUse();
    ~TempInUse();
    TempInUse(const TempInUse&) = delete;
    TempInUse& operator=(const TempInUse&) = delete;

    static bool held();
};

bool isOn(const UserDefaults& defaults);
// The retention in force: the stored number of days, or the default while none was picked (absent or 0).
int retentionDays(const UserDefaults& defaults);
// Entries created before this go; nothing while deletion is off or the retention is below one day.
std::optional<QDateTime> cutoff(const UserDefaults& defaults, const QDateTime& now);

// Reads the settings and checks the folder on the calling thread, then deletes on a background thread.
// Nothing is started (and nothing returned) when deletion is off, the retention is below one day, no
// cut-off can be computed or the folder does not exist. The future gives the number of entries removed.
std::optional<QFuture<int>> start(const UserDefaults& defaults, const QDateTime& now, const QString& folder);

// Removes every direct, non-hidden entry of folder created before cutoff but the temp folder (a folder with
// its contents; a symbolic link as the link alone). Entries that cannot be read or removed are skipped.
// Any thread.
int removeEntriesCreatedBefore(const QString& folder, const QDateTime& before);

} // namespace RecordingsCleanup
