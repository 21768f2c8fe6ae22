#pragma once

#include <QList>
#include <QObject>
#include <QString>

#include <optional>

// The eight tabs of the main window's sidebar, in sidebar order. The case names stay as they are where
// they differ from the titles: Settings is localTranscription, Import is transcribe, Hub is help.
enum class SidebarTab { activity, notesV4, tasks, tools, transcribe, history, localTranscription, help };

namespace SidebarTabs {

QList<SidebarTab> allCases();
QString title(SidebarTab tab);
QString symbol(SidebarTab tab);

// "NavigateToTab" carries the tab as its object. Notification objects are QObjects, so every tab has one
// process-wide object standing for it; any other object stands for no tab.
QObject* object(SidebarTab tab);
std::optional<SidebarTab> fromObject(const QObject* object);

// Brings the main window to tab. To open a settings page, store it under "pendingSettingsTab" first and
// navigate to localTranscription.
void navigate(SidebarTab tab);

} // namespace SidebarTabs
