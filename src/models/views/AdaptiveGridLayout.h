#pragma once

#include <QLayout>
#include <QList>

// A grid of as many equal columns as fit, each between a minimum and a maximum width, filled row by row
// and centred; every item takes its column's width.
class AdaptiveGridLayout : public QLayout {
public:
    AdaptiveGridLayout(int minColumn, int maxColumn, int columnSpacing, int rowSpacing,
                       QWidget* parent = nullptr);
    ~AdaptiveGridLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }

    // Columns and their width for an available width.
    std::pair<int, int> columns(int width) const;

private:
    int arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int minColumn_, maxColumn_, columnSpacing_, rowSpacing_;
};
