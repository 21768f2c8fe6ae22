#include "platform/Icons.h"

#include <QFile>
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
    if (!contains(symbolName) || size.isEmpty())
        return {};
    QSvgRenderer renderer(resourcePath(symbolName));
    if (!renderer.isValid())
        return {};
    QPixmap result(size * devicePixelRatio);
    result.setDevicePixelRatio(devicePixelRatio);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keep the symbol's proportions inside the requested box.
    const QSizeF box = QSizeF(renderer.defaultSize()).scaled(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target((size.width() - box.width()) / 2, (size.height() - box.height()) / 2, box.width(),
                        box.height());
    renderer.render(&painter, target);
    // The artwork is a shape: colour it by keeping only its coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
    painter.end();
    QPixmapCache::insert(key, result);
    return result;
}

QIcon icon(const QString& symbolName, const QColor& color) {
    if (!contains(symbolName))
        return {};
    QIcon result;
    for (int side : {16, 22, 24, 32, 48, 64})
        result.addPixmap(pixmap(symbolName, QSize(side, side), color));
    return result;
}

} // namespace Icons

QIcon Icons::applicationIcon() {
    ensureResources();
    return QIcon(QStringLiteral(":/corvellan.svg"));
}
