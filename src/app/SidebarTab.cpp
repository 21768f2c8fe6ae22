/*
 * Keeps the tabs' titles and symbols in one table and gives each tab a QObject that can travel in
 * a notification. navigate() posts that object, and a receiver turns it back into a tab with
 * fromObject(). The table's order is both the order allCases() returns and the index entry() uses.
 */
#include "app/SidebarTab.h"

#include "core/Notifications.h"
#include "platform/NotificationCenter.h"

#include <array>

namespace SidebarTabs {

namespace {

// Only its address matters, as the identity of a tab, so it needs no signals and no Q_OBJECT.
class TabObject final : public QObject {
public:
    explicit TabObject(SidebarTab tab) : tab(tab) {}
    const SidebarTab tab;
};

struct Entry {
    SidebarTab tab;
    const char* title;
    const char* symbol;
};

// The rows must follow the enumeration's order: history has the value 5 and so must stay the sixth
// row. A row out of place would give a tab another one's title and symbol.
constexpr std::array<Entry, 8> entries{{
    {SidebarTab::activity, "Activity", "chart.bar.xaxis.ascending"},
    {SidebarTab::notesV4, "Notes", "note.text"},
    {SidebarTab::tasks, "Tasks", "checklist"},
    {SidebarTab::tools, "Tools", "sparkles.rectangle.stack"},
    {SidebarTab::transcribe, "Import", "arrow.up.circle"},
    {SidebarTab::history, "History", "clock.arrow.circlepath"},
    {SidebarTab::localTranscription, "Settings", "slider.horizontal.3"},
    {SidebarTab::help, "Hub", "square.grid.2x2"},
}};

const Entry& entry(SidebarTab tab) {
    // at() throws for a value outside the table instead of reading past its end.
    return entries.at(static_cast<size_t>(tab));
}

const std::array<TabObject*, 8>& tabObjects() {
    // Made once and kept for the life of the process, like the enumeration values they stand for.
    static const std::array<TabObject*, 8> objects = [] {
        std::array<TabObject*, 8> made{};
        for (const Entry& e : entries)
            made.at(static_cast<size_t>(e.tab)) = new TabObject(e.tab);
        return made;
    }();
    return objects;
}

} // namespace

QList<SidebarTab> allCases() {
    QList<SidebarTab> tabs;
    for (const Entry& e : entries)
        tabs.append(e.tab);
    return tabs;
}

QString title(SidebarTab tab) {
    return QString::fromLatin1(entry(tab).title);
}

QString symbol(SidebarTab tab) {
    return QString::fromLatin1(entry(tab).symbol);
}

QObject* object(SidebarTab tab) {
    return tabObjects().at(static_cast<size_t>(tab));
}

std::optional<SidebarTab> fromObject(const QObject* object) {
    if (!object)
        return std::nullopt;
    // Compares addresses only, so an unrelated QObject can be passed without being cast.
    for (TabObject* candidate : tabObjects()) {
        if (candidate == object)
            return candidate->tab;
    }
    return std::nullopt;
}

void navigate(SidebarTab tab) {
    NotificationCenter::shared().post(Notifications::navigateToTab, object(tab));
}

} // namespace SidebarTabs
