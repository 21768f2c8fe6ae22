#include "support/Readability.h"

#include "platform/Icons.h"
#include "platform/UserDefaults.h"
#include "ui/Color.h"
#include "ui/PaintedContent.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QColor>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QToolButton>

#include <cmath>
#include <numbers>
#include <optional>

namespace {

// The colour counted most often, if any was; of two counted as often, the lower value, so that the answer
// does not depend on the order a hash keeps.
std::optional<QRgb> mostCommon(const QHash<QRgb, int>& counts) {
    std::optional<QRgb> best;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most || (it.value() == most && best && it.key() < *best)) {
            most = it.value();
            best = it.key();
        }
    }
    return best;
}

// The colour that covers most of the area, leaving out what lies inside except: the background under a text,
// whose strokes are thin, or around an icon.
QColor dominant(const QImage& image, const QRect& area, const QRect& except = {}) {
    QHash<QRgb, int> counts;
    const int step = area.width() * area.height() > 40000 ? 2 : 1;
    for (int y = area.top(); y <= area.bottom(); y += step) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); x += step)
            if (!except.contains(x, y))
                ++counts[line[x]];
    }
    return QColor(mostCommon(counts).value_or(0));
}

// What an icon in area is painted on: the colour around it within outer, or just outside it when it fills
// outer.
QColor under(const QImage& image, const QRect& area, const QRect& outer) {
    return dominant(image, area.contains(outer) ? area.adjusted(-4, -4, 4, 4) & image.rect() : outer, area);
}

// The colour most of a symbol's painted pixels have: the most common one in area that plainly differs from
// the background (an edge blended into it does not count). None at all: the symbol is lost in the background.
QColor symbolInk(const QImage& image, const QRect& area, const QColor& background) {
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x)
            if (Readability::contrast(QColor(line[x]), background) >= 1.5)
                ++counts[line[x]];
    }
    const auto ink = mostCommon(counts);
    return ink ? QColor(*ink) : background;
}

// The colour that carries most of an icon's ink, at its most opaque (the core of a stroke, not its blended
// edge), blended over the background it is painted on.
QColor iconInk(const QImage& icon, const QColor& background) {
    const QImage pixels = icon.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, int> counts;
    QHash<QRgb, int> opacity;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            const QRgb colour = line[x] | 0xff000000;
            // Weighed by opacity: the faint pixels at a stroke's edge take colours of their own, as many
            // as the stroke's core may have.
            counts[colour] += qAlpha(line[x]);
            opacity[colour] = std::max(opacity.value(colour), qAlpha(line[x]));
        }
    }
    const auto found = mostCommon(counts);
    if (!found)
        return background;
    const double alpha = opacity.value(*found) / 255.0;
    const auto mix = [&](int ink, int under) { return int(std::lround(ink * alpha + under * (1 - alpha))); };
    return QColor(mix(qRed(*found), background.red()), mix(qGreen(*found), background.green()),
                  mix(qBlue(*found), background.blue()));
}

// How well a shape in area stands out from the background all round: on every line from its centre out to
// the edge of area, the pixel that stands out most; of those, the weakest. A shape reads by its fill or by
// its outline, whichever stands out.
double shapeEdgeContrast(const QImage& image, const QRect& area, const QColor& background) {
    const QPointF centre = QRectF(area).center();
    double weakest = 21;
    for (int ray = 0; ray < 16; ++ray) {
        const double angle = ray * std::numbers::pi / 8;
        const QPointF direction(std::cos(angle), std::sin(angle));
        double most = 1;
        for (double along = 0;; along += 0.5) {
            const QPoint at = (centre + direction * along).toPoint();
            if (!area.contains(at))
                break;
            most = std::max(most, Readability::contrast(image.pixelColor(at), background));
        }
        weakest = std::min(weakest, most);
    }
    return weakest;
}

// The painted colour that stands out most from the background: the core of the text's strokes.
QColor strongest(const QImage& image, const QRect& area, const QColor& background) {
    QColor best = background;
    double most = 1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel(line[x]);
            const double ratio = Readability::contrast(pixel, background);
            if (ratio > most) {
                most = ratio;
                best = pixel;
            }
        }
    }
    return best;
}

bool isLarge(const QFont& font) {
    const double points = QFontInfo(font).pointSizeF();
    return points >= 18 || (points >= 14 && font.weight() >= QFont::Bold);
}

QString describe(QWidget* widget, QWidget* window) {
    QStringList path;
    for (QWidget* w = widget; w && w != window; w = w->parentWidget()) {
        QString name = QString::fromLatin1(w->metaObject()->className());
        if (!w->objectName().isEmpty())
            name += "#" + w->objectName();
        path.prepend(name);
        if (path.size() == 3)
            break;
    }
    return path.join('>');
}

