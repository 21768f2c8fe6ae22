#pragma once

#include <QToolButton>
#include <QWidget>

class PageTitle;
class QHBoxLayout;
class QLineEdit;
class QPushButton;

// One choice of a segmented filter: its text on the accent while chosen. Checkable and auto-exclusive, so
// assistive technology announces it as a radio button.
class FilterSegment : public QToolButton {
    Q_OBJECT
public:
    FilterSegment(const QString& text, QWidget* parent);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// The pull-down of tags: the chosen tag's symbol and name (or "tag" and a fallback text) and a chevron,
// drawn in the primary text colour, on a faint fill while a tag is chosen.
class TagFilterButton : public QToolButton {
    Q_OBJECT
public:
    explicit TagFilterButton(QWidget* parent);
    // The text is shown as typed; highlighted while it names a chosen tag.
    void showTag(const QString& symbol, const QString& text, bool highlighted);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    bool highlighted_ = false;
};

// The search field of the list screens and the Hub: a magnifying glass, the text and, while there is text,
// a clear button, on the form background with a faint outline. The placeholder is the field's name.
class SearchField : public QWidget {
    Q_OBJECT
public:
    SearchField(const QString& placeholder, int width, QWidget* parent);

    QLineEdit* lineEdit() const { return edit_; }
    QToolButton* clearButton() const { return clear_; }

Q_SIGNALS:
    // The text as typed, or empty after the clear button.
    void edited(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* edit_;
    QToolButton* clear_;
};

// The header of the list screens (Notes, Tasks): the screen's symbol, the active list's name as the list
// selector and outlined accent buttons, then a filter row of segments, the tag pull-down and, after a
// flexible space, the screen's own controls and the search field. Everything is drawn in the colours of
// the scheme it is shown in, also after a switch.
class ListScreenHeader : public QWidget {
    Q_OBJECT
public:
    ListScreenHeader(const QString& symbol, const QString& searchPlaceholder, QWidget* parent);

    PageTitle* title() const { return title_; }
    QPushButton* selector() const { return selector_; }
    // The list's name as typed, or the fallback when there is no list.
    void setSelectorText(const QString& name);

    // An outlined button after those added before; its tooltip when given, its text as its name.
    QPushButton* addButton(const QString& symbol, const QString& text, const QString& tooltip = {});

    // A segment after those added before; the segments are one set, one chosen at a time or none.
    FilterSegment* addSegment(const QString& text);
    // Chooses the segment at index, or none for -1, without reporting a choice.
    void setChosenSegment(int index);
    const QList<FilterSegment*>& segments() const { return segments_; }

    TagFilterButton* tagMenu() const { return tagMenu_; }

    // A control of the screen's own after the flexible space, before the search field.
    void addTrailing(QWidget* widget);
    QLineEdit* searchField() const { return search_; }

Q_SIGNALS:
    // A segment chosen by a click, or toggled on by assistive technology; also a click on the chosen one.
    void segmentChosen(int index);
    // The search text as typed or cleared by the field's clear button.
    void searchEdited(const QString& text);

private:
    PageTitle* title_;
    QPushButton* selector_;
    QWidget* segmentGroup_;
    QHBoxLayout* segmentRow_;
    QList<FilterSegment*> segments_;
    QToolButton* noSegment_;
    bool segmentJustToggled_ = false;
    TagFilterButton* tagMenu_;
    QHBoxLayout* trailing_;
    QLineEdit* search_ = nullptr;
};
