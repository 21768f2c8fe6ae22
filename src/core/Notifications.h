#pragma once

#include <QLatin1String>

// Every notification the program posts or observes on its bus (platform/NotificationCenter.h), and the keys
// of their userInfo. Posts and observers name notifications only through these constants; the strings are
// the program's own names and stay as they are. tests/architecture/NotificationNamesTest.cpp checks that
// each name has a poster and an observer, apart from the names listed in `later` at the end.

namespace NotificationKeys {
inline constexpr QLatin1String userCancelled{"userCancelled"};
inline constexpr QLatin1String text{"text"};
inline constexpr QLatin1String duration{"duration"};
inline constexpr QLatin1String isLocalTranscription{"isLocalTranscription"};
inline constexpr QLatin1String isRecording{"isRecording"};
inline constexpr QLatin1String title{"title"};
inline constexpr QLatin1String message{"message"};
inline constexpr QLatin1String type{"type"};
inline constexpr QLatin1String promptText{"promptText"};
inline constexpr QLatin1String taskText{"taskText"};
inline constexpr QLatin1String taskId{"taskId"};
inline constexpr QLatin1String isGeneratingTitle{"isGeneratingTitle"};
inline constexpr QLatin1String noteText{"noteText"};
inline constexpr QLatin1String noteId{"noteId"};
inline constexpr QLatin1String listName{"listName"};
inline constexpr QLatin1String modelId{"modelId"};
inline constexpr QLatin1String model{"model"};
inline constexpr QLatin1String source{"source"};
inline constexpr QLatin1String sourceName{"sourceName"};
inline constexpr QLatin1String url{"url"};
inline constexpr QLatin1String progress{"progress"};
inline constexpr QLatin1String bytesWritten{"bytesWritten"};
inline constexpr QLatin1String totalBytes{"totalBytes"};
inline constexpr QLatin1String error{"error"};
inline constexpr QLatin1String result{"result"};
inline constexpr QLatin1String unifiedModel{"unifiedModel"};
inline constexpr QLatin1String view{"view"};
inline constexpr QLatin1String providerId{"providerId"};
inline constexpr QLatin1String action{"action"};
inline constexpr QLatin1String enabled{"enabled"};
inline constexpr QLatin1String generatedTitle{"generatedTitle"};
inline constexpr QLatin1String wasGenerated{"wasGenerated"};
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
inline constexpr QLatin1String forceStopRecording{"ForceStopRecording"};
inline constexpr QLatin1String localRecordingStopped{"LocalRecordingStopped"};
inline constexpr QLatin1String localProcessingStarted{"LocalProcessingStarted"};
inline constexpr QLatin1String localProcessingCompleted{"LocalProcessingCompleted"};
// userInfo: title, message (QString), type (QString, optional: "info", "warning" or "error")
inline constexpr QLatin1String showNotification{"ShowNotification"};
// userInfo: promptText (QString)
inline constexpr QLatin1String createPromptWithText{"CreatePromptWithText"};
// userInfo: taskText (QString), taskId (QString, optional), isGeneratingTitle (bool, optional)
inline constexpr QLatin1String createTaskWithText{"CreateTaskWithText"};
// userInfo: noteText (QString), noteId (QString, optional)
inline constexpr QLatin1String createNoteWithText{"CreateNoteWithText"};
// Posted after a note's text was inserted by voice.
inline constexpr QLatin1String noteUsed{"NoteUsed"};
// userInfo: taskId (QString), generatedTitle (QString), wasGenerated (bool)
inline constexpr QLatin1String taskTitleGenerated{"TaskTitleGenerated"};

// Windows.
// object: the tab's stand-in from SidebarTabs::object
inline constexpr QLatin1String navigateToTab{"NavigateToTab"};
inline constexpr QLatin1String refreshHelpView{"RefreshHelpView"};
// userInfo: view (QString, the view's raw value)
inline constexpr QLatin1String navigateToLocalTranscription{"navigateToLocalTranscription"};

// Modes.
inline constexpr QLatin1String modeOverrideDidChange{"ModeOverrideDidChange"};
inline constexpr QLatin1String modeMenuVisibilityChanged{"ModeMenuVisibilityChanged"};

// Models and engines.
// userInfo: modelId, source ("primary" or "fallback"), sourceName, url (QString), model (WhisperModel)
inline constexpr QLatin1String modelDownloadStarted{"modelDownloadStarted"};
// userInfo: modelId (QString), progress (double 0…1), bytesWritten, totalBytes (qint64)
inline constexpr QLatin1String modelDownloadProgress{"modelDownloadProgress"};
// userInfo: modelId (QString)
inline constexpr QLatin1String modelDownloadCompleted{"modelDownloadCompleted"};
// userInfo: modelId (QString), error (DomainError)
inline constexpr QLatin1String modelDownloadFailed{"modelDownloadFailed"};
// userInfo: modelId (QString)
inline constexpr QLatin1String modelDownloadCancelled{"modelDownloadCancelled"};
// userInfo: modelId (QString, a UUID), source ("bundled")
inline constexpr QLatin1String modelBecameAvailable{"modelBecameAvailable"};
// userInfo: unifiedModel (UnifiedModel)
inline constexpr QLatin1String transcriptionModelChanged{"transcriptionModelChanged"};
// userInfo: providerId (QString, the provider's raw value), action ("saved" or "deleted")
inline constexpr QLatin1String providerConfigurationChanged{"providerConfigurationChanged"};
inline constexpr QLatin1String storageDirectoryChanged{"StorageDirectoryChanged"};
// userInfo: model (WhisperModel)
inline constexpr QLatin1String whisperModelSelected{"whisperModelSelected"};
// userInfo: enabled (bool, local transcription on)
inline constexpr QLatin1String localTranscriptionModeChanged{"localTranscriptionModeChanged"};
inline constexpr QLatin1String whisperModelUnloaded{"WhisperModelUnloaded"};
inline constexpr QLatin1String whisperTranscriptionStarted{"whisperTranscriptionStarted"};
// userInfo: result (TranscriptionResult)
inline constexpr QLatin1String whisperTranscriptionCompleted{"whisperTranscriptionCompleted"};
// userInfo: error (DomainError)
inline constexpr QLatin1String whisperTranscriptionFailed{"whisperTranscriptionFailed"};

// Account.
inline constexpr QLatin1String userDidLogin{"UserDidLogin"};
inline constexpr QLatin1String userDidLogout{"UserDidLogout"};

// What the recognition prompt is built from.
inline constexpr QLatin1String dictionaryChanged{"DictionaryChanged"};
inline constexpr QLatin1String snippetsChanged{"SnippetsChanged"};
inline constexpr QLatin1String toolsChanged{"ToolsChanged"};
inline constexpr QLatin1String notesChanged{"NotesChanged"};
// Posted after notes were imported.
inline constexpr QLatin1String promptUsed{"PromptUsed"};
inline constexpr QLatin1String activeTaskListChanged{"ActiveTaskListChanged"};
// A task row asks the tasks screen to confirm its deletion. userInfo: taskId (QString)
inline constexpr QLatin1String showTaskDeleteSheet{"ShowTaskDeleteSheet"};
// userInfo: listName (QString)
inline constexpr QLatin1String notesListSelectionChanged{"NotesListSelectionChanged"};
// userInfo: listName (QString)
inline constexpr QLatin1String taskListSelectionChanged{"TaskListSelectionChanged"};

// Statistics, posted by the statistics store on the main thread after its tables changed.
inline constexpr QLatin1String transcriptionHistoryUpdated{"TranscriptionHistoryUpdated"};
inline constexpr QLatin1String dailyActivityUpdated{"DailyActivityUpdated"};
inline constexpr QLatin1String tasksStatsUpdated{"TasksStatsUpdated"};
inline constexpr QLatin1String aiCreditsUsedUpdated{"AICreditsUsedUpdated"};
inline constexpr QLatin1String userProfileUpdated{"UserProfileUpdated"};

// Names with one end only for now, each with the reason; every other name has a poster and an observer.
inline constexpr QLatin1String later[] = {
    // Posted, not yet observed:
    localRecordingStopped,         // the indicator follows the recorder directly; kept for later screens
    modeOverrideDidChange,         // the popover's mode display comes with a later subsystem
    modeMenuVisibilityChanged,     // no screen follows the mode menu yet
    navigateToLocalTranscription,  // the models screen it opens comes with model management
    modelDownloadStarted,          // the models screen comes with model management
    modelDownloadCancelled,        // the models screen comes with model management
    modelBecameAvailable,          // the models screen comes with model management
    transcriptionModelChanged,     // the model pickers come with model management
    whisperModelSelected,          // the engine's announcements are for the models screen
    whisperModelUnloaded,          // the engine's announcements are for the models screen
    whisperTranscriptionStarted,   // the engine's announcements are for the models screen
    whisperTranscriptionCompleted, // the engine's announcements are for the models screen
    whisperTranscriptionFailed,    // the engine's announcements are for the models screen
    userDidLogout,                 // the account screens come later
    localTranscriptionModeChanged, // the Models page announces the switch; its followers come later
    noteUsed,                      // announced for later observers; nothing reads it
    taskTitleGenerated,            // the tasks screens come with the tasks store
    // Observed, not yet posted:
    forceStopRecording,        // the emergency stop that posts it comes with a later subsystem
    createPromptWithText,      // posted by the voice commands
    createTaskWithText,        // posted by the voice commands
    storageDirectoryChanged,   // posted by the settings window's storage page
    userDidLogin,              // posted by a sign-in flow outside the program
    toolsChanged,              // posted by the tools settings
    notesListSelectionChanged, // posted by the notes screen
    taskListSelectionChanged,  // posted by the tasks screen
};

} // namespace Notifications
