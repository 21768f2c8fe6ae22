#pragma once

#include "cloud/ProviderCall.h"
#include "notes/NotesManager.h"
#include "providers/ProviderType.h"
#include "tasks/TaskItem.h"
#include "tasks/TaskList.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>

#include <functional>
#include <optional>
#include <set>

class DatabaseManager;
class ReplyWaits;
class UserDefaults;

// The spoken commands of a finished transcript: artefacts dropped, "tolva" commands run (notes, tasks, web
// search, assistant, AI edit), "Substitute" notes and task references replaced, snippets and the mode
// applied. One pass runs on the commands worker and may wait there for network replies; the follow-ups
// that name a note or title a task run afterwards and never hold the pass up.
class ParserService {
public:
    using ChatMessage = QMap<QString, QString>; // "role" and "content"
    using Chat = std::function<QFuture<ProviderCall::Result>(
        const QList<ChatMessage>& messages, ProviderType provider, std::optional<bool> jsonMode)>;
    using Search = std::function<QFuture<ProviderCall::Result>(const QString& query, const QString& model,
                                                               bool sources)>;

    // The task store as the commands use it; every call may come from the commands worker.
    struct Tasks {
        std::function<std::optional<TaskList>()> activeTaskList;
        std::function<bool(const TaskItem&)> addTask; // on top of its list; true when stored
        // Writes only the title and update time of a stored task; false when it is gone or the write failed.
        std::function<bool(const QUuid& id, const QString& title, const QDateTime& updatedAt)> retitle;
        std::function<void()> storeChanged; // observers reload and the statistics are refreshed
        std::function<void()> showTasks;    // the main window shows the tasks screen
    };

    struct Services {
        DatabaseManager& database;
        UserDefaults& defaults;
        NotesManager& notes;
        Chat chat;
        Search search;
        std::function<bool(const QString& providerId)> isProviderVerified; // may block on the keyring
        std::function<QFuture<QString>(const QString& text)> applyMode;    // none: no mode is applied
        std::function<void(int count)> incrementNotesUsed;
        Tasks tasks;
        // Runs the work that applies a model's reply; none: at once, on the reply's thread.
        std::function<void(std::function<void()> work)> followUp;
    };

    // What the dictation hands over with the transcript, read on the GUI thread when the step starts.
    struct Context {
        std::optional<QString> capturedSelectedText;
        std::optional<QString> pasteboardText;
        int modeBudgetMs =
            -1;              // how long the mode may take before the text goes out unrewritten; <0: no limit
        bool rewrite = true; // false: no mode is applied (fast mode)
        // Bounds every wait for a reply and the requests the pass leaves running (naming, titling); none:
        // they run as long as they take.
        std::shared_ptr<ReplyWaits> waits{};
        bool handledCommand = false; // set by the pass: a command did the work, nothing is to be pasted
    };

    static constexpr auto substituteCategory = "Substitute";
    static constexpr auto namingPrompt =
        "You are a helpful assistant. Generate a short, descriptive title (max 5 words) and a unique voice "
        "key (1-3 words) for the following note content. Return ONLY a valid JSON object with keys 'title' "
        "and 'voiceKey', no markdown formatting.";
    static constexpr auto titlePrompt = "You are a task management assistant. Generate a concise, actionable "
                                        "title for the following task content. Return ONLY the title, no "
                                        "quotes or markdown.";
    static constexpr auto copyNoteFallback =
        "Test note created from tolva copy note command (no text was selected)";
    static constexpr auto noTextToEdit =
        "❌ AI Edit: Please copy/select the text you want to edit first, then use voice command";

    // The dictation reads the same create and copy lists to decide whether to paste.
    static const QStringList& createNoteKeys();
    static const QStringList& copyNoteKeys();
    static const QStringList& createTaskKeys();
    static const QStringList insertNoteKeys;
    static const QStringList insertTaskKeys;
    static const QStringList queryFillers;
    static QString editorPrompt();

    explicit ParserService(Services services);

    // The text to deliver, possibly empty. Without a database connection the transcript comes back as it
    // was. context.capturedSelectedText is cleared by a full pass and by a copy-note command that stored.
    QString parseTranscription(const QString& transcript, Context& context);

    // Text primitives, pure.
    static QString normalizeForMatching(const QString& text, bool squashed);
    static bool matchesVoiceKey(const QString& key, const QString& text);
    static QString normalizePunctuation(const QString& text);
    static bool isRepetitiveHallucination(const QString& normalized);
    static bool isArtefact(const QString& transcript);
    static QString numberToWords(int number);
    static QString stripCodeFences(const QString& reply);
    // Sorted by character count, longest first; equal lengths keep their order.
    static QStringList longestFirst(QStringList keys);
    static QString applyVocabularyReplacements(const QString& text, const UserDefaults& defaults);
    // A query with the leading fillers removed, each once, in list order.
    static QString removeFillers(QString query);

    using Note = NotesManager::StoredNote;
    // The notes of the active list (of every list when there is none) whose voice key occurs in text; with
    // a category, only those of it.
    QList<Note> fetchNotes(const QString& text, const std::optional<QString>& category) const;

    // The naming of a created note and the title of a created task are bound to context.waits.
    std::optional<QString> processTolvaCreateNoteCommand(const QString& transcript, const Context& context);
    std::optional<QString> processTolvaCopyCommand(const QString& transcript, Context& context);
    std::optional<QString> processTolvaCreateTaskCommand(const QString& transcript, const Context& context);
    QString processTolvaInsertNoteCommand(const QString& transcript);
    QString substituteNotes(const QString& text);
    QString replaceTaskVoiceKeys(const QString& text) const;
    QString processToolCommands(const QString& text, const Context& context);
    std::optional<QString> processToolCommand(const QString& text, const QString& toolId, const QString& key,
                                              const Context& context);
    ProviderType preferredLLMProvider() const;
    std::set<QString> enabledTools() const;

private:
    bool createNote(const QString& content, const Context& context);
    bool createTask(const QString& content, const Context& context);
    QString executeTool(const QString& toolId, const QString& query, const Context& context);
    QString performAIEdit(const QString& instruction, const Context& context);
    void nameNote(const QString& noteId, const QString& content, const Context& context);
    void titleTask(const TaskItem& task, const Context& context);
    void afterReply(QFuture<ProviderCall::Result> future, const Context& context,
                    std::function<void(const ProviderCall::Result&)> apply);

    Services services_;
};
