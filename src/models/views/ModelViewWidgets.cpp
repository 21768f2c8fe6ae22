/*
 * Paints the small widgets the model cards are built from: button, progress track, badge, stars
 * and menu picker. Each setter stores its value and asks for a repaint, and the paint handlers
 * read just that stored state. Widgets whose width depends on their content also announce a new
 * size hint, so that the layout follows. The track can hand its fraction to an eased value, which
 * then drives the repaints, and the picker reports a choice made through its menu by a signal.
 */
#include "models/views/ModelViewWidgets.h"

#include "models/views/ModelCardPresentation.h"
#include "ui/Color.h"
#include "ui/EasedValue.h"
#include "ui/Theme.h"

#include <QLinearGradient>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

QColor withOpacity(QColor color, double opacity) {
    // Scales the alpha the colour already has instead of replacing it: alpha 0.5 with opacity 0.8
    // gives 0.4.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}

void setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    widget->setPalette(palette);
}

ModelActionButton::ModelActionButton(QWidget* parent) : QAbstractButton(parent) {
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(38);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ModelActionButton::setLook(const Look& look) {
    // Cards set the look on each refresh, so an equal one is dropped here to save the repaint.
    if (look_ == look)
        return;
    look_ = look;
    update();
}

void ModelActionButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 2 px outline lies half outside its path, so the path is inset by 1 px to keep the
    // outline from being cut off at the widget's edge.
    const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
    QPainterPath shape;
    shape.addRoundedRect(area, 8, 8);
    painter.fillPath(shape, look_.fill);
    if (look_.outline.isValid()) {
        painter.setPen(QPen(look_.outline, 2));
        painter.drawPath(shape);
    }
    painter.setPen(look_.text);
    painter.setFont(Theme::systemFont(14, QFont::Medium));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

ProgressTrack::ProgressTrack(int height, QWidget* parent) : QWidget(parent), height_(height) {
    setFixedHeight(height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Defined here because destroying the unique_ptr needs the full EasedValue type, which the header
// only forward-declares.
ProgressTrack::~ProgressTrack() = default;

void ProgressTrack::animateWith(Clock& clock, int durationMs) {
    // The callback ignores the value it is given, since fillWidth() reads it from shown_ while
    // painting. The jump below starts the edge at the present fraction, so turning animation on
    // does not itself move the bar.
    shown_ = std::make_unique<EasedValue>(clock, durationMs, [this](double) { update(); });
    shown_->jumpTo(ModelCardPresentation::shownProgress(fraction_));
}

void ProgressTrack::setFraction(double fraction) {
    // Has to be taken before fraction_ is overwritten. The drawn values are compared, not the raw
    // ones, so going from 1.0 to 1.5 on a full bar repaints nothing.
    const double previous = ModelCardPresentation::shownProgress(fraction_);
    fraction_ = fraction;
    const double shown = ModelCardPresentation::shownProgress(fraction);
    if (shown_)
        shown_->setTarget(shown); // repaints frame by frame
    else if (shown != previous)
        update();
}

void ProgressTrack::jumpTo(double fraction) {
    fraction_ = fraction;
    if (shown_)
        shown_->jumpTo(ModelCardPresentation::shownProgress(fraction));
    update();
}

int ProgressTrack::fillWidth() const {
    const double shown = shown_ ? shown_->value() : ModelCardPresentation::shownProgress(fraction_);
    // Rounds to the nearest pixel: a width of 210 at 0.333 is 69.93 and gives 70.
    return int(std::lround(width() * shown));
}

void ProgressTrack::setColors(const QColor& track, const QColor& fillStart, const QColor& fillEnd) {
    track_ = track;
    fillStart_ = fillStart;
    fillEnd_ = fillEnd;
    update();
}

void ProgressTrack::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = height_ / 2.0;
    QPainterPath track;
    track.addRoundedRect(QRectF(rect()), radius, radius);
    painter.fillPath(track, track_);
    const int fill = fillWidth();
    if (fill <= 0)
        return;
    QPainterPath filled;
    filled.addRoundedRect(QRectF(0, 0, fill, height()), radius, radius);
    // The gradient ends at the fill's edge and not at the track's, so the leading edge shows
    // fillEnd_ at any fraction.
    QLinearGradient gradient(0, 0, fill, 0);
    gradient.setColorAt(0, fillStart_);
    gradient.setColorAt(1, fillEnd_);
    painter.fillPath(filled, gradient);
}

BadgeView::BadgeView(QWidget* parent) : QWidget(parent) {
    setFont(Theme::systemFont(10, QFont::Medium));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BadgeView::setBadge(const QString& text, const QColor& color) {
    text_ = text;
    color_ = color;
    setAccessibleName(text);
    // The size policy is fixed, so the badge's width follows sizeHint(); without this call the
    // layout would keep the width of the old text.
    updateGeometry();
    update();
}

QSize BadgeView::sizeHint() const {
    const QFontMetrics metrics(font());
    // Leaves 6 px on the left and right of the centred text and 2 px above and below it.
    return {metrics.horizontalAdvance(text_) + 12, metrics.height() + 4};
}

QColor BadgeView::tint() const {
    QColor tint = color_;
    // Replaces the alpha outright, unlike withOpacity().
    tint.setAlphaF(0.15f);
    return tint;
}

// The badge's colour where it reads on its tinted ground, else the nearest tone of it that does: the system
// orange of "Beta" read 2:1 on the light card.
QColor BadgeView::textColor() const {
    const ColorScheme scheme = Theme::schemeOf(this);
    const bool dark = scheme == ColorScheme::dark;
    const Palette& palette = Palette::shared();
    // The tint is translucent, so the real ground is the tint mixed with whatever lies under it.
    // Both the page background and the window colour are tried, and 4.5 is the contrast ratio
    // asked for.
    QList<QColor> grounds;
    for (const QColor& surface : {dark ? palette.pageBackgroundDark : palette.pageBackgroundLight,
                                  Theme::widgetPalette(scheme).color(QPalette::Window)})
        grounds << Color::over(tint(), surface);
    return Color::readableTone(color_, grounds, 4.5, dark ? QColor(Qt::white) : QColor(Qt::black));
}

void BadgeView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 4, 4);
    painter.fillPath(shape, tint());
    painter.setPen(textColor());
    painter.drawText(rect(), Qt::AlignCenter, text_);
}

RatingStars::RatingStars(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void RatingStars::setRating(int rating) {
    rating_ = std::max(rating, 0);
    setAccessibleName(QString::number(rating_) + QStringLiteral(" stars"));
    updateGeometry();
    update();
}

QSize RatingStars::sizeHint() const {
    // Three stars take 3 * 12 + 2 * 2 = 40 px. Zero needs its own case, as the formula would give
    // -2.
    return {rating_ == 0 ? 0 : rating_ * 12 + (rating_ - 1) * 2, 12};
}

void RatingStars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0x95, 0x00));
    for (int i = 0; i < rating_; ++i) {
        // Stars are 14 px apart, 12 for the star and 2 for the gap, to match sizeHint(): the third
        // is centred at 34 and ends at 40.
        const QPointF centre(i * 14 + 6, 6);
        QPolygonF star;
        for (int point = 0; point < 10; ++point) {
            const double radius = point % 2 == 0 ? 6.0 : 2.6;
            // Starts at the top, as y grows downwards, and turns 36 degrees per point; even points
            // are the tips and odd ones the notches.
            const double angle = -M_PI / 2 + point * M_PI / 5;
            star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
        }
        painter.drawPolygon(star);
    }
}

