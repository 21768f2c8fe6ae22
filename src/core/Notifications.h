#pragma once

#include <QLatin1String>

// Every notification the program posts or observes on its bus (platform/NotificationCenter.h), and the keys
// of their userInfo. Posts and observers name notifications only through these constants; the strings are
// the program's own names and stay as they are. tests/architecture/NotificationNamesTest.cpp checks that
// each name has a poster and an observer.

namespace NotificationKeys {
inline constexpr QLatin1String userCancelled{"userCancelled"};
inline constexpr QLatin1String text{"text"};
inline constexpr QLatin1String duration{"duration"};
inline constexpr QLatin1String isLocalTranscription{"isLocalTranscription"};
inline constexpr QLatin1String isRecording{"isRecording"};
inline constexpr QLatin1String title{"title"};
inline constexpr QLatin1String message{"message"};
inline constexpr QLatin1String type{"type"};
inline constexpr QLatin1String taskId{"taskId"};
inline constexpr QLatin1String noteText{"noteText"};
inline constexpr QLatin1String noteId{"noteId"};
inline constexpr QLatin1String modelId{"modelId"};
inline constexpr QLatin1String progress{"progress"};
inline constexpr QLatin1String bytesWritten{"bytesWritten"};
inline constexpr QLatin1String totalBytes{"totalBytes"};
inline constexpr QLatin1String error{"error"};
inline constexpr QLatin1String providerId{"providerId"};
inline constexpr QLatin1String action{"action"};
} // namespace NotificationKeys

// Unless a comment says otherwise, a notification carries no object and no userInfo.
namespace Notifications {

// Dictation.
// userInfo: userCancelled (bool, optional)
inline constexpr QLatin1String toggleRecordingRequest{"ToggleRecordingRequest"};
// userInfo: text (QString), isLocalTranscription (bool), duration (double seconds, optional)
inline constexpr QLatin1String transcriptionReceived{"TranscriptionReceived"};
// userInfo: isRecording (bool)
inline constexpr QLatin1String recordingStateChanged{"RecordingStateChanged"};
inline constexpr QLatin1String localProcessingStarted{"LocalProcessingStarted"};
inline constexpr QLatin1String localProcessingCompleted{"LocalProcessingCompleted"};
// userInfo: title, message (QString), type (QString, optional: "info", "warning" or "error")
inline constexpr QLatin1String showNotification{"ShowNotification"};
// userInfo: noteText (QString), noteId (QString, optional)
inline constexpr QLatin1String createNoteWithText{"CreateNoteWithText"};

// Windows.
// object: the tab's stand-in from SidebarTabs::object
inline constexpr QLatin1String navigateToTab{"NavigateToTab"};
inline constexpr QLatin1String refreshHelpView{"RefreshHelpView"};

// Models and engines.
// userInfo: modelId (QString), progress (double 0…1), bytesWritten, totalBytes (qint64)
inline constexpr QLatin1String modelDownloadProgress{"modelDownloadProgress"};
// userInfo: modelId (QString)
inline constexpr QLatin1String modelDownloadCompleted{"modelDownloadCompleted"};
// userInfo: modelId (QString), error (DomainError)
inline constexpr QLatin1String modelDownloadFailed{"modelDownloadFailed"};
// userInfo: providerId (QString, the provider's raw value), action ("saved" or "deleted")
inline constexpr QLatin1String providerConfigurationChanged{"providerConfigurationChanged"};

// What the recognition prompt is built from.
inline constexpr QLatin1String dictionaryChanged{"DictionaryChanged"};
inline constexpr QLatin1String snippetsChanged{"SnippetsChanged"};
inline constexpr QLatin1String notesChanged{"NotesChanged"};
// Posted after notes were imported.
inline constexpr QLatin1String promptUsed{"PromptUsed"};
inline constexpr QLatin1String activeTaskListChanged{"ActiveTaskListChanged"};
// A task row asks the tasks screen to confirm its deletion. userInfo: taskId (QString)
inline constexpr QLatin1String showTaskDeleteSheet{"ShowTaskDeleteSheet"};

// Statistics, posted by the statistics store on the main thread after its tables changed.
inline constexpr QLatin1String transcriptionHistoryUpdated{"TranscriptionHistoryUpdated"};
inline constexpr QLatin1String dailyActivityUpdated{"DailyActivityUpdated"};
inline constexpr QLatin1String tasksStatsUpdated{"TasksStatsUpdated"};
inline constexpr QLatin1String aiCreditsUsedUpdated{"AICreditsUsedUpdated"};
inline constexpr QLatin1String userProfileUpdated{"UserProfileUpdated"};

} // namespace Notifications
