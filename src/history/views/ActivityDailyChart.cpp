/*
 * Draws a card with words per day as a line over a filled area, with a grid, axis figures and a
 * legend. setData only stores the rows; each paint builds a Frame, which picks the days to show,
 * the top of the scale and the plot rectangle. Grid, labels, line and points all take their
 * positions from the x and y of that one Frame, so they stay aligned. paintedTextRects builds its
 * own Frame and goes through the same axisLabels, so it reports the layout that a paint at that
 * moment would use.
 */
#include "history/views/ActivityDailyChart.h"

#include "history/views/ActivityFigures.h"
#include "ui/Color.h"
#include "ui/Theme.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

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
    // The height is fixed at the hint, which equals the minimum height, so a layout can stretch
    // the chart in width only.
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
    // The paddings and the header add 110 to the chart height, so a chart height of 200 gives a
    // widget 310 high. The day labels take their 16 from the chart height, not from extra space.
    return {300, int(2 * panelPadding + headerHeight + headerGap + 2 * plotPadding + chartHeight_)};
}

QList<qint64> ActivityDailyChart::verticalTicks(qint64 maximum) {
    // The top is a multiple of 100; the step is the roundest one that gives 3 to 6 intervals.
    for (const qint64 base : {1LL, 2LL, 5LL}) {
        // All steps of one base are tried before the next base. For 600, steps 10 and 100 give 60
        // and 6 intervals and fail, 20 gives 30, and 200 gives 3, so the ticks are 0, 200, 400 and
        // 600. Only exact divisors pass, so the last tick is the maximum itself.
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
    // Reached when no step fits, as with 700: 100 gives 7 intervals, 50 gives 14, and 200 and 500
    // do not divide it. The ticks are then 0, 350 and 700.
    return {0, maximum / 2, maximum};
}

ActivityDailyChart::Frame ActivityDailyChart::frame() const {
    Frame frame;
    frame.inner = rect().adjusted(panelPadding, panelPadding, -panelPadding, -panelPadding);
    // The clock is read for every frame, so the days shown can move on with a repaint, without new
    // data.
    frame.days = ActivityFigures::chartData(rows_, now_());
    frame.top = ActivityFigures::yAxisMaximum(frame.days);
    // With a chart height of 200 the plot starts 75 below the widget's top (20 + 24 + 16 + 15) and
    // is 184 high; the 16 left over hold the day labels.
    frame.plot = QRectF(frame.inner.left() + axisLabelWidth,
                        frame.inner.top() + headerHeight + headerGap + plotPadding,
                        frame.inner.width() - axisLabelWidth, chartHeight_ - dayLabelHeight);
    return frame;
}

qreal ActivityDailyChart::Frame::x(int index) const {
    // Counting at least two days keeps the divisor at 1 or more, so a single day lands on the left
    // edge. With seven days, index 3 sits at 3/6, the middle.
    const int last = std::max(int(days.size()), 2) - 1;
    return plot.left() + plot.width() * index / last;
}

qreal ActivityDailyChart::Frame::y(qint64 words) const {
    // The division is done in double; in integers every figure below top would fall to 0. With a
    // top of 400, 100 words lie a quarter of the way up. top must not be zero.
    return plot.bottom() - plot.height() * double(words) / double(top);
}

QList<ActivityDailyChart::AxisLabel> ActivityDailyChart::axisLabels(const Frame& frame) const {
    QList<AxisLabel> labels;
    // Each box is 16 high and centred on its grid line, and ends 6 short of the plot.
    for (const qint64 value : verticalTicks(frame.top))
        labels.append({QRectF(frame.inner.left(), frame.y(value) - 8, axisLabelWidth - 6, 16),
                       QString::number(value), Qt::AlignRight | Qt::AlignVCenter});
    // This has to be the font that paintEvent sets before drawing the labels, or the measured
    // widths would not match the text.
    const QFontMetricsF metrics(Theme::systemFont(9), this);
    // Below the lowest figure, which is centred on the plot's bottom line.
    const qreal daysTop = frame.plot.bottom() + std::ceil(metrics.height() / 2) + 1;
    QList<AxisLabel> days;
    // From the latest day back: a label that would run into the one after it is left out, so today's
    // always shows.
    for (qsizetype index = frame.days.size() - 1; index >= 0; --index) {
        // Centred under its day, but kept inside the card: the last day's label sits under the card's edge.
        const QString day = ActivityFigures::dayLabel(frame.days[index].date);
        const qreal width = metrics.horizontalAdvance(day) + 2;
        // QRect::right() is one less than the true edge, hence the + 1.
        const qreal left = std::clamp(frame.x(int(index)) - width / 2, qreal(frame.inner.left()),
                                      frame.inner.right() + 1 - width);
        // Prepending keeps the list in left-to-right order and makes first() the nearest label
        // already kept. If that one starts at 200, a label 30 wide fits at 168 but is skipped at
        // 169, because 2 must stay free between them.
        if (!days.isEmpty() && left + width + 2 > days.first().box.left())
            continue;
        days.prepend({QRectF(left, daysTop, width, dayLabelHeight), day, Qt::AlignHCenter | Qt::AlignTop});
    }
    return labels + days;
}

QList<QRect> ActivityDailyChart::paintedTextRects() const {
    const QFontMetrics metrics(Theme::systemFont(9), this);
    QList<QRect> rects;
    for (const AxisLabel& label : axisLabels(frame()))
        rects.append(metrics.boundingRect(label.box.toAlignedRect(), label.align, label.text));
    return rects;
}

void ActivityDailyChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::schemeOf(this) == ColorScheme::dark;

    painter.setPen(QPen(Theme::color(NamedColor::AppThemeBorder, this), 1));
    painter.setBrush(Qt::NoBrush);
    // The half-pixel inset centres the 1 px pen on the outermost pixels, so the border is neither
    // cut off nor blurred along its straight sides.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);

    const Frame frame = this->frame();
    const QRect& inner = frame.inner;
    painter.setFont(Fonts::shared().title3BoldFont);
    painter.setPen(whiteOrBlack(dark, 0.8, 0.6));
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), headerHeight),
                     Qt::AlignVCenter | Qt::AlignLeft, tr("Daily Activity"));
    const QColor pointColor = dark ? Color::fromHex(u"FF9400") : Color::fromHex(u"645599");
    painter.setFont(Fonts::shared().captionFont);
    const QString legend = tr("Words");
    // Measured after the caption font is set, since the text and the dot are both placed from this
    // width, inward from the right edge.
    const int legendWidth = painter.fontMetrics().horizontalAdvance(legend);
    painter.setPen(Theme::color(NamedColor::AppTextSecondary, this));
    painter.drawText(QRect(inner.right() - legendWidth, inner.top(), legendWidth, headerHeight),
                     Qt::AlignVCenter | Qt::AlignRight, legend);
    painter.setPen(Qt::NoPen);
    painter.setBrush(pointColor);
    painter.drawEllipse(
        QRectF(inner.right() - legendWidth - 6 - 8, inner.top() + headerHeight / 2.0 - 4, 8, 8));

    const QRectF& plot = frame.plot;
    QColor grid = palette().color(QPalette::WindowText);
    grid.setAlphaF(0.08f);
    painter.setPen(QPen(grid, 1));
    for (const qint64 value : verticalTicks(frame.top))
        painter.drawLine(QPointF(plot.left(), frame.y(value)), QPointF(plot.right(), frame.y(value)));
    // Every day gets its line, even where axisLabels left out the label.
    for (int index = 0; index < frame.days.size(); ++index)
        painter.drawLine(QPointF(frame.x(index), plot.top()), QPointF(frame.x(index), plot.bottom()));
    painter.setFont(Theme::systemFont(9));
    // The axis figures: white at 0.3 read 2.2:1 on the dark card, and at 9 px a stroke shows lighter than
    // its colour, so black at 0.5, and even the secondary text's 0.58, read under 4.5:1 on the light one.
    painter.setPen(whiteOrBlack(dark, 0.6, 0.72));
    for (const AxisLabel& label : axisLabels(frame))
        painter.drawText(label.box, label.align, label.text);

    // One linear interpolation for area and line alike.
    const QList<DailyActivityData>& window = frame.days;
    QPainterPath line;
    for (int index = 0; index < window.size(); ++index) {
        const QPointF point(frame.x(index), frame.y(window[index].wordCount));
        index == 0 ? line.moveTo(point) : line.lineTo(point);
    }
    // The area is a copy, so closing it along the bottom leaves the line open and its stroke does
    // not run around the sides.
    QPainterPath area = line;
    area.lineTo(frame.x(int(window.size()) - 1), plot.bottom());
    area.lineTo(frame.x(0), plot.bottom());
    area.closeSubpath();
    // The gradient spans the whole plot, not the area's own height, so a given height has the same
    // colour whatever the data.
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
    // The points come last so that they lie on top of the line.
    painter.setPen(Qt::NoPen);
    painter.setBrush(pointColor);
    for (int index = 0; index < window.size(); ++index)
        painter.drawEllipse(QPointF(frame.x(index), frame.y(window[index].wordCount)), 3.5, 3.5);
}
