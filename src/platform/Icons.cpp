#include "platform/Icons.h"

#include <QFile>
#include <QImage>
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
    QImage art(size * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    art.setDevicePixelRatio(devicePixelRatio);
    art.fill(Qt::transparent);
    QPainter painter(&art);
    painter.setRenderHint(QPainter::Antialiasing);
    // Keep the symbol's proportions inside the requested box.
    const QSizeF box = QSizeF(renderer.defaultSize()).scaled(QSizeF(size), Qt::KeepAspectRatio);
    const QRectF target((size.width() - box.width()) / 2, (size.height() - box.height()) / 2, box.width(),
                        box.height());
    renderer.render(&painter, target);
    painter.end();
    // The artwork is black shapes with white details cut into them (the tick in a filled circle): the
    // symbol's coverage is what is black, so the details stay see-through once it is coloured.
    for (int y = 0; y < art.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(art.scanLine(y));
        for (int x = 0; x < art.width(); ++x)
            line[x] = qRgba(0, 0, 0, qMax(0, qAlpha(line[x]) - qRed(line[x])));
    }
    painter.begin(&art);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), QSizeF(size)), color);
    painter.end();
    const QPixmap result = QPixmap::fromImage(art);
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
