#pragma once

#include "notes/NoteItem.h"
#include "platform/KeyCombination.h"
#include "tasks/TaskList.h"
#include "tools/ToolSetting.h"

#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

class NotesManager;
class TasksManager;
class ToolSettingsManager;

// The user's own data the Hub lists: the active note list's notes, the task lists with the active one,
// the tool settings and the recording hotkey's text. It writes nothing but the task store's cached lists,
// which every load refreshes. Main thread only.
class HelpViewModel : public QObject {
    Q_OBJECT
public:
    struct Sources {
        NotesManager& notes;
        TasksManager& tasks;
        ToolSettingsManager& toolSettings;
        // The hold-to-record shortcut as the badge shows it.
        std::function<QString()> hotkeyText;
    };

    // Loads nothing yet; the hotkey text follows once the creating code has returned.
    explicit HelpViewModel(Sources sources, QObject* parent = nullptr);

    // The badge's text: the shortcut's parts joined by "+", or "Not Set" when none is stored.
    static QString hotkeyBadgeText(const std::optional<KeyCombination>& shortcut);

    const QList<NoteItem>& customNotes() const { return customNotes_; }
    const QList<TaskList>& taskLists() const { return taskLists_; }
    const std::optional<TaskList>& currentTaskList() const { return currentTaskList_; }
    const QString& holdToRecordHotkey() const { return holdToRecordHotkey_; }
    const QHash<QString, ToolSetting>& toolSettings() const { return toolSettings_; }
    bool toolsLoaded() const { return toolsLoaded_; }

    // Rereads everything but the hotkey; a store that cannot read leaves its part empty.
    void loadData();
    void loadHotkey();

Q_SIGNALS:
    void dataChanged();
    void hotkeyChanged();

private:
    Sources sources_;
    QList<NoteItem> customNotes_;
    QList<TaskList> taskLists_;
    std::optional<TaskList> currentTaskList_;
    QString holdToRecordHotkey_;
    QHash<QString, ToolSetting> toolSettings_;
    bool toolsLoaded_ = false;
};
