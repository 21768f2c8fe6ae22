#pragma once

#include "history/LocalTranscription.h"
#include "history/views/FilePanels.h"
#include "history/views/RecordingPlayback.h"

#include <QAbstractItemModel>
#include <QAbstractScrollArea>
#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <vector>

class ElidedLabel;
class Pasteboard;
class QLabel;
class SimpleAudioPlayer;
class SymbolButton;
class QVBoxLayout;

// What a history card needs from around it.
struct CardServices {
    Pasteboard& pasteboard;
    FilePanels& panels;
    RecordingPlaybackFactory makePlayback;
};

// One history record: its date, word count and recording size, the text (three lines, or all of it when
// expanded), a copy button and, expanded, the player of its recording.
class FullWidthTranscriptionCard : public QWidget {
    Q_OBJECT
public:
    FullWidthTranscriptionCard(const LocalTranscription& record, bool expanded, const CardServices& services,
                               QWidget* parent = nullptr);

    const LocalTranscription& record() const { return record_; }
    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    SimpleAudioPlayer* player() const { return player_; }

    // The texts of the chips, in order.
    static QString dateText(const QDateTime& createdAt);
    static QString wordsText(const LocalTranscription& record);
    static std::optional<QString> sizeText(const LocalTranscription& record);

Q_SIGNALS:
    void expandedChanged(const QUuid& id, bool expanded);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void copyText();

    LocalTranscription record_;
    bool expanded_;
    CardServices services_;
    QVBoxLayout* column_;
    QLabel* text_;
    ElidedLabel* preview_;
    SymbolButton* expandButton_;
    SimpleAudioPlayer* player_ = nullptr;
};

// The scrolling list of cards, one per row of a history model (the history's list, or a model over it), in
// its order. It follows the model's row changes, so a save or delete rebuilds at most that entry's card.
// Only cards near the visible area exist: a long history costs what is on screen. A card keeps its expanded
// state while its record stays in the list.
class FullWidthTranscriptionListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit FullWidthTranscriptionListView(CardServices services, QWidget* parent = nullptr);

    // Rows give their record under HistoryListModel::recordRole and its id under HistoryListModel::idRole.
    void setModel(QAbstractItemModel* model);
    QAbstractItemModel* model() const { return model_; }
    int count() const;
    // Copies of the records shown, in order.
    QList<LocalTranscription> transcriptions() const;
    // The cards built now, top to bottom.
    QList<FullWidthTranscriptionCard*> builtCards() const;

Q_SIGNALS:
    // Rows came, went, moved or changed.
    void rowsChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    LocalTranscription record(int row) const;
    QUuid id(int row) const;
    int rowHeight(int row) const;
    void collapseRows(int first, int last);
    void collapseAbsent();
    void follow();
    void relayout();
    void placeCards();
    void onExpandedChanged(const QUuid& id, bool expanded);

    CardServices services_;
    QAbstractItemModel* model_ = nullptr;
    QList<QMetaObject::Connection> connections_;
    QSet<QUuid> expanded_;
    QHash<QUuid, int> expandedHeights_; // measured at the width they were built for
    std::vector<int> tops_;             // top of each row, and the end
    QHash<QUuid, FullWidthTranscriptionCard*> cards_;
    int collapsedHeight_ = 0;
};
