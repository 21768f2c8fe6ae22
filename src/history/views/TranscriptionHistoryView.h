#pragma once

#include "history/DateRange.h"
#include "history/views/TranscriptionCards.h"

#include <QWidget>

class Clock;
class DateRangeRows;
class EmptyState;
class FilterChip;
class LocalTranscriptionManager;
class QLineEdit;
class QMenu;
class SymbolButton;

// The History tab: the saved transcriptions as cards, narrowed by the history's search text and a date
// range, with Delete All behind a confirmation. The cards follow the history's list model row by row. The
// range returns to All Time each time it is shown.
class TranscriptionHistoryView : public QWidget {
    Q_OBJECT
public:
    TranscriptionHistoryView(LocalTranscriptionManager& history, Clock& clock, CardServices services,
                             QWidget* parent = nullptr);

    DateRange selectedDateRange() const { return range_; }
    void setDateRange(DateRange range);
    // The history's visible records within the range, newest first.
    QList<LocalTranscription> displayedTranscriptions() const;
    FullWidthTranscriptionListView* list() const { return list_; }
    // Shown instead of the list while the search or the range hide every record.
    EmptyState* noMatchState() const { return noMatch_; }

    // Deletes every record of the history, also those the search or the range hide.
    void deleteAllTranscriptions();

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showMatches();
    void confirmDeleteAll();

    LocalTranscriptionManager& history_;
    Clock& clock_;
    DateRange range_ = DateRange::all;
    QLineEdit* search_;
    SymbolButton* clearSearch_;
    FilterChip* chip_;
    QMenu* rangeMenu_;
    DateRangeRows* inRange_;
    FullWidthTranscriptionListView* list_;
    EmptyState* noMatch_;
};
