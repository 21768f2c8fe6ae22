#pragma once

#include "tags/views/TagSheet.h"

#include <QAbstractButton>
#include <QList>
#include <QStringList>

class QGridLayout;

// One cell of a picker grid; marked when it holds the current choice.
class TagPickerCell : public QAbstractButton {
    Q_OBJECT
public:
    TagPickerCell(const QString& value, bool marked, QWidget* parent);

    QString value() const { return value_; }
    bool isMarked() const { return marked_; }

private:
    QString value_;
    bool marked_;
};

// The two pickers the tag editor opens over itself. A click on a cell reports its value through picked,
// then closes the picker; the close button closes it without a value.
class TagPicker : public TagSheet {
    Q_OBJECT
public:
    QList<TagPickerCell*> cells() const { return cells_; }
    TagPickerCell* markedCell() const; // null when the current value is not in the list

Q_SIGNALS:
    void picked(const QString& value);

protected:
    TagPicker(const QString& title, QSize size, int columns, int margin, QWidget* parent);
    void addCell(TagPickerCell* cell);
    ColorScheme cellScheme() const { return scheme(); }
    QWidget* grid() const { return grid_; }

private:
    QWidget* grid_;
    QGridLayout* gridLayout_;
    int columns_;
    QList<TagPickerCell*> cells_;
};

// "Select Icon": the 20 symbols in six columns; the cell of the current symbol is white on the accent.
class IconPickerView : public TagPicker {
    Q_OBJECT
public:
    IconPickerView(const QString& selectedIcon, QWidget* parent);

    static const QStringList& icons();
};

// "Select Color": the nine palette colours in three columns; the current one carries a check mark. Each
// cell is named by its palette label ("Gold") for assistive technology.
class ColorPickerView : public TagPicker {
    Q_OBJECT
public:
    ColorPickerView(const QString& selectedColor, QWidget* parent);
};
