/*
 * Draws text fields, check marks, combo boxes and scroll bars in the theme's colours and leaves
 * the rest to the proxied style. Scroll bar geometry has one source: scrollBarThumb computes the
 * thumb, subControlRect cuts the bar around it, and both painting and hit testing ask
 * subControlRect. A change to the thumb therefore moves what is seen and what is clicked together.
 * Colours are mostly looked up for the widget being painted, so a scheme forced on part of a
 * window is respected.
 */
#include "ui/ThemeStyle.h"

#include "ui/InputBox.h"
#include "ui/Theme.h"

#include <QPainter>
#include <QStyleOption>

namespace {

// Where a scroll bar's thumb lies along its length, from the value and the page it shows.
QRect scrollBarThumb(const QStyleOptionSlider& bar, int minimumLength) {
    const bool horizontal = bar.orientation == Qt::Horizontal;
    const QRect area = bar.rect;
    const int length = horizontal ? area.width() : area.height();
    const int range = bar.maximum - bar.minimum;
    // With nothing to scroll the thumb fills the bar, and the division below is skipped.
    int thumb = length;
    if (range > 0) {
        // The page's share of the whole content: a 200-pixel bar with a range of 300 and a page of
        // 100 gives 200 * 100 / 400 = 50. The 64-bit arithmetic keeps long documents from
        // overflowing int.
        const qint64 shown = qint64(length) * bar.pageStep / (qint64(range) + bar.pageStep);
        // A bar shorter than the minimum lowers the minimum to its own length, because std::clamp
        // requires its lower bound not to exceed the upper.
        thumb = std::clamp(int(shown), std::min(minimumLength, length), length);
    }
    // The thumb can travel only the length it does not cover. In the example that is 150 pixels,
    // so position 150 of 300 starts it at 75; upsideDown counts from the other end.
    const int start = QStyle::sliderPositionFromValue(bar.minimum, bar.maximum, bar.sliderPosition,
                                                      length - thumb, bar.upsideDown);
    return horizontal ? QRect(area.x() + start, area.y(), thumb, area.height())
                      : QRect(area.x(), area.y() + start, area.width(), thumb);
}

} // namespace

void ThemeStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                               const QWidget* widget) const {
    if (element == PE_PanelLineEdit) {
        const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
        // A frameless field lies on a box of its own; a framed one is the box.
        if (frame && frame->lineWidth > 0) {
            InputBox::paint(*painter, QRectF(option->rect), 1,
                            Theme::color(NamedColor::AppThemeBorder, widget), widget);
            return;
        }
    }
    if (element == PE_FrameLineEdit)
        return; // drawn with the panel
    // The proxied style draws first, indicator and mark included; for check boxes and radio
    // buttons the code below then adds an outline on top.
    QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (element != PE_IndicatorCheckBox && element != PE_IndicatorRadioButton)
        return;
    // The text colour at half strength stands 3:1 and more against both schemes' surfaces.
    QColor edge = option->palette.color(QPalette::WindowText);
    edge.setAlphaF(option->state & State_Enabled ? 0.6f : 0.3f);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(edge, 1));
    painter->setBrush(Qt::NoBrush);
    // A 1-pixel pen is centred on its path, so the half-pixel inset keeps the whole line inside
    // the rectangle and on pixel boundaries.
    const QRectF box = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
    if (element == PE_IndicatorRadioButton)
        painter->drawEllipse(box);
    else
        painter->drawRoundedRect(box, 2, 2);
    painter->restore();
}

void ThemeStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                    QPainter* painter, const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            // A bar with nothing to scroll paints nothing at all, though it still takes up its
            // extent in the layout.
            if (bar->maximum <= bar->minimum)
                return;
            const bool active = bar->activeSubControls & SC_ScrollBarSlider;
            const QRectF thumb =
                QRectF(subControlRect(control, option, SC_ScrollBarSlider, widget)).adjusted(2, 2, -2, -2);
            // Half the shorter side rounds the ends fully, for either orientation.
            const qreal radius = std::min(thumb.width(), thumb.height()) / 2;
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(Qt::NoPen);
            painter->setBrush(thumbColor(widget, active));
            painter->drawRoundedRect(thumb, radius, radius);
            painter->restore();
        }
        return;
    }
    // Paints the box and the chevrons only; Qt draws the current item's text as a separate control
    // element.
    if (control == CC_ComboBox) {
        InputBox::paint(*painter, QRectF(option->rect), 1, Theme::color(NamedColor::AppThemeBorder, widget),
                        widget);
        // The pop-up's chevrons, in the text colour.
        const QColor ink = option->state & State_Enabled ? Theme::color(NamedColor::AppTextPrimary, widget)
                                                         : Palette::shared().disabledText;
        const QRect arrow = subControlRect(control, option, SC_ComboBoxArrow, widget);
        const QPointF c = QRectF(arrow).center();
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(ink, 1.2));
        // Two chevrons mirrored about the centre: around (10, 10) the upper one peaks at y 5.5 and
        // the lower one at 14.5, with a 3-pixel gap between their open ends.
        painter->drawPolyline(QPolygonF{c + QPointF(-3, -1.5), c + QPointF(0, -4.5), c + QPointF(3, -1.5)});
        painter->drawPolyline(QPolygonF{c + QPointF(-3, 1.5), c + QPointF(0, 4.5), c + QPointF(3, 1.5)});
        painter->restore();
        return;
    }
    QProxyStyle::drawComplexControl(control, option, painter, widget);
}

// For a scroll bar, the page areas are what the thumb leaves free. A vertical thumb on rows 50 to
// 99 puts the one before it on rows up to 49 and the one after it from row 100. With the thumb at
// an end, the area on that side is empty and contains no point.
QRect ThemeStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                                 const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        if (const auto* bar = qstyleoption_cast<const QStyleOptionSlider*>(option)) {
            const QRect thumb = scrollBarThumb(*bar, pixelMetric(PM_ScrollBarSliderMin, option, widget));
            const bool horizontal = bar->orientation == Qt::Horizontal;
            const QRect area = bar->rect;
            switch (sub) {
            case SC_ScrollBarSlider:
                return thumb;
            case SC_ScrollBarGroove:
                return area;
            case SC_ScrollBarSubPage:
                return horizontal ? QRect(area.topLeft(), QPoint(thumb.left() - 1, area.bottom()))
                                  : QRect(area.topLeft(), QPoint(area.right(), thumb.top() - 1));
            case SC_ScrollBarAddPage:
                return horizontal ? QRect(QPoint(thumb.right() + 1, area.top()), area.bottomRight())
                                  : QRect(QPoint(area.left(), thumb.bottom() + 1), area.bottomRight());
            default:
                return {}; // no arrow buttons
            }
        }
    }
    if (control == CC_ComboBox && sub == SC_ComboBoxArrow)
        return QRect(option->rect.right() - 20, option->rect.top(), 20, option->rect.height());
    // The right inset of 22 keeps the text clear of the arrow: in a box 100 pixels wide the field
    // ends at column 77 and the arrow starts at 79.
    if (control == CC_ComboBox && sub == SC_ComboBoxEditField)
        return option->rect.adjusted(8, 1, -22, -1);
    return QProxyStyle::subControlRect(control, option, sub, widget);
}

QStyle::SubControl ThemeStyle::hitTestComplexControl(ComplexControl control,
                                                     const QStyleOptionComplex* option,
                                                     const QPoint& position, const QWidget* widget) const {
    if (control == CC_ScrollBar) {
        // The three areas do not overlap, so their order does not affect the answer. The thumb is
        // hit on its full rectangle, 2 pixels beyond its painted edge on each side.
        for (SubControl sub : {SC_ScrollBarSlider, SC_ScrollBarSubPage, SC_ScrollBarAddPage}) {
            if (subControlRect(control, option, sub, widget).contains(position))
                return sub;
        }
        return SC_None;
    }
    return QProxyStyle::hitTestComplexControl(control, option, position, widget);
}

int ThemeStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_ScrollBarExtent:
        return scrollBarExtent;
    // subControlRect passes this on as the shortest thumb, so a very long document still leaves
    // something to grab.
    case PM_ScrollBarSliderMin:
        return 24;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

// Scales the opacity the text colour already has. In the dark scheme 0.6 becomes 0.48 for an
// active thumb and 0.3 otherwise.
QColor ThemeStyle::thumbColor(const QWidget* widget, bool active) {
    QColor color = Theme::color(NamedColor::AppTextSecondary, widget);
    color.setAlphaF(color.alphaF() * (active ? 0.8f : 0.5f));
    return color;
}
