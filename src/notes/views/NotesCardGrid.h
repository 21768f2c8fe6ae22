#pragma once

#include "notes/NoteItem.h"

#include <QList>
#include <QMap>
#include <QWidget>

#include <functional>

class QScrollArea;

// The card grid of the notes screen: two columns of fixed-height cards, of which only those in view exist.
class NotesCardGrid : public QWidget {
public:
    static constexpr int spacing = 21;

    NotesCardGrid(QScrollArea* scroll, std::function<QWidget*(const NoteItem&, QWidget*)> make);

    void setNotes(const QList<NoteItem>& notes);
    QList<QWidget*> cards() const { return cards_.values(); }
    // Makes the cards that came into view and drops those that left it.
    void layoutCards();

protected:
    void resizeEvent(QResizeEvent*) override { layoutCards(); }

private:
    QScrollArea* scroll_;
    std::function<QWidget*(const NoteItem&, QWidget*)> make_;
    QList<NoteItem> notes_;
    QMap<qsizetype, QWidget*> cards_;
};