// A button's or action's text as painted: "&&" draws "&", a single "&" marks the next letter and is not
// drawn.
QString withoutMnemonic(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

bool marksMnemonic(const QString& text) {
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (text[i] == '&') {
            if (text[i + 1] != '&')
                return true;
            ++i;
        }
    }
    return false;
}

// What a widget shows as text, as painted: markup rendered, mnemonic marks dropped.
QString shownText(QWidget* widget) {
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->textFormat() == Qt::RichText ||
            (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()))) {
            QTextDocument document;
            document.setHtml(label->text());
            return document.toPlainText();
        }
        return label->text();
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return withoutMnemonic(button->text());
    if (auto* edit = qobject_cast<QLineEdit*>(widget))
        return edit->echoMode() == QLineEdit::Normal ? edit->text() : QString();
    if (auto* edit = qobject_cast<QPlainTextEdit*>(widget))
        return edit->toPlainText();
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        return edit->toPlainText();
    return {};
}

// The part of the widget its text is painted in, in the widget's own coordinates, and whether the text fits.
struct TextPlace {
    QRect area;
    bool fits = true;
};

TextPlace placeOf(QWidget* widget, const QString& text) {
    const QFontMetrics metrics(widget->font());
    const bool elided = text.trimmed().endsWith(QChar(0x2026));
    constexpr int slack = 1;
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        const QRect contents =
            label->contentsRect().adjusted(label->indent() > 0 ? label->indent() : 0, 0, 0, 0);
        QSize need;
        if (label->textFormat() == Qt::PlainText ||
            (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()))) {
            const int flags = label->wordWrap() ? Qt::TextWordWrap : 0;
            need = metrics
                       .boundingRect(QRect(0, 0, label->wordWrap() ? contents.width() : 100000, 100000),
                                     flags, text)
                       .size();
        } else {
            QTextDocument document;
            document.setDefaultFont(label->font());
            document.setDocumentMargin(0);
            document.setHtml(label->text());
            document.setTextWidth(label->wordWrap() ? contents.width() : -1);
            need = document.size().toSize();
        }
        const QRect area = QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                               need.boundedTo(contents.size()), contents);
        const bool fits = elided || (need.width() <= contents.width() + slack &&
                                     need.height() <= contents.height() + slack);
        return {area, fits};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QRect contents = button->rect();
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        if (qobject_cast<QPushButton*>(button))
            contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        else if (qobject_cast<QCheckBox*>(button))
            contents = button->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, button);
        else if (qobject_cast<QRadioButton*>(button))
            contents = button->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, button);
        QSize need = metrics.size(Qt::TextShowMnemonic, button->text());
        if (!button->icon().isNull())
            need.rwidth() += button->iconSize().width() + 4;
        const bool fits = elided || (need.width() <= contents.width() + slack &&
                                     need.height() <= contents.height() + slack);
        return {contents.isValid() ? contents : button->rect(), fits};
    }
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        const QRect contents = edit->contentsRect();
        return {contents, metrics.height() <= contents.height() + slack};
    }
    if (auto* edit = qobject_cast<QAbstractScrollArea*>(widget))
        return {edit->viewport()->geometry(), true};
    return {widget->rect(), true};
}

} // namespace

