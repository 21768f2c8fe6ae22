#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

// Symbols drawn by the program, looked up by the symbol names the code uses ("mic.fill", "checklist").
// Each is a bundled monochrome SVG; callers choose the colour it is drawn in.
namespace Icons {

bool contains(const QString& symbolName);

// The symbol in colour at size device-independent pixels; a null pixmap for an unknown name.
QPixmap pixmap(const QString& symbolName, QSize size, const QColor& color, qreal devicePixelRatio = 1.0);

// The symbol in one colour, drawn at each size it is shown at; a null icon for an unknown name.
QIcon icon(const QString& symbolName, const QColor& color);

// The names asked of pixmap() or icon() that have no picture, each once, in the order first asked: each is
// an empty space on some screen.
QStringList unknownRequested();

// The program's own icon, in full colour.
QIcon applicationIcon();

} // namespace Icons
