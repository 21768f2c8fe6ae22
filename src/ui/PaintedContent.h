#pragma once

#include <QList>
#include <QRect>

// A widget that paints texts or symbols itself, rather than through child labels, says where they are (in its
// own coordinates), so they can be read against their background as a label's text is.
class PaintedContent {
public:
    virtual QList<QRect> paintedTextRects() const { return {}; }
    virtual QList<QRect> paintedSymbolRects() const { return {}; }
    // Shapes filled with a colour the user chose (a colour swatch): their fill may be any colour, so their
    // outline has to make the shape stand out.
    virtual QList<QRect> paintedShapeRects() const { return {}; }

protected:
    ~PaintedContent() = default;
};
