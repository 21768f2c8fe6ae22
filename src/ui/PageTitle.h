#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;

// The title row every page starts with: the page's symbol in the accent colour and its title in bold,
// then the page's own controls at the trailing end. Every page places it `top` below its own top edge and
// it has one height, so the titles of all pages sit at one height.
class PageTitle : public QWidget {
    Q_OBJECT
public:
    static constexpr int top = 16;
    static constexpr int height = 34;
    static constexpr int fontSize = 22;

    PageTitle(const QString& symbol, const QString& title, QWidget* parent);
    // With a widget of the page's own as the title (a list selector, say), in the title's font.
    PageTitle(const QString& symbol, QWidget* title, QWidget* parent);

    // The title label, or null when the page gave a widget of its own.
    QLabel* titleLabel() const { return label_; }
    QWidget* titleWidget() const { return title_; }
    // After the flexible space, in the order added.
    void addTrailing(QWidget* widget);
    void addTrailingSpacing(int size);

private:
    void build(const QString& symbol);

    QWidget* title_;
    QLabel* label_ = nullptr;
    QHBoxLayout* row_ = nullptr;
};
