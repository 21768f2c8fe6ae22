/*
 * Shows a long list through a few live widgets: layoutRows() works out the range in view from the
 * scroll position, drops rows outside it, makes the ones lacking and fills the gaps with spacers.
 * Scrolling, resizing and new contents all lead there. Dragging runs through eventFilter(), which
 * sees the mouse events of each row and its children, and reports a finished move through onMove_
 * without reordering anything itself. The two sides share dragSource_, which keeps the dragged row
 * alive while it is out of view.
 */
#include "ui/ReorderableRowList.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFrame>
#include <QMouseEvent>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

ReorderableRowList::ReorderableRowList(int rowHeight, MakeRow makeRow, OnMove onMove, QWidget* parent)
    : QScrollArea(parent), rowHeight_(rowHeight), makeRow_(std::move(makeRow)), onMove_(std::move(onMove)) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    content_ = new QWidget(this);
    content_->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignTop);
    setWidget(content_);
    indicator_ = new QFrame(content_);
    indicator_->setFrameShape(QFrame::HLine);
    indicator_->setLineWidth(2);
    indicator_->hide();
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { layoutRows(); });
}

void ReorderableRowList::setRowCount(int count) {
    // With no keys left, a later setRows() finds nothing to keep and builds every row anew.
    keys_.clear();
    endDrag();
    for (QWidget* row : std::as_const(rows_))
        dropRow(row);
    rows_.clear();
    count_ = std::max(0, count);
    content_->setFixedHeight(count_ * rowHeight_);
    layoutRows();
}

// Rows are compared place by place, not searched for: going from A, B, C to A, X, C rebuilds only
// place 1, while putting X in front of A, B, C shifts every key and rebuilds all rows in view.
void ReorderableRowList::setRows(const QList<QByteArray>& keys) {
    const auto kept = [&](int index) {
        return index < keys.size() && index < keys_.size() && keys[index] == keys_[index];
    };
    // dragSource_ is a place, so once another key stands there the drag would move the wrong row.
    if (dragSource_ && !kept(*dragSource_))
        endDrag();
    for (auto it = rows_.begin(); it != rows_.end();) {
        if (kept(it.key())) {
            ++it;
            continue;
        }
        dropRow(it.value());
        it = rows_.erase(it);
    }
    keys_ = keys;
    // Set before the height, because shorter content can move the scroll bar, which runs
    // layoutRows() with this count.
    count_ = int(keys.size());
    content_->setFixedHeight(count_ * rowHeight_);
    layoutRows();
}

void ReorderableRowList::dropRow(QWidget* row) {
    // Focus left in a row going away would move on to another row and scroll the list back to it.
    if (row->isAncestorOf(QApplication::focusWidget()))
        setFocus(Qt::OtherFocusReason);
    // Possibly inside one of its own handlers; it goes once that has returned.
    row->hide();
    row->deleteLater();
}

int ReorderableRowList::dropPlace(int contentY) const {
    // Adding half a row rounds to the nearest boundary. With rows 40 high, y = 59 gives 79 / 40 =
    // 1 and y = 60 gives 80 / 40 = 2; a pointer above or below the rows is clamped to 0 or count_.
    const int place = (contentY + rowHeight_ / 2) / std::max(1, rowHeight_);
    return std::clamp(place, 0, count_);
}

void ReorderableRowList::layoutRows() {
    const int top = verticalScrollBar()->value();
    const int bottom = top + viewport()->height();
    const int first = std::max(0, top / rowHeight_);
    // With rows 40 high, a scroll value of 100 and a viewport of 200, rows 2 to 7 are in view. An
    // empty list gives last = -1, so the loop below makes nothing.
    const int last = std::min(count_ - 1, bottom / rowHeight_);
    for (auto it = rows_.begin(); it != rows_.end();) {
        // The dragged row holds the pointer grab; it stays until the drop.
        const bool held = dragSource_ == it.key();
        if ((it.key() < first || it.key() > last) && !held) {
            dropRow(it.value());
            it = rows_.erase(it);
        } else {
            ++it;
        }
    }
    for (int index = first; index <= last; ++index) {
        if (rows_.contains(index))
            continue;
        QWidget* row = makeRow_(index, content_);
        row->setFixedHeight(rowHeight_);
        watch(row, index);
        rows_.insert(index, row);
    }
    // Spacers stand for the rows out of view, so the layout keeps every row at its place.
    auto* column = static_cast<QVBoxLayout*>(content_->layout());
    // Deleting a layout item leaves its widget alone: the rows stay children of content_ and are
    // added again below.
    while (QLayoutItem* item = column->takeAt(0))
        delete item;
    int next = 0;
    // QMap iterates in ascending key order, which the gap sum needs. With a held row 0 and rows 5
    // to 7 in view, the spacer before row 5 is (5 - 1) row heights.
    for (auto it = rows_.begin(); it != rows_.end(); ++it) {
        if (it.key() > next)
            column->addSpacing((it.key() - next) * rowHeight_);
        column->addWidget(it.value());
        it.value()->show();
        next = it.key() + 1;
    }
    column->addStretch(1);
}

