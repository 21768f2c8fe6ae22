#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

// The rounded box behind the form inputs: "AppFormBackground" with a border, radius 8.
class InputBox : public QWidget {
    Q_OBJECT
public:
    InputBox(int borderWidth, std::optional<QColor> borderColor, QWidget* parent = nullptr);

    QColor borderColor() const; // the given colour, else "AppThemeBorder" of the scheme

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int borderWidth_;
    std::optional<QColor> borderColor_;
};
