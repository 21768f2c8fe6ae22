#include "platform/Icons.h"

#include <QFile>
#include <QIconEngine>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QPixmapCache>
#include <QSvgRenderer>

static void registerIconResources() {
    // The resources live in a static library; nothing else may pull them into the program.
    Q_INIT_RESOURCE(resources);
}

namespace Icons {

namespace {

QString resourcePath(const QString& symbolName) {
    return QStringLiteral(":/icons/%1.svg").arg(symbolName);
}

QMutex unknownLock;
QStringList& unknownNames() {
    static QStringList names;
    return names;
}

// Whether the symbol has a picture; a name without one is kept for unknownRequested().
bool known(const QString& symbolName) {
    if (contains(symbolName))
        return true;
    const QMutexLocker locker(&unknownLock);
    if (!unknownNames().contains(symbolName))
        unknownNames().append(symbolName);
    return false;
}

void ensureResources() {
    static const bool registered = (registerIconResources(), true);
    Q_UNUSED(registered);
}

// A symbol drawn at whatever size and pixel ratio it is asked for: an icon scaled down from a larger
// picture blurs a thin stroke into the background.
class SymbolIconEngine final : public QIconEngine {
public:
    SymbolIconEngine(QString symbolName, QColor color)
        : symbolName_(std::move(symbolName)), color_(std::move(color)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect, scaledPixmap(rect.size() * ratio, mode, state, ratio));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }

    // size is in device pixels; the caller sets the pixmap's ratio.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal) override {
        // Disabled, in the grey of disabled text.
        const QColor color = mode == QIcon::Disabled ? QColor::fromRgbF(0.5f, 0.5f, 0.5f, 0.5f) : color_;
        return Icons::pixmap(symbolName_, size, color);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override { return size; }
    // What a consumer that picks from a list (the tray) is offered.
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
        return {{16, 16}, {22, 22}, {24, 24}, {32, 32}, {48, 48}, {64, 64}};
    }
    QString key() const override { return QStringLiteral("corvellan.symbol"); }
    QIconEngine* clone() const override { return new SymbolIconEngine(symbolName_, color_); }

private:
    QString symbolName_;
    QColor color_;
};

} // namespace

bool contains(const QString& symbolName) {
    ensureResources();
    return !symbolName.isEmpty() && QFile::exists(resourcePath(symbolName));
}

QPixmap pixmap(const QString& symbolName, QSize size, const QColor& color, qreal devicePixelRatio) {
    // Screens rebuild their rows with the same few symbols; drawing each from its SVG again is most of
    // what a row costs to make.
    const QString key = QStringLiteral("symbol:%1:%2x%3:%4:%5")
                            .arg(symbolName)
                            .arg(size.width())
                            .arg(size.height())
                            .arg(color.rgba64().toArgb32(), 0, 16)
                            .arg(devicePixelRatio);
    QPixmap cached;
    if (QPixmapCache::find(key, &cached))
        return cached;
    if (!known(symbolName) || size.isEmpty())
        return {};
    QSvgRenderer renderer(resourcePath(symbolName));
    if (!renderer.isValid())
        return {};
    QImage art(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    art.fill(Qt::transparent);
    {
        QPainter painter(&art);
        painter.setRenderHint(QPainter::Antialiasing);
        // Keep the symbol's proportions inside the requested box.
        const QSizeF box =
            QSizeF(renderer.defaultSize()).scaled(QSizeF(size * devicePixelRatio), Qt::KeepAspectRatio);
        const QRectF target((art.width() - box.width()) / 2, (art.height() - box.height()) / 2, box.width(),
                            box.height());
        renderer.render(&painter, target);
    }
    // The artwork is dark shapes with light details cut out of them (the check in a filled circle): a
    // pixel covers as much as it is dark, and the whole symbol takes the one colour.
    const auto coverageOf = [](QRgb pixel) {
        return qMax(qAlpha(pixel) - qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel))), 0);
    };
    int most = 0;
    for (int y = 0; y < art.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(art.constScanLine(y));
        for (int x = 0; x < art.width(); ++x)
            most = qMax(most, coverageOf(line[x]));
    }
    // A stroke thinner than a pixel at a small size covers no pixel whole and would never show the colour
    // asked for: it is strengthened until its core does, as small text is.
    const QRgb tint = color.rgba();
    for (int y = 0; y < art.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(art.scanLine(y));
        for (int x = 0; x < art.width(); ++x) {
            const int coverage = most > 0 ? coverageOf(line[x]) * 255 / most : 0;
            const int alpha = coverage * qAlpha(tint) / 255;
            line[x] = qPremultiply(qRgba(qRed(tint), qGreen(tint), qBlue(tint), alpha));
        }
    }
    QPixmap result = QPixmap::fromImage(std::move(art));
    result.setDevicePixelRatio(devicePixelRatio);
    QPixmapCache::insert(key, result);
    return result;
}

QIcon icon(const QString& symbolName, const QColor& color) {
    if (!known(symbolName))
        return {};
    return QIcon(new SymbolIconEngine(symbolName, color));
}

QStringList unknownRequested() {
    const QMutexLocker locker(&unknownLock);
    return unknownNames();
}

} // namespace Icons

QIcon Icons::applicationIcon() {
    ensureResources();
    return QIcon(QStringLiteral(":/corvellan.svg"));
}