namespace Readability {

void chooseScheme(ColorScheme scheme) {
    UserDefaults::shared().setValue(QString::fromLatin1(Theme::selectedThemeKey),
                                    scheme == ColorScheme::dark);
    Theme::applyToApplication(scheme);
}

QStringList plainTextProblems(QWidget* window, const QString& userText, QWidget* within) {
    QStringList found;
    QWidget* root = within ? within : window;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget->window() != window || !widget->isVisibleTo(window))
            continue;
        QString raw = shownText(widget);
        if (auto* label = qobject_cast<QLabel*>(widget))
            raw = label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            raw = button->text();
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(widget);
        // A field gives its text as its value, and is named by its label.
        const bool field = qobject_cast<QLineEdit*>(widget) || qobject_cast<QAbstractScrollArea*>(widget);
        const QString name =
            accessible ? accessible->text(field ? QAccessible::Value : QAccessible::Name) : QString();
        const QString where = describe(widget, window);
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
            if (marksMnemonic(button->text()))
                found << QStringLiteral("%1: shortcut key marked in \"%2\"").arg(where, button->text());
            QMenu* menu = nullptr;
            if (auto* push = qobject_cast<QPushButton*>(button))
                menu = push->menu();
            else if (auto* tool = qobject_cast<QToolButton*>(button))
                menu = tool->menu();
            if (menu) {
                Q_EMIT menu->aboutToShow();
                for (QAction* action : menu->actions()) {
                    if (marksMnemonic(action->text()))
                        found << QStringLiteral("%1: menu item \"%2\" marks a shortcut key")
                                     .arg(where, action->text());
                    const auto bare = [](QString text) { return text.remove('&'); };
                    if (bare(action->text()).contains(bare(userText)) &&
                        !withoutMnemonic(action->text()).contains(userText))
                        found << QStringLiteral("%1: menu item shows \"%2\"")
                                     .arg(where, withoutMnemonic(action->text()));
                }
            }
        }
        if (!raw.contains(userText) && !name.contains(userText))
            continue;
        const QString shown = shownText(widget);
        if (shown.isEmpty())
            continue; // a container named for what its children paint
        if (!shown.contains(userText) && !shown.endsWith(QChar(0x2026)))
            found << QStringLiteral("%1: shows \"%2\"").arg(where, shown);
        if (!name.contains(userText))
            found << QStringLiteral("%1: named \"%2\" for assistive technology").arg(where, name);
    }
    return found;
}

double contrast(const QColor& a, const QColor& b) {
    return Color::contrast(a, b);
}

