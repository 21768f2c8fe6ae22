#pragma once

#include "ui/PaintedContent.h"
#include "ui/Theme.h"

#include <QAbstractButton>
#include <QColor>
#include <QString>

#include <optional>

// A plain button that is only a symbol: one of the bundled symbols by name, or one of the few drawn here
// with lines. Its accessible name says what it does.
class SymbolButton : public QAbstractButton, public PaintedContent {
    Q_OBJECT
public:
    enum class Drawn { trash, cancel, refresh };

    // A bundled symbol of pointSize pixels in a named colour, dimmed while pressed.
    SymbolButton(const QString& symbol, int pointSize, NamedColor color, const QString& accessibleName,
                 QWidget* parent = nullptr);
    // A drawn symbol in a fixed 20-pixel square, in the colour given by setColor; the accessible name is
    // its tool tip too.
    SymbolButton(Drawn symbol, const QString& accessibleName, QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol);
    // Used instead of the named colour from now on.
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    QList<QRect> paintedSymbolRects() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintDrawn(QPainter& painter, Drawn drawn) const;
    QRect symbolRect() const;

    QString symbol_;
    std::optional<Drawn> drawn_;
    int pointSize_ = 16;
    NamedColor namedColor_ = NamedColor::AppTextSecondary;
    QColor color_; // invalid: the named colour
};
