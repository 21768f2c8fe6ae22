/*
 * Answers accessibility requests about the children of a scroll area. Every request builds the
 * child list again from the widgets as they are at that moment, and nothing is kept in between. An
 * index taken from an earlier count can therefore be out of date, and child() checks it against
 * the new list.
 */
#include "ui/AccessibleScrollAreas.h"

#include <QAbstractScrollArea>
#include <QAccessibleWidget>
#include <QScrollBar>

namespace {

class ScrollAreaInterface : public QAccessibleWidget {
public:
    explicit ScrollAreaInterface(QAbstractScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

    int childCount() const override { return static_cast<int>(children().size()); }

    QAccessibleInterface* child(int index) const override {
        const QWidgetList list = children();
        // With both scroll bars on screen the count is 3. If one hides before the last child is
        // asked for, index 2 meets a list of 2 and gets null.
        if (index < 0 || index >= list.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        // An interface need not stand for a widget or even an object, so both are ruled out before
        // the cast. A widget that is not in the list gives -1 as well.
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return static_cast<int>(children().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    // The content first, then the scroll bars and the corner that are on screen, as the toolkit lists them.
    QWidgetList children() const {
        auto* area = static_cast<QAbstractScrollArea*>(widget());
        QWidgetList list;
        if (QWidget* viewport = area->viewport())
            list.append(viewport);
        // Qt wraps each scroll bar in a container widget, and that container is the area's direct
        // child. The bar decides whether it is listed, but the container is what goes in the list.
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()}) {
            if (bar && bar->isVisible() && bar->parentWidget())
                list.append(bar->parentWidget());
        }
        if (QWidget* corner = area->cornerWidget(); corner && corner->isVisible())
            list.append(corner);
        return list;
    }
};

// Plain scroll areas only: text editors keep the toolkit's interface, which also carries their text.
QAccessibleInterface* scrollAreaFactory(const QString& className, QObject* object) {
    // Qt asks with the object's own class name first, then with each base class in turn. A
    // subclass of QScrollArea thus matches once the search gets to that name, while a text editor
    // has been answered under its own name before.
    if (className != QLatin1String("QScrollArea") && className != QLatin1String("QAbstractScrollArea"))
        return nullptr;
    auto* area = qobject_cast<QAbstractScrollArea*>(object);
    return area ? new ScrollAreaInterface(area) : nullptr;
}

} // namespace

namespace AccessibleScrollAreas {

void install() {
    QAccessible::installFactory(scrollAreaFactory);
}

} // namespace AccessibleScrollAreas
