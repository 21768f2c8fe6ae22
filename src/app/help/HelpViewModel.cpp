/*
 * Copies the Hub's data out of the note, task and tool stores into members that the view reads
 * through getters. A data load empties and refills its members, then signals even if nothing
 * changed. The hotkey text loads separately and signals only when it differs.
 */
#include "app/help/HelpViewModel.h"

#include "notes/NotesManager.h"
#include "tasks/TasksManager.h"
#include "tools/ToolSettingsManager.h"

#include <QTimer>

HelpViewModel::HelpViewModel(Sources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {
    QTimer::singleShot(0, this, &HelpViewModel::loadHotkey);
}

QString HelpViewModel::hotkeyBadgeText(const std::optional<KeyCombination>& shortcut) {
    return shortcut ? shortcut->parts().join(QLatin1Char('+')) : QStringLiteral("Not Set");
}

void HelpViewModel::loadData() {
    // Cleared first, so a store that fails now shows nothing rather than the previous load.
    customNotes_.clear();
    taskLists_.clear();
    currentTaskList_.reset();
    toolSettings_.clear();
    toolsLoaded_ = false;

    // With no active list, the notes stay empty from the clearing above.
    if (const std::optional<NotesList> active = sources_.notes.activeList())
        customNotes_ = sources_.notes.notesInList(active->id);
    taskLists_ = sources_.tasks.reloadTaskLists();
    currentTaskList_ = sources_.tasks.activeTaskList();
    toolSettings_ = sources_.toolSettings.getAllToolSettings();
    // Set even for an empty map: it marks a finished read, not that tools exist.
    toolsLoaded_ = true;
    Q_EMIT dataChanged();
}

void HelpViewModel::loadHotkey() {
    const QString text = sources_.hotkeyText ? sources_.hotkeyText() : QStringLiteral("Not Set");
    // The stored text starts empty, so a first result of "Not Set" still signals.
    if (text == holdToRecordHotkey_)
        return;
    holdToRecordHotkey_ = text;
    Q_EMIT hotkeyChanged();
}
