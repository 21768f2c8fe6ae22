#pragma once

#include "history/ActivityStats.h"

#include <QList>
#include <QWidget>

#include <functional>

// The words of the last 14 days as an area under a line with a point per day, painted directly. Days
// without a row are drawn as zero; the window always ends with today.
class ActivityDailyChart : public QWidget {
    Q_OBJECT
public:
    ActivityDailyChart(std::function<QDateTime()> now, qreal chartHeight, QWidget* parent = nullptr);

    void setData(QList<DailyActivityData> rows);
    const QList<DailyActivityData>& data() const { return rows_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The values of the vertical axis: 3 to 6 round steps from 0 to the scale's top.
    static QList<qint64> verticalTicks(qint64 maximum);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::function<QDateTime()> now_;
    qreal chartHeight_;
    QList<DailyActivityData> rows_;
};