MenuPicker::MenuPicker(QWidget* parent) : QToolButton(parent), menu_(new QMenu(this)) {
    setCursor(Qt::PointingHandCursor);
    setFont(Theme::systemFont(12));
    setMenu(menu_);
    setPopupMode(QToolButton::MenuButtonPopup);
    // In MenuButtonPopup mode only the arrow part opens the menu, so a click on the rest is
    // connected to it too.
    connect(this, &QAbstractButton::clicked, this, &QToolButton::showMenu);
}

void MenuPicker::addOption(const QString& title, const QString& value) {
    QAction* action = menu_->addAction(title);
    action->setData(value);
    action->setCheckable(true);
    // Listens to triggered and not to toggled: setCurrentValue() changes the check marks, which
    // emits toggled, so setting a value from code never emits chosen.
    connect(action, &QAction::triggered, this, [this, value] {
        setCurrentValue(value);
        Q_EMIT chosen(value);
    });
}

void MenuPicker::setCurrentValue(const QString& value) {
    current_ = value;
    QString title;
    for (QAction* action : menu_->actions()) {
        const bool isCurrent = action->data().toString() == value;
        // Also restores the mark when the current entry is clicked again, since that click has
        // just unchecked it.
        action->setChecked(isCurrent);
        if (isCurrent)
            title = action->text();
    }
    setText(title);
    update();
}

bool MenuPicker::choose(const QString& value) {
    for (QAction* action : menu_->actions()) {
        if (action->data().toString() == value) {
            action->trigger();
            return true;
        }
    }
    return false;
}

QSize MenuPicker::sizeHint() const {
    return {130, fontMetrics().height() + 10};
}

void MenuPicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(Theme::subtleBorderColor(), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(area, 5, 5);
    painter.setPen(Theme::color(NamedColor::AppTextPrimary, this));
    // Keeps 8 px free on the left and 18 on the right for the chevrons; the eliding width
    // subtracts the same 26.
    painter.drawText(rect().adjusted(8, 0, -18, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width() - 26));
    // The pop-up's chevrons.
    const QPointF c(width() - 10, height() / 2.0);
    painter.drawPolyline(QPolygonF{c + QPointF(-3, -1.5), c + QPointF(0, -4.5), c + QPointF(3, -1.5)});
    painter.drawPolyline(QPolygonF{c + QPointF(-3, 1.5), c + QPointF(0, 4.5), c + QPointF(3, 1.5)});
}