QStringList problems(QWidget* window, QWidget* within) {
    // What the window shows, flattened over its own background (a translucent window shows it through).
    QImage painted = window->grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QImage image(painted.size(), QImage::Format_RGB32);
    image.setDevicePixelRatio(painted.devicePixelRatio());
    image.fill(window->palette().color(QPalette::Window));
    {
        QPainter painter(&image);
        painter.drawImage(QPoint(0, 0), painted);
    }
    const double ratio = image.devicePixelRatio();
    const QRect bounds = image.rect();
    const auto inImage = [&](QWidget* widget, const QRect& local) {
        const QRect visible = widget->visibleRegion().boundingRect() & local;
        const QRect inWindow = visible.translated(widget->mapTo(window, QPoint(0, 0)));
        return QRect(inWindow.topLeft() * ratio, inWindow.size() * ratio) & bounds;
    };

    QStringList found;
    struct Placed {
        QWidget* widget;
        QRect painted; // in the window
        QString where;
    };
    QList<Placed> texts;
    QWidget* root = within ? within : window;
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* widget : widgets) {
        if (widget->window() != window || !widget->isVisibleTo(window) || !widget->isEnabled())
            continue;
        const auto judge = [&](const QString& what, const QColor& ink, const QColor& background,
                               double needed) {
            const double shown = contrast(ink, background);
            if (shown < needed)
                found << QStringLiteral("%1: %2 contrast %3:1 (%4 on %5)")
                             .arg(describe(widget, window), what)
                             .arg(shown, 0, 'f', 1)
                             .arg(ink.name(), background.name());
        };
        // Icons and symbols are graphics: 3:1. An icon's colour is read from its own pixels, since where a
        // style places it beside a text is the style's business.
        if (auto* label = qobject_cast<QLabel*>(widget); label && !label->pixmap().isNull()) {
            const QPixmap pixmap = label->pixmap();
            // The program's logo is a picture in its own colours, not a symbol drawn in one ink.
            if (pixmap.toImage() ==
                Icons::applicationIcon()
                    .pixmap(pixmap.deviceIndependentSize().toSize(), pixmap.devicePixelRatio())
                    .toImage())
                continue;
            const QRect place =
                QStyle::alignedRect(label->layoutDirection(), label->alignment(),
                                    pixmap.deviceIndependentSize().toSize(), label->contentsRect());
            const QRect area = inImage(label, place);
            if (!area.isEmpty()) {
                const QColor background = under(image, area, inImage(label, label->rect()));
                judge("icon", iconInk(pixmap.toImage(), background), background, 3);
            }
            continue;
        }
        if (auto* button = qobject_cast<QAbstractButton*>(widget); button && !button->icon().isNull()) {
            const QRect whole = inImage(button, button->rect());
            const QRect centred =
                inImage(button, QStyle::alignedRect(button->layoutDirection(), Qt::AlignCenter,
                                                    button->iconSize(), button->rect()));
            if (!whole.isEmpty()) {
                const QColor background = under(image, centred, whole);
                const QPixmap icon = button->icon().pixmap(button->iconSize(), ratio, QIcon::Normal,
                                                           button->isChecked() ? QIcon::On : QIcon::Off);
                judge("icon", iconInk(icon.toImage(), background), background, 3);
            }
        }
        if (const auto* content = dynamic_cast<const PaintedContent*>(widget)) {
            for (const QRect& rect : content->paintedSymbolRects()) {
                const QRect area = inImage(widget, rect);
                if (area.width() < 2 || area.height() < 2)
                    continue;
                const QColor background = under(image, area, area);
                judge("symbol", symbolInk(image, area, background), background, 3);
            }
            for (const QRect& rect : content->paintedShapeRects()) {
                const QRect area = inImage(widget, rect);
                if (area.width() < 2 || area.height() < 2)
                    continue;
                const QColor background = under(image, area, area);
                const double shown = shapeEdgeContrast(image, area, background);
                if (shown < 3)
                    found << QStringLiteral("%1: shape outline contrast %2:1 (on %3)")
                                 .arg(describe(widget, window))
                                 .arg(shown, 0, 'f', 1)
                                 .arg(background.name());
            }
            const QList<QRect> paintedTexts = content->paintedTextRects();
            for (qsizetype i = 0; i < paintedTexts.size(); ++i) {
                for (qsizetype j = i + 1; j < paintedTexts.size(); ++j) {
                    const QRect shared = paintedTexts[i] & paintedTexts[j];
                    if (shared.width() >= 2 && shared.height() >= 2)
                        found << QStringLiteral("%1: painted texts %2 and %3 drawn over each other")
                                     .arg(describe(widget, window))
                                     .arg(i)
                                     .arg(j);
                }
            }
            for (const QRect& rect : paintedTexts) {
                const QRect area = inImage(widget, rect);
                if (area.width() < 2 || area.height() < 2)
                    continue;
                const QColor background = dominant(image, area);
                judge("painted text", strongest(image, area, background), background, 4.5);
            }
        }
        QString painted = shownText(widget);
        const QString text = painted.trimmed();
        // Measured as painted: spaces at the end take no visible room, a line break there takes a line.
        while (painted.endsWith(' '))
            painted.chop(1);
        const QString where = describe(widget, window) + " \"" + text.left(60) + "\"";

        if (auto* box = qobject_cast<QCheckBox*>(widget)) {
            QStyleOptionButton option;
            option.initFrom(box);
            const QRect mark =
                inImage(box, box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box));
            if (!mark.isEmpty()) {
                const QColor background = dominant(image, inImage(box, box->rect()));
                const double shown = contrast(strongest(image, mark, background), background);
                if (shown < 3)
                    found << QStringLiteral("%1: check box mark %2:1").arg(where).arg(shown, 0, 'f', 1);
            }
        }
        if (text.isEmpty())
            continue;
        const TextPlace place = placeOf(widget, painted);
        if (!place.fits)
            found << QStringLiteral("%1: clipped in %2x%3")
                         .arg(where)
                         .arg(place.area.width())
                         .arg(place.area.height());
        // Painted no further than the widget and every widget around it.
        QRect reach = place.area.translated(widget->mapTo(window, QPoint(0, 0)));
        for (QWidget* around = widget->parentWidget(); around && around != window;
             around = around->parentWidget())
            reach &= QRect(around->mapTo(window, QPoint(0, 0)), around->size());
        texts.append({widget, reach, where});
        // A text that a scrolling area shows only in part has no colour to judge in the part left over.
        if ((widget->visibleRegion().boundingRect() & place.area) != place.area)
            continue;
        const QRect area = inImage(widget, place.area);
        if (area.width() < 2 || area.height() < 2)
            continue;
        const QColor background = dominant(image, area);
        const QColor ink = strongest(image, area, background);
        const double shown = contrast(ink, background);
        const double needed = isLarge(widget->font()) ? 3.0 : 4.5;
        if (shown < needed)
            found << QStringLiteral("%1: contrast %2:1 (%3 on %4)")
                         .arg(where)
                         .arg(shown, 0, 'f', 1)
                         .arg(ink.name(), background.name());
    }
    // Two texts drawn over each other (widgets placed by hand, or a layout given less than it needs).
    for (qsizetype i = 0; i < texts.size(); ++i) {
        for (qsizetype j = i + 1; j < texts.size(); ++j) {
            const Placed& a = texts[i];
            const Placed& b = texts[j];
            const QRect shared = a.painted & b.painted;
            if (shared.width() < 2 || shared.height() < 2 || a.widget->isAncestorOf(b.widget) ||
                b.widget->isAncestorOf(a.widget))
                continue;
            found << QStringLiteral("%1: drawn over %2").arg(a.where, b.where);
        }
    }
    return found;
}

} // namespace Readability
