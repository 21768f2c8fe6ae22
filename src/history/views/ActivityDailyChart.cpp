#include "history/views/ActivityDailyChart.h"

#include "history/views/ActivityFigures.h"
#include "ui/Color.h"
#include "ui/Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int panelPadding = 20;
constexpr int headerHeight = 24;
constexpr int headerGap = 16;
constexpr int plotPadding = 15;
constexpr int axisLabelWidth = 36;
constexpr int dayLabelHeight = 16;

QColor whiteOrBlack(bool dark, double darkOpacity, double lightOpacity) {
    QColor color = dark ? QColor(Qt::white) : QColor(Qt::black);
    color.setAlphaF(float(dark ? darkOpacity : lightOpacity));
    return color;
}

} // namespace

ActivityDailyChart::ActivityDailyChart(std::function<QDateTime()> now, qreal chartHeight, QWidget* parent)
    : QWidget(parent), now_(std::move(now)), chartHeight_(chartHeight) {
    setAccessibleName(tr("Daily Activity"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ActivityDailyChart::setData(QList<DailyActivityData> rows) {
    rows_ = std::move(rows);
    update();
}

QSize ActivityDailyChart::sizeHint() const {
    return {600, minimumSizeHint().height()};
}

QSize ActivityDailyChart::minimumSizeHint() const {
    return {300, int(2 * panelPadding + headerHeight + headerGap + 2 * plotPadding + chartHeight_)};
}

QList<qint64> ActivityDailyChart::verticalTicks(qint64 maximum) {
    // The top is a multiple of 100; the step is the roundest one that gives 3 to 6 intervals.
    for (const qint64 base : {1LL, 2LL, 5LL}) {
        for (qint64 step = base * 10; step <= maximum; step *= 10) {
            const qint64 intervals = maximum / step;
            if (maximum % step == 0 && intervals >= 2 && intervals <= 5) {
                QList<qint64> ticks;
                for (qint64 value = 0; value <= maximum; value += step)
                    ticks.append(value);
                return ticks;
            }
        }
    }
    return {0, maximum / 2, maximum};
}

void ActivityDailyChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::schemeOf(this) == ColorScheme::dark;

    painter.setPen(QPen(Theme::color(NamedColor::AppThemeBorder, this), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const QRect inner = rect().adjusted(panelPadding, panelPadding, -panelPadding, -panelPadding);
    painter.setFont(Fonts::shared().title3BoldFont);
    painter.setPen(whiteOrBlack(dark, 0.8, 0.6));
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), headerHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, tr("Daily Activity"));
    const QColor pointColor = dark ? Color::fromHex(u"FF9400") : Color::fromHex(u"645599");
    painter.setFont(Fonts::shared().captionFont);
    const QString legend = tr("Words");
    const int legendWidth = painter.fontMetrics().horizontalAdvance(legend);
    painter.setPen(Theme::color(NamedColor::AppTextSecondary, this));
    painter.drawText(QRect(inner.right() - legendWidth, inner.top(), legendWidth, headerHeight),
                     Qt::AlignVCenter | Qt::AlignRight, legend);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pointColor);
    painter.drawEllipse(
        QRectF(inner.right() - legendWidth - 6 - 8, inner.top() + headerHeight / 2.0 - 4, 8, 8));

    const QList<DailyActivityData> window = ActivityFigures::chartData(rows_, now_());
    const qint64 top = ActivityFigures::yAxisMaximum(window);
    const QRectF plot(inner.left() + axisLabelWidth, inner.top() + headerHeight + headerGap + plotPadding,
                      inner.width() - axisLabelWidth, chartHeight_ - dayLabelHeight);
    const int last = std::max(int(window.size()), 2) - 1;
    const auto x = [&](int index) { return plot.left() + plot.width() * index / last; };
    const auto y = [&](qint64 words) { return plot.bottom() - plot.height() * double(words) / double(top); };

    QColor grid = palette().color(QPalette::WindowText);
    grid.setAlphaF(0.08f);
    QFont axisFont = Theme::systemFont(9);
    painter.setFont(axisFont);
    // The axis figures in the secondary text colour: white at 0.3 read 2.2:1 on the dark card.
    const QColor axisText = Theme::color(NamedColor::AppTextSecondary, this);
    for (const qint64 value : verticalTicks(top)) {
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(plot.left(), y(value)), QPointF(plot.right(), y(value)));
        painter.setPen(axisText);
        painter.drawText(QRectF(inner.left(), y(value) - 8, axisLabelWidth - 6, 16),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(value));
    }
    for (int index = 0; index < window.size(); ++index) {
        painter.setPen(QPen(grid, 1));
        painter.drawLine(QPointF(x(index), plot.top()), QPointF(x(index), plot.bottom()));
        painter.setPen(axisText);
        // Centred under its day, but kept inside the card: the last day's label sits under the card's edge.
        const QString day = ActivityFigures::dayLabel(window[index].date);
        const qreal width = painter.fontMetrics().horizontalAdvance(day) + 2;
        const qreal left = std::clamp(x(index) - width / 2, qreal(inner.left()), inner.right() + 1 - width);
        painter.drawText(QRectF(left, plot.bottom() + 2, width, dayLabelHeight), Qt::AlignCenter, day);
    }

    // One linear interpolation for area and line alike.
    QPainterPath line;
    for (int index = 0; index < window.size(); ++index) {
        const QPointF point(x(index), y(window[index].wordCount));
        index == 0 ? line.moveTo(point) : line.lineTo(point);
    }
    QPainterPath area = line;
    area.lineTo(x(int(window.size()) - 1), plot.bottom());
    area.lineTo(x(0), plot.bottom());
    area.closeSubpath();
    QLinearGradient fill(plot.topLeft(), plot.bottomLeft());
    fill.setColorAt(0, dark ? Color::fromHex(u"055ED2", 0.4) : Color::fromHex(u"645599", 0.6));
    fill.setColorAt(1, dark ? Color::fromHex(u"373955", 0.2) : Color::fromHex(u"645599", 0.1));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(area);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(dark ? Color::fromHex(u"0C6AB0") : Color::fromHex(u"645599", 0.6), 3, Qt::SolidLine,
                        Qt::FlatCap, Qt::MiterJoin));
    painter.drawPath(line);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pointColor);
    for (int index = 0; index < window.size(); ++index)
        painter.drawEllipse(QPointF(x(index), y(window[index].wordCount)), 3.5, 3.5);
}
