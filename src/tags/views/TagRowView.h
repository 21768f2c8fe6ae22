#pragma once

#include "tags/Tag.h"

#include <QWidget>

class QLabel;
class QToolButton;

// One tag in the Manage Tags list: its symbol and name in a card tinted with the tag's colour, with an
// edit and a delete button ("Edit <name>", "Delete <name>"). It changes nothing itself: the buttons only
// report to the list.
class TagRowView : public QWidget {
    Q_OBJECT
public:
    explicit TagRowView(const Tag& tag, QWidget* parent = nullptr);

    const Tag& tag() const { return tag_; }
    QLabel* nameLabel() const { return name_; }
    QLabel* symbolLabel() const { return symbol_; }
    QToolButton* editButton() const { return edit_; }
    QToolButton* deleteButton() const { return delete_; }

    // The tint, from the tag's display colour at 0.2 to the same colour at 0.08.
    QColor tintStart() const;
    QColor tintEnd() const;

Q_SIGNALS:
    void editRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tag tag_;
    QLabel* symbol_;
    QLabel* name_;
    QToolButton* edit_;
    QToolButton* delete_;
};
