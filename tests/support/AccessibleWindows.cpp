#include "support/AccessibleWindows.h"

#include <atspi/atspi.h>

#include <functional>

namespace AccessibleWindows {

namespace {

QString nameOf(AtspiAccessible* object) {
    gchar* name = atspi_accessible_get_name(object, nullptr);
    const QString result = QString::fromUtf8(name ? name : "");
    g_free(name);
    return result;
}

// Visits object and its descendants until visit says stop; the tree of a dialog is small.
bool walk(AtspiAccessible* object, const std::function<bool(AtspiAccessible*)>& visit, int depth = 0) {
    if (depth > 30 || visit(object))
        return true;
    const gint count = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
        if (!child)
            continue;
        const bool stop = walk(child, visit, depth + 1);
        g_object_unref(child);
        if (stop)
            return true;
    }
    return false;
}

bool isButton(AtspiAccessible* object) {
    const AtspiRole role = atspi_accessible_get_role(object, nullptr);
    return role == ATSPI_ROLE_PUSH_BUTTON || role == ATSPI_ROLE_TOGGLE_BUTTON || role == ATSPI_ROLE_CHECK_BOX;
}

bool isTextField(AtspiAccessible* object) {
    const AtspiRole role = atspi_accessible_get_role(object, nullptr);
    return role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_PARAGRAPH ||
           role == ATSPI_ROLE_PASSWORD_TEXT;
}

// Calls found with the first top-level window of the program that holds a matching object, and the object.
bool withObject(qint64 pid, const QString& name, const std::function<bool(AtspiAccessible*)>& matches,
                const std::function<void(AtspiAccessible* window, AtspiAccessible* object)>& found) {
    atspi_init();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return false;
    atspi_accessible_clear_cache(desktop);
    bool done = false;
    const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint a = 0; a < apps && !done; ++a) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, a, nullptr);
        if (!app)
            continue;
        if (atspi_accessible_get_process_id(app, nullptr) == guint(pid)) {
            const gint windows = atspi_accessible_get_child_count(app, nullptr);
            for (gint w = 0; w < windows && !done; ++w) {
                AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, nullptr);
                if (!window)
                    continue;
                walk(window, [&](AtspiAccessible* object) {
                    if (!matches(object) || nameOf(object) != name)
                        return false;
                    found(window, object);
                    done = true;
                    return true;
                });
                g_object_unref(window);
            }
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return done;
}

bool withButton(qint64 pid, const QString& buttonName,
                const std::function<void(AtspiAccessible* window, AtspiAccessible* button)>& found) {
    return withObject(pid, buttonName, isButton, found);
}

} // namespace

std::optional<QStringList> labelsBesideButton(qint64 pid, const QString& buttonName) {
    QStringList labels;
    const bool found = withButton(pid, buttonName, [&](AtspiAccessible* window, AtspiAccessible*) {
        walk(window, [&](AtspiAccessible* object) {
            if (atspi_accessible_get_role(object, nullptr) == ATSPI_ROLE_LABEL)
                labels << nameOf(object);
            return false;
        });
    });
    if (!found)
        return std::nullopt;
    return labels;
}

bool pressButton(qint64 pid, const QString& buttonName) {
    bool pressed = false;
    withButton(pid, buttonName, [&](AtspiAccessible*, AtspiAccessible* button) {
        AtspiAction* action = atspi_accessible_get_action_iface(button);
        if (!action)
            return;
        pressed = atspi_action_do_action(action, 0, nullptr);
        g_object_unref(action);
    });
    return pressed;
}

bool setText(qint64 pid, const QString& fieldName, const QString& text) {
    bool set = false;
    withObject(pid, fieldName, isTextField, [&](AtspiAccessible*, AtspiAccessible* field) {
        AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(field);
        if (!editable)
            return;
        set = atspi_editable_text_set_text_contents(editable, text.toUtf8().constData(), nullptr);
        g_object_unref(editable);
    });
    return set;
}

std::optional<QPoint> textFieldCenter(qint64 pid, const QString& fieldName) {
    std::optional<QPoint> center;
    withObject(pid, fieldName, isTextField, [&](AtspiAccessible*, AtspiAccessible* field) {
        AtspiComponent* component = atspi_accessible_get_component_iface(field);
        if (!component)
            return;
        if (AtspiRect* box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
            if (box->width > 0 && box->height > 0)
                center = QPoint(box->x + box->width / 2, box->y + box->height / 2);
            g_free(box);
        }
        g_object_unref(component);
    });
    return center;
}

QStringList labels(qint64 pid) {
    QStringList found;
    // Matches no object, so every window is walked; the labels are collected on the way.
    withObject(
        pid, QString(),
        [&](AtspiAccessible* object) {
            if (atspi_accessible_get_role(object, nullptr) == ATSPI_ROLE_LABEL)
                found << nameOf(object);
            return false;
        },
        [](AtspiAccessible*, AtspiAccessible*) {});
    return found;
}

QStringList describe(qint64 pid) {
    QStringList found;
    withObject(
        pid, QString(),
        [&](AtspiAccessible* object) {
            gchar* role = atspi_accessible_get_role_name(object, nullptr);
            found << QString::fromUtf8(role ? role : "?") + ": " + nameOf(object);
            g_free(role);
            return false;
        },
        [](AtspiAccessible*, AtspiAccessible*) {});
    return found;
}

} // namespace AccessibleWindows
