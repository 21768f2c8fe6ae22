#pragma once

#include "history/LocalTranscription.h"
#include "history/views/FilePanels.h"
#include "history/views/RecordingPlayback.h"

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

// The scrolling list of cards, in the order given. Only cards near the visible area exist: a long history
// costs what is on screen. A card keeps its expanded state while its record stays in the list.
class FullWidthTranscriptionListView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit FullWidthTranscriptionListView(CardServices services, QWidget* parent = nullptr);

    void setTranscriptions(QList<LocalTranscription> records);
    const QList<LocalTranscription>& transcriptions() const { return records_; }
    // The cards built now, top to bottom.
    QList<FullWidthTranscriptionCard*> builtCards() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    bool viewportEvent(QEvent* event) override;

private:
    int rowHeight(int row) const;
    void relayout();
    void placeCards();
    void onExpandedChanged(const QUuid& id, bool expanded);

    CardServices services_;
    QList<LocalTranscription> records_;
    QSet<QUuid> expanded_;
    QHash<QUuid, int> expandedHeights_; // measured at the width they were built for
    std::vector<int> tops_;             // top of each row, and the end
    QHash<QUuid, FullWidthTranscriptionCard*> cards_;
    int collapsedHeight_ = 0;
};
