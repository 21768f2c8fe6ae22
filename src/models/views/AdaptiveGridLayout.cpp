/*
 * Lays items out in a centred grid whose column count follows the width. The same walk over the
 * rows, arrange, both measures and places, so heightForWidth and setGeometry agree. Items that
 * report themselves empty take no cell. The layout owns its items and deletes them at the end.
 */
#include "models/views/AdaptiveGridLayout.h"

#include <QWidget>

AdaptiveGridLayout::AdaptiveGridLayout(int minColumn, int maxColumn, int columnSpacing, int rowSpacing,
                                       QWidget* parent)
    : QLayout(parent), minColumn_(minColumn), maxColumn_(maxColumn), columnSpacing_(columnSpacing),
      rowSpacing_(rowSpacing) {
    setContentsMargins(0, 0, 0, 0);
}

AdaptiveGridLayout::~AdaptiveGridLayout() {
    // takeAt gives up ownership and returns null once the list is empty, which ends the loop.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void AdaptiveGridLayout::addItem(QLayoutItem* item) {
    items_.append(item);
}

QLayoutItem* AdaptiveGridLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size())
        return nullptr;
    return items_.takeAt(index);
}

QSize AdaptiveGridLayout::sizeHint() const {
    return {maxColumn_ * 2 + columnSpacing_, heightForWidth(maxColumn_ * 2 + columnSpacing_)};
}

QSize AdaptiveGridLayout::minimumSize() const {
    return {minColumn_, 0};
}

int AdaptiveGridLayout::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

void AdaptiveGridLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

std::pair<int, int> AdaptiveGridLayout::columns(int width) const {
    // n columns have n - 1 gaps, so one gap is added to both sides of the division. With a minimum
    // of 300, spacing 16 and width 1000, 1016 / 316 gives 3 columns of (1000 - 32) / 3 = 322. A
    // width below the minimum still gives one column.
    const int count = std::max(1, (width + columnSpacing_) / (minColumn_ + columnSpacing_));
    const int columnWidth = (width - (count - 1) * columnSpacing_) / count;
    return {count, std::clamp(columnWidth, 1, maxColumn_)};
}

int AdaptiveGridLayout::arrange(const QRect& rect, bool apply) const {
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty())
            shown.append(item);
    }
    // Without this the last line would return a negative height.
    if (shown.isEmpty())
        return 0;
    const auto [count, columnWidth] = columns(rect.width());
    const int gridWidth = count * columnWidth + (count - 1) * columnSpacing_;
    const int left = rect.x() + std::max(0, (rect.width() - gridWidth) / 2);
    int y = rect.y();
    for (qsizetype first = 0; first < shown.size(); first += count) {
        int rowHeight = 0;
        const qsizetype last = std::min<qsizetype>(first + count, shown.size());
        for (qsizetype i = first; i < last; ++i) {
            QLayoutItem* item = shown[i];
            const int height =
                item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
            rowHeight = std::max(rowHeight, height);
        }
        // Placing waits until the whole row is measured, since each item gets the height of the
        // tallest.
        if (apply) {
            for (qsizetype i = first; i < last; ++i) {
                const int column = int(i - first);
                shown[i]->setGeometry(
                    QRect(left + column * (columnWidth + columnSpacing_), y, columnWidth, rowHeight));
            }
        }
        y += rowHeight + rowSpacing_;
    }
    // Takes off the gap added after the last row: rows of 100 and 80 with spacing 10 give 200 - 10
    // = 190.
    return y - rowSpacing_ - rect.y();
}
