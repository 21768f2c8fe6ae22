/*
 * Filters the installed application names by a query, puts the familiar ones first and publishes
 * them with icons as search results. search() builds the rows at once but stores and announces
 * them from a zero-length timer, in a later turn of the event loop. A generation counter shared by
 * search() and clearResults() tells that later step whether its rows are still the latest; rows
 * overtaken by a newer call are dropped.
 */
#include "modes/ApplicationSearch.h"

#include "modes/DesktopApplications.h"
#include "modes/ModeIcons.h"

#include <QSet>
#include <QTimer>

namespace ApplicationSearch {

const QStringList& commonApplications() {
    static const QStringList names = {
        "Firefox",
        "Firefox ESR",
        "Chromium",
        "Google Chrome",
        "Microsoft Edge",
        "Brave Web Browser",
        "Vivaldi",
        "Thunderbird",
        "Evolution",
        "Slack",
        "Discord",
        "Element",
        "Signal",
        "Telegram Desktop",
        "Zoom",
        "Microsoft Teams",
        "Text Editor",
        "gedit",
        "Kate",
        "Mousepad",
        "LibreOffice Writer",
        "LibreOffice Calc",
        "LibreOffice Impress",
        "Obsidian",
        "Visual Studio Code",
        "Sublime Text",
        "Terminal",
        "Console",
        "Konsole",
        "Files",
        "Dolphin",
        "Calendar",
        "Contacts",
    };
    return names;
}

QStringList searchApplications(const QString& query, const QStringList& installed) {
    // Names are compared with this set in lower case, so an installed "firefox" still counts as
    // usual. With the query "fire", the installed names Firewall, Firefox, Firefox give Firefox,
    // Firewall: the repeat is skipped and the usual group goes first.
    QSet<QString> common;
    for (const QString& name : commonApplications())
        common.insert(name.toLower());
    QStringList usual;
    QStringList others;
    QSet<QString> seen;
    for (const QString& name : installed) {
        if (seen.contains(name) || (!query.isEmpty() && !name.contains(query, Qt::CaseInsensitive)))
            continue;
        seen.insert(name);
        (common.contains(name.toLower()) ? usual : others).append(name);
    }
    usual.sort();
    others.sort();
    return usual + others;
}

} // namespace ApplicationSearch

UnifiedSearchService::UnifiedSearchService(DesktopApplications& applications, AppIconService& icons,
                                           QObject* parent)
    : QObject(parent), applications_(applications), icons_(icons) {}

void UnifiedSearchService::clearResults() {
    // Outdates a search still waiting for its timer, so its rows can't reappear after the clear.
    ++generation_;
    results_.clear();
    Q_EMIT resultsChanged();
}

void UnifiedSearchService::search(const QString& query) {
    if (query.isEmpty()) {
        clearResults();
        return;
    }
    isLoading_ = true;
    Q_EMIT loadingChanged(true);
    QList<SearchResult> results;
    for (const QString& name : ApplicationSearch::searchApplications(query, applications_.names())) {
        // Only the rows the field shows look their icon up.
        const QIcon icon =
            results.size() < shownResults ? icons_.requestIconIfMissing(name) : icons_.icon(name);
        results.append(SearchResult{QUuid::createUuid(), name, icon});
    }
    const quint64 generation = ++generation_;
    // Passing this as the context cancels the call if the service is destroyed first.
    QTimer::singleShot(0, this, [this, generation, results = std::move(results)] {
        if (generation == generation_) {
            results_ = results;
            Q_EMIT resultsChanged();
        }
        isLoading_ = false;
        Q_EMIT loadingChanged(false);
    });
}
