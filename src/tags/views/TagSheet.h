#pragma once

#include "ui/Theme.h"

#include <QDialog>

class QBoxLayout;
class QLabel;
class QToolButton;

// The frame the tag sheets share: a window-modal dialog of a fixed size over the window that opens it, on
// the translucent card background, with a header of a bold title and a close button ("xmark", named
// "Close") that closes it without a result. It deletes itself when closed.
class TagSheet : public QDialog {
    Q_OBJECT
public:
    QLabel* titleLabel() const { return title_; }
    QToolButton* closeButton() const { return close_; }

protected:
    TagSheet(const QString& title, QSize size, QWidget* parent);

    // The header row: the title, a flexible space and the close button; callers may insert before close.
    QBoxLayout* header() const { return header_; }
    ColorScheme scheme() const { return Theme::schemeOf(parentWidget()); }

    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* title_;
    QToolButton* close_;
    QBoxLayout* header_;
};

namespace TagSheetParts {

// A borderless button showing only a symbol, named for assistive technology.
QToolButton* symbolButton(const QString& symbol, int size, const QColor& color, const QString& accessibleName,
                          QWidget* parent);
// The same in a named colour of the scheme it is drawn in, following scheme changes.
QToolButton* symbolButton(const QString& symbol, int size, NamedColor color, const QString& accessibleName,
                          QWidget* parent);

// The symbol, or "tag" when no symbol of that name is bundled, so a stored name never draws as nothing.
QPixmap symbol(const QString& name, int size, const QColor& color);

// A filled circle of the given diameter.
QPixmap circle(int diameter, const QColor& color);

// Text colour of a label.
void setTextColor(QWidget* widget, const QColor& color);

} // namespace TagSheetParts
