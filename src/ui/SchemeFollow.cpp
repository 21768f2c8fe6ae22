#include "ui/SchemeFollow.h"

#include "ui/FormText.h"

#include <QEvent>
#include <QLabel>

namespace {

// Re-applies a widget's fixed colours when the scheme changes; it goes with the widget.
class SchemeFollower final : public QObject {
public:
    SchemeFollower(QWidget* widget, std::function<void()> apply) : QObject(widget), apply_(std::move(apply)) {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Setting a palette inside apply sends PaletteChange to the widget itself: only the application's
        // change counts, so apply never calls itself.
        if (watched == parent() && event->type() == QEvent::ApplicationPaletteChange)
            apply_();
        return false;
    }

private:
    std::function<void()> apply_;
};

} // namespace

namespace Theme {

void follow(QWidget* widget, std::function<void()> apply) {
    apply();
    new SchemeFollower(widget, std::move(apply));
}

void followTextColor(QLabel* label, NamedColor color) {
    follow(label, [label, color] { FormText::setTextColor(label, Theme::color(color, label)); });
}

} // namespace Theme
