#pragma once

#include <QMap>
#include <QPointF>
#include <QScrollArea>

#include <functional>
#include <optional>

class QFrame;

// A scrolling column of equally tall rows in a vertical layout, of which only those in view exist. Each row
// is a plain widget (so assistive technology reaches its controls); pressing anywhere on a row and moving
// past the drag distance drags it, and the drop place follows the pointer.
class ReorderableRowList : public QScrollArea {
public:
    using MakeRow = std::function<QWidget*(int index, QWidget* parent)>;
    // source: the dragged row's place; destination: the place it goes before, 0 to count, counted before
    // the row is taken out.
    using OnMove = std::function<void(int source, int destination)>;

    ReorderableRowList(int rowHeight, MakeRow makeRow, OnMove onMove, QWidget* parent = nullptr);

    // Replaces every row; the widgets in view are built again.
    void setRowCount(int count);
    // One row per key: a row whose key at its place is unchanged keeps its widget (a press under way on it
    // still lands); the others are built again.
    void setRows(const QList<QByteArray>& keys);
    int rowCount() const { return count_; }
    // The row widget at a place while it is in view, else null.
    QWidget* rowAt(int index) const { return rows_.value(index); }
    QList<QWidget*> rowsInView() const { return rows_.values(); }
    // The drop place for a pointer at y in the content's coordinates.
    int dropPlace(int contentY) const;
    bool dragging() const { return dragSource_.has_value() && dragStarted_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void layoutRows();
    void watch(QWidget* row, int index);
    void endDrag();
    void dropRow(QWidget* row);

    int rowHeight_;
    MakeRow makeRow_;
    OnMove onMove_;
    QWidget* content_;
    QFrame* indicator_;
    int count_ = 0;
    QList<QByteArray> keys_;
    QMap<int, QWidget*> rows_;
    std::optional<int> dragSource_;
    QPointF pressPoint_;
    bool dragStarted_ = false;
};
