#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

class AppIconService;
class DesktopApplications;

// The names the application search offers: only installed applications, the desktop's usual ones (browsers,
// mail, chat, editors, terminals, files) first, each group sorted; a query keeps the names containing it in
// any case.
namespace ApplicationSearch {

const QStringList& commonApplications();
QStringList searchApplications(const QString& query, const QStringList& installed);

} // namespace ApplicationSearch

// One offered application; results are equal when their names are.
struct SearchResult {
    QUuid id = QUuid::createUuid();
    QString name;
    QIcon icon; // null while the icon is not cached

    bool operator==(const SearchResult& other) const { return name == other.name; }
};

// Turns a query into published results with cached icons, for the mode editor's search field. GUI thread.
class UnifiedSearchService : public QObject {
    Q_OBJECT
public:
    static constexpr qsizetype shownResults = 12;

    UnifiedSearchService(DesktopApplications& applications, AppIconService& icons, QObject* parent = nullptr);

    const QList<SearchResult>& searchResults() const { return results_; }
    bool isLoading() const { return isLoading_; }

    // An empty query clears the results at once; any other publishes them in a later turn.
    void search(const QString& query);
    void clearResults();

Q_SIGNALS:
    void resultsChanged();
    void loadingChanged(bool loading);

private:
    DesktopApplications& applications_;
    AppIconService& icons_;
    QList<SearchResult> results_;
    bool isLoading_ = false;
    quint64 generation_ = 0;
};
