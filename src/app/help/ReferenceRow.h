#pragma once

#include "app/help/HelpDirectory.h"

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <optional>

// A symbol as the Hub draws it many times over: made once for each name, size and colour.
QPixmap helpSymbol(const QString& name, int side, const QColor& color, qreal devicePixelRatio);

// The chip of a reference row: the shortcut in monospace on a tinted rounded background, the optional
// symbol before it. A label, so screen readers read the shortcut.
class ShortcutChip : public QLabel {
    Q_OBJECT
public:
    ShortcutChip(const QString& text, std::optional<QString> icon, QWidget* parent = nullptr);

    const std::optional<QString>& icon() const { return icon_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::optional<QString> icon_;
};

// One entry of a reference list: icon, title, the description with its "Example:" tail in the accent
// colour, and the shortcut chip when the row has a shortcut. A container limits the lines of every
// description below it with setLineLimit.
class ReferenceRow : public QWidget {
    Q_OBJECT
public:
    explicit ReferenceRow(HelpDirectory::Row row, QWidget* parent = nullptr);

    const HelpDirectory::Row& row() const { return row_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* leadLabel() const { return lead_; }       // null when the description has no lead
    QLabel* exampleLabel() const { return example_; } // null when the description has no example
    ShortcutChip* chip() const { return chip_; }      // null without a shortcut

    // Changes the shortcut text in place (task numbers follow the filter).
    void setShortcut(const QString& text);

    // Every description text of the rows inside container shows at most lines lines.
    static void setLineLimit(QWidget* container, std::optional<int> lines);
    std::optional<int> lineLimit() const { return lineLimit_; }

private:
    void applyLineLimit(std::optional<int> lines);
    void applyColors();

    HelpDirectory::Row row_;
    QLabel* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* lead_ = nullptr;
    QLabel* example_ = nullptr;
    ShortcutChip* chip_ = nullptr;
    std::optional<int> lineLimit_;
};
