#pragma once

#include "history/ActivityStats.h"
#include "ui/PaintedContent.h"

#include <QList>
#include <QWidget>

#include <functional>

// The words of the last 14 days as an area under a line with a point per day, painted directly. Days
// without a row are drawn as zero; the window always ends with today.
class ActivityDailyChart : public QWidget, public PaintedContent {
    Q_OBJECT
public:
    ActivityDailyChart(std::function<QDateTime()> now, qreal chartHeight, QWidget* parent = nullptr);

    void setData(QList<DailyActivityData> rows);
    const QList<DailyActivityData>& data() const { return rows_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The values of the vertical axis: 3 to 6 round steps from 0 to the scale's top.
    static QList<qint64> verticalTicks(qint64 maximum);

    QList<QRect> paintedTextRects() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The plot's frame and the 14 days shown, as painted now.
    struct Frame {
        QRect inner;
        QRectF plot;
        QList<DailyActivityData> days;
        qint64 top = 0;
        qreal x(int index) const;
        qreal y(qint64 words) const;
    };
    // An axis figure or day label and the box it is centred in.
    struct AxisLabel {
        QRectF box;
        QString text;
        int align = 0;
    };
    Frame frame() const;
    QList<AxisLabel> axisLabels(const Frame& frame) const;

    std::function<QDateTime()> now_;
    qreal chartHeight_;
    QList<DailyActivityData> rows_;
};