void ReorderableRowList::watch(QWidget* row, int index) {
    row->setProperty("rowIndex", index);
    row->installEventFilter(this);
    // Mouse events go to the child under the pointer, so the row's own filter would miss them.
    // Only children that exist by now are watched, so makeRow_ has to return a complete row.
    for (QWidget* child : row->findChildren<QWidget*>())
        child->installEventFilter(this);
}

bool ReorderableRowList::eventFilter(QObject* watched, QEvent* event) {
    const auto type = event->type();
    // The scroll area also filters its content widget's events through this method, to follow its
    // size, so the rest must reach the base class.
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return QScrollArea::eventFilter(watched, event);
    auto* widget = qobject_cast<QWidget*>(watched);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress) {
        if (mouse->button() != Qt::LeftButton || !widget)
            return false;
        QWidget* row = widget;
        // A press may land on a deeply nested control; the nearest ancestor carrying the property
        // is its row.
        while (row && !row->property("rowIndex").isValid())
            row = row->parentWidget();
        if (!row)
            return false;
        dragSource_ = row->property("rowIndex").toInt();
        pressPoint_ = mouse->globalPosition();
        dragStarted_ = false;
        // The press is only noted. The control still receives it, so a press without a drag
        // remains an ordinary click.
        return false;
    }
    if (!dragSource_)
        return false;
    if (type == QEvent::MouseMove) {
        if (!(mouse->buttons() & Qt::LeftButton))
            return false;
        if (!dragStarted_) {
            if ((mouse->globalPosition() - pressPoint_).manhattanLength() < QApplication::startDragDistance())
                return false;
            dragStarted_ = true;
            // A drag is no click: the pressed button lets go without firing.
            if (auto* button = qobject_cast<QAbstractButton*>(widget))
                button->setDown(false);
            content_->setCursor(Qt::ClosedHandCursor);
        }
        // Measured against the viewport, since the edges that scroll are those of the visible
        // part. With rows 40 high, a move within 20 of an edge scrolls by 10.
        const QPoint inViewport = viewport()->mapFromGlobal(mouse->globalPosition().toPoint());
        // Near an edge the list scrolls along with the pointer.
        if (inViewport.y() < rowHeight_ / 2)
            verticalScrollBar()->setValue(verticalScrollBar()->value() - rowHeight_ / 4);
        else if (inViewport.y() > viewport()->height() - rowHeight_ / 2)
            verticalScrollBar()->setValue(verticalScrollBar()->value() + rowHeight_ / 4);
        // Mapped only after the scrolling above, which shifts the content under a pointer that
        // stays still.
        const int place = dropPlace(content_->mapFromGlobal(mouse->globalPosition().toPoint()).y());
        // The 2-high line straddles the boundary: place 3 with rows 40 high covers 119 to 121. At
        // place 0 it is held at the top edge.
        indicator_->setGeometry(0, std::max(0, place * rowHeight_ - 1), content_->width(), 2);
        indicator_->show();
        // Rows made during the drag are stacked above the older indicator and would cover it.
        indicator_->raise();
        // Swallowed, because a pressed button that sees a move over itself goes down again.
        return true;
    }
    // Release.
    if (mouse->button() != Qt::LeftButton)
        return false;
    if (!dragStarted_) {
        dragSource_.reset();
        return false;
    }
    // Both places are read first: endDrag() clears the source, and layoutRows() may then drop the
    // row that was held. onMove_ runs last, when the drag state is already clean, so it can call
    // setRows(). Moving B in A, B, C, D, E to just before E reports source 1 and destination 4.
    const int source = *dragSource_;
    const int destination = dropPlace(content_->mapFromGlobal(mouse->globalPosition().toPoint()).y());
    endDrag();
    layoutRows();
    // Dropping a row just before or after itself leaves the order as it is.
    if (destination != source && destination != source + 1 && onMove_)
        onMove_(source, destination);
    return true;
}

void ReorderableRowList::endDrag() {
    dragSource_.reset();
    dragStarted_ = false;
    indicator_->hide();
    content_->unsetCursor();
}

void ReorderableRowList::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // A taller viewport uncovers rows without the scroll bar's value changing, so the signal alone
    // would miss them.
    layoutRows();
}
