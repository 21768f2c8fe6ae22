#pragma once

#include "ui/Theme.h"

#include <QColor>
#include <QWidget>

class QLabel;
class QVBoxLayout;

// The small pieces the provider pages are built from.
namespace ProviderWidgets {

// A wrapping label in a font and colour, named for assistive technologies by its text.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent);
// A symbol in a colour that is the same in both schemes (a status green or red).
QLabel* symbol(const QString& name, int size, const QColor& color, QWidget* parent);
// The same in a named colour, redrawn when the scheme changes.
QLabel* label(const QString& text, const QFont& font, NamedColor color, QWidget* parent);
QLabel* symbol(const QString& name, int size, NamedColor color, QWidget* parent);
// The provider's symbol centred on a rounded tile of the accent colour at opacity 0.1.
QWidget* iconTile(const QString& symbolName, int tileSize, int symbolSize, QWidget* parent);
void setTextColor(QLabel* label, const QColor& color);
// Fills page with a vertical scroll area over the card background; returns the scrolled widget.
QWidget* scrollBody(QWidget* page);

QColor accent(const QWidget* widget);
QColor titleText(const QWidget* widget);
QColor mutedText(const QWidget* widget);

} // namespace ProviderWidgets

// A rounded area with a fill and an optional 1-point outline: cards, banners and status boxes.
class ProviderCard : public QWidget {
    Q_OBJECT
public:
    ProviderCard(qreal radius, QWidget* parent = nullptr);

    QVBoxLayout* content() const { return content_; }
    void setColors(const QColor& fill, const QColor& border);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal radius_;
    QColor fill_;
    QColor border_;
    QVBoxLayout* content_;
};
