#include "platform/Icons.h"

#include <QFile>
#include <QPainter>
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
