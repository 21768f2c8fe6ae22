/*
 * Lays a transparent child widget over a window and draws a rounded outline on it. install()
 * registers an application-wide filter that passes each shown top-level QDialog to add(), which
 * other windows can be given to directly. add() recognises an existing edge by its object name, so
 * a dialog shown again keeps its one edge. From then on the edge filters its window's events to
 * stay full size and on top.
 */
#include "ui/WindowBorder.h"

#include "ui/Theme.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>

namespace {

constexpr const char* edgeName = "corvellanWindowEdge";

// Lies over the whole window, takes no input and follows the window's size.
class WindowEdge final : public QWidget {
public:
    explicit WindowEdge(QWidget* window) : QWidget(window) {
        setObjectName(QString::fromLatin1(edgeName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        window->installEventFilter(this);
        fit();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        const QEvent::Type type = event->type();
        // A child added later is stacked above the edge, so the edge has to be raised again.
        if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::ChildAdded)
            fit();
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Theme::color(NamedColor::AppThemeBorder, this), 1));
        painter.setBrush(Qt::NoBrush);
        // The half-pixel inset centres the 1-wide pen on whole pixels: in a window 100 wide the
        // line runs at 0.5 and 99.5 and fills columns 0 and 99.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), WindowBorder::radius,
                                WindowBorder::radius);
    }

private:
    void fit() {
        setGeometry(parentWidget()->rect());
        raise();
    }
};

class DialogWatcher final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            // A QDialog embedded in another widget is not a window and gets no edge.
            if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
                WindowBorder::add(dialog);
        }
        return false;
    }
};

} // namespace

namespace WindowBorder {

void install() {
    static DialogWatcher* watcher = nullptr;
    if (watcher)
        return;
    watcher = new DialogWatcher(qApp);
    qApp->installEventFilter(watcher);
}

void add(QWidget* window) {
    // Direct children only, so that the edge of a dialog parented to this window is not taken for
    // the window's own.
    if (window->findChild<QWidget*>(QString::fromLatin1(edgeName), Qt::FindDirectChildrenOnly))
        return;
    (new WindowEdge(window))->show();
}

} // namespace WindowBorder
