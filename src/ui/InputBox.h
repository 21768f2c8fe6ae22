#pragma once

#include <QColor>
#include <QWidget>

#include <optional>

class QPainter;

// The rounded box behind the form inputs: "AppFormBackground" with a border, radius 8.
class InputBox : public QWidget {
    Q_OBJECT
public:
    InputBox(int borderWidth, std::optional<QColor> borderColor, QWidget* parent = nullptr);

    QColor borderColor() const; // the given colour, else "AppThemeBorder" of the scheme

    // The box in rect, as drawn for widget's scheme; also the frame of the standard fields and combos.
    static void paint(QPainter& painter, const QRectF& rect, int borderWidth, const QColor& border,
                      const QWidget* widget);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int borderWidth_;
    std::optional<QColor> borderColor_;
};
