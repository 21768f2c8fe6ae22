#include "ui/SchemeFollow.h"

#include "platform/Icons.h"
#include "ui/FormText.h"

#include <QAbstractButton>
#include <QEvent>
#include <QFrame>
#include <QLabel>

namespace {

// Re-applies a widget's fixed colours when the scheme it is drawn in changes; it goes with the widget. A
// switch reaches a widget as a change of the application's palette or, when the widget has a palette of
// its own, of its palette: both are watched, and only a new scheme applies again (which also keeps the
// palette set by apply from applying once more).
class SchemeFollower final : public QObject {
public:
    SchemeFollower(QWidget* widget, std::function<void()> apply)
        : QObject(widget), widget_(widget), apply_(std::move(apply)), applied_(Theme::schemeOf(widget)) {
        apply_();
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (watched == widget_ &&
            (type == QEvent::ApplicationPaletteChange || type == QEvent::PaletteChange)) {
            const ColorScheme scheme = Theme::schemeOf(widget_);
            if (scheme != applied_) {
                applied_ = scheme;
                apply_();
            }
        }
        return false;
    }

private:
    QWidget* widget_;
    std::function<void()> apply_;
    ColorScheme applied_;
};

} // namespace

namespace Theme {

void follow(QWidget* widget, std::function<void()> apply) {
    new SchemeFollower(widget, std::move(apply));
}

void followStyleSheet(QWidget* widget, std::function<QString()> sheet) {
    follow(widget, [widget, sheet = std::move(sheet)] { widget->setStyleSheet(sheet()); });
}

void followTextColor(QLabel* label, NamedColor color) {
    follow(label, [label, color] { FormText::setTextColor(label, Theme::color(color, label)); });
}

void followSymbol(QLabel* label, const QString& symbolName, QSize size, NamedColor color) {
    follow(label, [label, symbolName, size, color] {
        label->setPixmap(
            Icons::pixmap(symbolName, size, Theme::color(color, label), label->devicePixelRatioF()));
    });
}

void followIcon(QAbstractButton* button, const QString& symbolName, NamedColor color) {
    follow(button, [button, symbolName, color] {
        button->setIcon(Icons::icon(symbolName, Theme::color(color, button)));
    });
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    follow(line, [line] {
        QPalette palette = line->palette();
        palette.setColor(QPalette::WindowText, Theme::color(NamedColor::AppThemeBorder, line));
        line->setPalette(palette);
    });
    return line;
}

} // namespace Theme
