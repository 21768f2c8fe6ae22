#include "platform/Icons.h"

#include <QFile>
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
    const QRgb tint = color.rgba();
    for (int y = 0; y < art.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(art.scanLine(y));
        for (int x = 0; x < art.width(); ++x) {
            const QRgb pixel = line[x];
            const int coverage = qAlpha(pixel) - qMax(qRed(pixel), qMax(qGreen(pixel), qBlue(pixel)));
            const int alpha = qMax(coverage, 0) * qAlpha(tint) / 255;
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
    QIcon result;
    for (int side : {16, 22, 24, 32, 48, 64})
        result.addPixmap(pixmap(symbolName, QSize(side, side), color));
    return result;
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
