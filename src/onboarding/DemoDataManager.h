#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <utility>

class ModeDatabase;
class NotesManager;
class TasksManager;
class UserDefaults;
struct VocabularyReplacement;
template <typename T> class SharedRecordList;

// Fills the stores once per user with one example of each thing the voice commands and the Hub talk about:
// a note, a task, the "Email" mode and the spoken-punctuation snippets. Each step first looks for its
// example and leaves the store alone when it is there, so an example the user kept is never doubled. Nothing
// is reported: a step that fails is not tried again. Main thread only.
class DemoDataManager {
public:
    static constexpr auto demoDataKey = "HasCreatedDemoData";

    struct Stores {
        UserDefaults& defaults;
        NotesManager& notes;
        TasksManager& tasks;
        ModeDatabase& modes;
        SharedRecordList<VocabularyReplacement>& snippets;
        // Runs after the example mode was saved, so the Styles screen shows it.
        std::function<void()> modesChanged;
    };

    explicit DemoDataManager(Stores stores);

    // Does the work on the first call for this user; every later call returns at once.
    void createDemoDataIfNeeded();

    // Spoken input and replacement, in the order they are appended.
    static const QList<std::pair<QString, QString>>& demoSnippets();

private:
    void createDemoNote();
    void createDemoTask();
    void createDemoMode();
    void createDemoSnippets();

    Stores stores_;
};
