#pragma once

#include <QAbstractButton>

// A button drawn in one of the shared styles. The disabled look changes only the drawing: the button still
// acts when clicked, as the screens that use it expect.
class StyledButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { primary, secondary, danger, dangerOutline };
    enum class Size { standard, small };

    StyledButton(const QString& text, Kind kind, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    Size buttonSize() const { return size_; }
    bool isDisabledLook() const { return isDisabled_; }
    void setButtonSize(Size size);
    void setDisabledLook(bool disabled);

    // The drawing as it depends on the state, for the button and for whoever checks it.
    struct Look {
        QColor fill;
        QColor text;
        QColor border; // invalid: no border
        qreal opacity = 1.0;
    };
    Look look(bool pressed) const;

    static int textPixelSize(Size size);
    static QMargins padding(Size size);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    Size size_ = Size::standard;
    bool isDisabled_ = false;
};
