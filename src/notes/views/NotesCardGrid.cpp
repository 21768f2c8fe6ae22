/*
 * Lays notes out in two columns inside a scroll area, with card widgets only for the rows that
 * touch the viewport. setNotes() drops the cards, sizes the widget for all rows so the scroll bar
 * spans them, and calls layoutCards(), which also runs on scrolling and resizing. Cards are keyed
 * by note index, so the map has to be emptied whenever the notes change.
 */
#include "notes/views/NotesCardGrid.h"

#include "notes/views/NoteCardViews.h"

#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

NotesCardGrid::NotesCardGrid(QScrollArea* scroll, std::function<QWidget*(const NoteItem&, QWidget*)> make)
    : QWidget(scroll), scroll_(scroll), make_(std::move(make)) {
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutCards(); });
}

void NotesCardGrid::setNotes(const QList<NoteItem>& notes) {
    for (QWidget* card : std::as_const(cards_)) {
        card->hide();
        card->deleteLater();
    }
    cards_.clear();
    notes_ = notes;
    const int rows = static_cast<int>((notes_.size() + 1) / 2);
    // Five notes make 3 rows: three pitches, less the last gap of 21, plus 16 at the bottom. The
    // resize can itself run layoutCards(), so the new notes are stored first.
    setFixedHeight(rows == 0 ? 0 : rows * (NotesCardRow::height + spacing) - spacing + 16);
    layoutCards();
}

void NotesCardGrid::layoutCards() {
    const int width = std::max(0, scroll_->viewport()->width() - 20);
    const int column = std::max(10, (width - spacing) / 2);
    const int top = scroll_->verticalScrollBar()->value();
    const int bottom = top + scroll_->viewport()->height();
    const int pitch = NotesCardRow::height + spacing;
    const int firstRow = std::max(0, top / pitch);
    const int lastRow = bottom / pitch;
    for (auto it = cards_.begin(); it != cards_.end();) {
        const int row = static_cast<int>(it.key() / 2);
        if (row < firstRow || row > lastRow) {
            delete it.value();
            it = cards_.erase(it);
        } else {
            ++it;
        }
    }
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int side = 0; side < 2; ++side) {
            const qsizetype index = row * 2 + side;
            if (index >= notes_.size())
                break;
            // A new index gets a null entry, and the reference stores the made card straight into
            // the map.
            QWidget*& card = cards_[index];
            if (!card) {
                card = make_(notes_[index], this);
                card->show();
            }
            card->setGeometry(side * (column + spacing), row * pitch, column, NotesCardRow::height);
        }
    }
}
