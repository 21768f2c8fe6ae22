#pragma once

#include <QWidget>

class QLabel;

// A titled section: the title as a heading with optional header content beside it, then the content.
class AppSection : public QWidget {
    Q_OBJECT
public:
    AppSection(const QString& title, QWidget* content, QWidget* headerContent = nullptr,
               QWidget* parent = nullptr);

    QLabel* titleLabel() const { return title_; }

private:
    QLabel* title_;
};
