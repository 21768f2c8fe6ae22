#include "modes/ApplicationSearch.h"

#include "modes/DesktopApplications.h"
#include "modes/ModeIcons.h"

#include <QSet>
#include <QTimer>

namespace ApplicationSearch {

const QStringList& commonApplications() {
    static const QStringList names = {
        "Safari",
        "Google Chrome",
        "Firefox",
        "Microsoft Edge",
        "Arc",
        "Mail",
        "Messages",
        "Slack",
        "Discord",
        "Microsoft Teams",
        "Zoom",
        "FaceTime",
        "Notes",
        "TextEdit",
        "Microsoft Word",
        "Microsoft PowerPoint",
        "Microsoft Excel",
        "Pages",
        "Numbers",
        "Keynote",
        "Xcode",
        "Terminal",
        "iTerm",
        "Visual Studio Code",
        "Sublime Text",
        "Finder",
        "System Preferences",
        "Calendar",
        "Contacts",
        "Reminders",
        "Music",
        "TV",
        "Photos",
        "Preview",
        "QuickTime Player",
    };
    return names;
}

QStringList searchApplications(const QString& query, const QStringList& installed) {
    const auto matches = [&query](const QString& name) {
        return query.isEmpty() || name.contains(query, Qt::CaseInsensitive);
    };
    QStringList found;
    QSet<QString> seen;
    for (const QString& name : installed) {
        if (!seen.contains(name) && matches(name)) {
            seen.insert(name);
            found.append(name);
        }
    }
    found.sort();
    QStringList common;
    for (const QString& name : commonApplications()) {
        if (!seen.contains(name) && matches(name)) {
            seen.insert(name);
            common.append(name);
        }
    }
    common.sort();
    return found + common;
}

} // namespace ApplicationSearch

UnifiedSearchService::UnifiedSearchService(DesktopApplications& applications, AppIconService& icons,
                                           QObject* parent)
    : QObject(parent), applications_(applications), icons_(icons) {}

void UnifiedSearchService::clearResults() {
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
    QTimer::singleShot(0, this, [this, generation, results = std::move(results)] {
        if (generation == generation_) {
            results_ = results;
            Q_EMIT resultsChanged();
        }
        isLoading_ = false;
        Q_EMIT loadingChanged(false);
    });
}
