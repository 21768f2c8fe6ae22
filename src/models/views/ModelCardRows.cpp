/*
 * Builds the rows that show one metric each on a model card, and the frame behind its language
 * controls. A row picks its form once, in the constructor: a bar when the metric has progress, a
 * status button when it is flagged as status, otherwise plain text that is elided when too long.
 * The labels and the bar get their colours through Theme's follow functions, while the painted
 * parts ask for theirs at each paint. A click on the status button is left for the row's owner to
 * connect through statusButton().
 */
#include "models/views/ModelCardRows.h"

#include "models/views/ModelViewWidgets.h"
#include "platform/Icons.h"
#include "ui/ElidedLabel.h"
#include "ui/SchemeFollow.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using namespace ModelCardPresentation;

// Sets no colour, so the caller has to choose one.
QLabel* cardLabel(const QString& text, int pixelSize, QFont::Weight weight, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(Theme::systemFont(pixelSize, weight));
    return label;
}

namespace {

// The value of a status metric: a check and "Configured", or a grey dot and "Not Configured", which takes
// the user to the provider's settings.
class StatusButton : public QAbstractButton {
public:
    StatusButton(const QString& value, QWidget* parent) : QAbstractButton(parent) {
        setText(value);
        // Enabled for the exact text "Not Configured" and no other, so a configured status takes
        // no click. This comes before the cursor is chosen, as that asks isEnabled().
        setEnabled(value == QLatin1String(notConfiguredText));
        setFont(Theme::systemFont(12, QFont::Medium));
        setCursor(isEnabled() ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    // The text starts at x = 18, after the symbol, which leaves 2 spare: a text 90 wide asks for
    // 110. Both symbols are centred on y = 9, the middle of the height of 18.
    QSize sizeHint() const override { return {QFontMetrics(font()).horizontalAdvance(text()) + 20, 18}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool ready = text() == QLatin1String(configuredText) || text() == QLatin1String("Ready");
        // A fixed grey read about 2.6:1 on the light card; the secondary text tone reads in both schemes.
        const QColor color =
            Theme::color(ready ? NamedColor::AppAccentText : NamedColor::AppTextSecondary, this);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        if (ready) {
            painter.drawEllipse(QRectF(0, 3, 12, 12));
            // Drawn in the window colour, the check looks cut out of the filled disc.
            painter.setPen(QPen(palette().color(QPalette::Window), 1.5, Qt::SolidLine, Qt::RoundCap));
            painter.drawPolyline(QPolygonF{{3, 9}, {5.5, 11.5}, {9.5, 6.5}});
        } else {
            painter.drawEllipse(QRectF(2, 5, 8, 8));
        }
        painter.setPen(color);
        painter.drawText(QRect(18, 0, width() - 18, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }
};

} // namespace

MetricRow::MetricRow(const ModelMetric& metric, QWidget* parent) : QWidget(parent), metric_(metric) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 0, 0, 0);
    row->setSpacing(0);
    auto* label = cardLabel(metric.label, 13, QFont::Normal, this);
    label->setFixedWidth(110);
    Theme::followTextColor(label, NamedColor::AppTextSecondary);
    row->addWidget(label);
    // Progress wins over the status flag: a metric with both gets a bar, and status_ stays null.
    if (metric.progressValue) {
        // 210 points wide where the column allows; narrower columns shrink the bar, not the card.
        bar_ = new ProgressTrack(3, this);
        bar_->setMinimumWidth(40);
        bar_->setMaximumWidth(210);
        bar_->setFraction(*metric.progressValue);
        Theme::follow(bar_, [bar = bar_] {
            const QColor accent = Theme::color(NamedColor::AppAccentColor, bar);
            bar->setColors(withOpacity(Theme::color(NamedColor::AppTextSecondary, bar), 0.15), accent,
                           accent);
        });
        row->addWidget(bar_);
        row->addSpacing(16);
        auto* value = cardLabel(metric.valueText, 12, QFont::Normal, this);
        // Read out alone the value would not say what it measures, so its accessible name carries
        // the label too.
        value->setAccessibleName(metric.label + QStringLiteral(": ") + metric.valueText);
        value->setFixedWidth(50);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        Theme::followTextColor(value, NamedColor::AppTextPrimary);
        row->addWidget(value);
    } else if (metric.isStatus) {
        status_ = new StatusButton(metric.valueText, this);
        row->addWidget(status_);
    } else {
        // A GPU's name can be longer than the column: it ends in "…", the whole name in its tool tip.
        auto* value = new ElidedLabel(metric.valueText, 1, this);
        value->setFont(Theme::systemFont(12, QFont::Normal));
        Theme::followTextColor(value, NamedColor::AppTextPrimary);
        row->addWidget(value, 1);
    }
    row->addStretch(1);
}

void MetricRow::paintEvent(QPaintEvent*) {
    // The metric's symbol in the 16-point column.
    QPainter painter(this);
    const QPixmap symbol = Icons::pixmap(
        metric_.icon, QSize(12, 12), Theme::color(NamedColor::AppTextSecondary, this), devicePixelRatioF());
    // The 12-point symbol sits in the middle of the 16-point left margin, (16 − 12) / 2 = 2, and
    // of the height: a row 18 high puts it at y = 3.
    painter.drawPixmap(QPointF(2, (height() - 12) / 2.0), symbol);
}

void LanguagePanelFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool dark = Theme::schemeOf(this) == ColorScheme::dark;
    QPainterPath shape;
    // Half a point in from each edge, so that the 1-point border, centred on the path, stays whole
    // inside the widget.
    shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
    painter.fillPath(shape, dark ? withOpacity(Qt::black, 0.08) : withOpacity(Qt::gray, 0.05));
    painter.setPen(QPen(dark ? withOpacity(Qt::white, 0.08) : withOpacity(Qt::gray, 0.1), 1));
    painter.drawPath(shape);
}
