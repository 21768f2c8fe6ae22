/*
 * Describes a scroll area to assistive technology with a child list that is put together afresh on
 * every query. Count, lookup by index and reverse lookup share that list, so they agree with what
 * the area shows at that moment.
 */
#include "ui/ScrollAreaAccessibility.h"

#include <QAccessibleWidget>
#include <QScrollArea>
#include <QScrollBar>

namespace {

class ScrollAreaInterface final : public QAccessibleWidget {
public:
    explicit ScrollAreaInterface(QScrollArea* area) : QAccessibleWidget(area, QAccessible::Client) {}

    int childCount() const override { return int(children().size()); }

    QAccessibleInterface* child(int index) const override {
        const QWidgetList list = children();
        // If a client still asks for index 1 after the bars have hidden, the list holds just the
        // viewport and the answer is null.
        if (index < 0 || index >= list.size())
            return nullptr;
        return QAccessible::queryAccessibleInterface(list.at(index));
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        // The widget check is what makes the static_cast below valid.
        if (!child || !child->object() || !child->object()->isWidgetType())
            return -1;
        return int(children().indexOf(static_cast<QWidget*>(child->object())));
    }

private:
    QWidgetList children() const {
        QWidgetList list;
        auto* area = qobject_cast<QScrollArea*>(widget());
        if (!area)
            return list;
        if (QWidget* viewport = area->viewport())
            list << viewport;
        // A bar sits in a container of its own; the container is the child.
        for (QScrollBar* bar : {area->horizontalScrollBar(), area->verticalScrollBar()})
            if (bar && bar->isVisible() && bar->parentWidget())
                list << bar->parentWidget();
        if (QWidget* corner = area->cornerWidget(); corner && corner->isVisible())
            list << corner;
        return list;
    }
};

} // namespace

namespace ScrollAreaAccessibility {

QAccessibleInterface* interfaceFor(const QString& className, QObject* object) {
    // Qt asks the factories again for each base class name, so a subclass without an interface of
    // its own arrives here too. Null passes the request on to the next factory.
    if (className != QLatin1String("QScrollArea"))
        return nullptr;
    auto* area = qobject_cast<QScrollArea*>(object);
    return area ? new ScrollAreaInterface(area) : nullptr;
}

void install() {
    QAccessible::installFactory(&interfaceFor);
}

} // namespace ScrollAreaAccessibility
