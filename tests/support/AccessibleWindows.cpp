/*
 * Finds and operates controls in another running program, picked by process id, through the AT-SPI
 * accessibility interface. The lookups go through withObject, which descends from the desktop to
 * the application, its windows and their objects, and hands the first match to a callback. The
 * public functions differ mainly in the predicate that selects the object and in what the callback
 * does with it. Objects passed to predicates and callbacks are borrowed and stay valid only during
 * the call, so results are copied out into Qt types. Error details are not requested from the
 * library: a failed call shows up as null, zero, false or an empty result.
 */
#include "support/AccessibleWindows.h"

#include <atspi/atspi.h>

#include <functional>

namespace AccessibleWindows {

namespace {

// The library hands over a string that the caller must free, so it is copied first. A null name
// becomes an empty string, which means an unnamed object matches an empty name.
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
        // Each child comes with a reference that is released below, and it can be null if the
        // program removes it between the count and this call.
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
        if (!child)
            continue;
        // The answer is kept in a variable so that the child's reference is released before
        // returning, on the stopping path too.
        const bool stop = walk(child, visit, depth + 1);
        g_object_unref(child);
        if (stop)
            return true;
    }
    return false;
}

// Toggle buttons, check boxes and radio buttons count as buttons as well, so the press functions
// also work on them.
bool isButton(AtspiAccessible* object) {
    const AtspiRole role = atspi_accessible_get_role(object, nullptr);
    return role == ATSPI_ROLE_PUSH_BUTTON || role == ATSPI_ROLE_TOGGLE_BUTTON ||
           role == ATSPI_ROLE_CHECK_BOX || role == ATSPI_ROLE_RADIO_BUTTON;
}

// The role alone does not prove that a field can be edited; editText asks for the editable
// interface separately.
bool isTextField(AtspiAccessible* object) {
    const AtspiRole role = atspi_accessible_get_role(object, nullptr);
    return role == ATSPI_ROLE_ENTRY || role == ATSPI_ROLE_TEXT || role == ATSPI_ROLE_PARAGRAPH ||
           role == ATSPI_ROLE_PASSWORD_TEXT;
}

// Calls found with the first top-level window of the program that holds a matching object, and the object.
bool withObject(qint64 pid, const QString& name, const std::function<bool(AtspiAccessible*)>& matches,
                const std::function<void(AtspiAccessible* window, AtspiAccessible* object)>& found) {
    // Calling this again after the first time is harmless, so no caller has to initialise the
    // library.
    atspi_init();
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return false;
    // The library caches what it has read. Without this, a caller that polls for a change could
    // keep seeing old names and children.
    atspi_accessible_clear_cache(desktop);
    bool done = false;
    const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint a = 0; a < apps && !done; ++a) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, a, nullptr);
        if (!app)
            continue;
        // Applications are told apart by process id, so a second program showing the same names is
        // not touched.
        if (atspi_accessible_get_process_id(app, nullptr) == guint(pid)) {
            const gint windows = atspi_accessible_get_child_count(app, nullptr);
            for (gint w = 0; w < windows && !done; ++w) {
                AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, nullptr);
                if (!window)
                    continue;
                // The walk starts with the window itself, so a window can be found by its own
                // title.
                walk(window, [&](AtspiAccessible* object) {
                    // The predicate runs before the name is compared. The collecting functions
                    // below rely on this: their predicates see each visited object, note what they
                    // need and return false.
                    if (!matches(object) || nameOf(object) != name)
                        return false;
                    // Runs while the walk still holds both references. A callback that wants to
                    // keep an object must take a reference of its own.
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
    // True means that a match was found, not that the callback managed to do anything with it.
    return done;
}

bool withButton(qint64 pid, const QString& buttonName,
                const std::function<void(AtspiAccessible* window, AtspiAccessible* button)>& found) {
    return withObject(pid, buttonName, isButton, found);
}

} // namespace

// Collects the labels of the whole window that holds the button, not just the neighbouring ones.
// No value means there is no such button, while an empty list means its window has no labels.
std::optional<QStringList> labelsBesideButton(qint64 pid, const QString& buttonName) {
    QStringList labels;
    const bool found = withButton(pid, buttonName, [&](AtspiAccessible* window, AtspiAccessible*) {
        walk(window, [&](AtspiAccessible* object) {
            if (atspi_accessible_get_role(object, nullptr) == ATSPI_ROLE_LABEL)
                labels << nameOf(object);
            // Returning false keeps the walk going, so labels after the first are collected too.
            return false;
        });
    });
    if (!found)
        return std::nullopt;
    return labels;
}

// Takes the first button of that name in any window, shown or not. Where several share a name, the
// variants with a container or a label are more exact.
bool pressButton(qint64 pid, const QString& buttonName) {
    bool pressed = false;
    withButton(pid, buttonName, [&](AtspiAccessible*, AtspiAccessible* button) {
        AtspiAction* action = atspi_accessible_get_action_iface(button);
        if (!action)
            return;
        // Runs the first action the button offers. True reports that the call succeeded, not that
        // the program has finished reacting.
        pressed = atspi_action_do_action(action, 0, nullptr);
        g_object_unref(action);
    });
    return pressed;
}

namespace {

// A label or an object without children cannot hold a button, so a heading with the same text as
// its section is passed over.
bool isContainer(AtspiAccessible* object) {
    return atspi_accessible_get_role(object, nullptr) != ATSPI_ROLE_LABEL &&
           atspi_accessible_get_child_count(object, nullptr) > 0;
}

// A card holds buttons for states it is not in; only the shown ones count.
bool isShowing(AtspiAccessible* object) {
    // The state set is a reference owned here. If none is returned, the object counts as not
    // showing.
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool showing = states && atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    if (states)
        g_object_unref(states);
    return showing;
}

bool isMenuItem(AtspiAccessible* object) {
    const AtspiRole role = atspi_accessible_get_role(object, nullptr);
    return role == ATSPI_ROLE_MENU_ITEM || role == ATSPI_ROLE_CHECK_MENU_ITEM ||
           role == ATSPI_ROLE_RADIO_MENU_ITEM;
}

bool press(AtspiAccessible* object) {
    AtspiAction* action = atspi_accessible_get_action_iface(object);
    if (!action)
        return false;
    const bool pressed = atspi_action_do_action(action, 0, nullptr);
    g_object_unref(action);
    return pressed;
}

// Calls found with the first button of that name inside the container of containerName.
bool withButtonWithin(
    qint64 pid, const QString& containerName, const QString& buttonName,
    const std::function<void(AtspiAccessible*)>& found,
    const std::function<bool(AtspiAccessible*)>& isTarget = [](AtspiAccessible* object) {
        // The default target is a button that is showing. A caller passing its own predicate
        // replaces both conditions, so pressMenuItemWithin accepts menu items whether or not they
        // are showing.
        return isButton(object) && isShowing(object);
    }) {
    // Several elements may carry the name (a page and its row in a list): the first that holds the button.
    const auto buttonInside = [&](AtspiAccessible* container) -> AtspiAccessible* {
        AtspiAccessible* button = nullptr;
        walk(container, [&](AtspiAccessible* object) {
            if (!isTarget(object) || nameOf(object) != buttonName)
                return false;
            button = object;
            // The walk releases its reference to the child on the way out, so the button needs one
            // of its own to outlive the search. Whoever calls buttonInside must release it.
            g_object_ref(button);
            return true;
        });
        return button;
    };
    return withObject(
        pid, containerName,
        [&](AtspiAccessible* object) {
            // withObject compares the name only after this predicate. Checking it here first
            // avoids searching the contents of each container in the program.
            if (!isContainer(object) || nameOf(object) != containerName)
                return false;
            // Searching for the button already in the predicate lets a container without it be
            // skipped, so that the next one of the same name gets its turn.
            AtspiAccessible* button = buttonInside(object);
            if (button)
                g_object_unref(button);
            return button != nullptr;
        },
        [&](AtspiAccessible*, AtspiAccessible* container) {
            // withObject passes on only the container, so the button is looked up a second time.
            // It may have disappeared since the first search, hence the repeated null check.
            if (AtspiAccessible* button = buttonInside(container)) {
                found(button);
                g_object_unref(button);
            }
        });
}

} // namespace

// False covers both a button that was not found and an action that failed.
bool pressButtonWithin(qint64 pid, const QString& containerName, const QString& buttonName) {
    bool pressed = false;
    withButtonWithin(pid, containerName, buttonName,
                     [&](AtspiAccessible* button) { pressed = press(button); });
    return pressed;
}

bool hasButtonWithin(qint64 pid, const QString& containerName, const QString& buttonName) {
    // The empty callback is enough, since the result of the search is itself the answer.
    return withButtonWithin(pid, containerName, buttonName, [](AtspiAccessible*) {});
}

bool pressMenuItemWithin(qint64 pid, const QString& containerName, const QString& itemName) {
    bool pressed = false;
    withButtonWithin(
        pid, containerName, itemName, [&](AtspiAccessible* item) { pressed = press(item); }, isMenuItem);
    return pressed;
}

bool pressButtonBesideLabel(qint64 pid, const QString& buttonName, const QString& labelText) {
    bool pressed = false;
    // Looks through the whole window for a label whose text is exactly equal; part of a text does
    // not match.
    const auto hasLabel = [&](AtspiAccessible* window) {
        return walk(window, [&](AtspiAccessible* object) {
            return atspi_accessible_get_role(object, nullptr) == ATSPI_ROLE_LABEL &&
                   nameOf(object) == labelText;
        });
    };
    // Only windows with the label count: the first window with the button may be another one.
    withObject(
        pid, buttonName,
        [&](AtspiAccessible* object) {
            // Tested first because the climb and the label search below are costly and make sense
            // only for the right button.
            if (!isButton(object) || nameOf(object) != buttonName)
                return false;
            // Climbs from the button to the object just below the application, which is its
            // top-level window. With button, panel, frame, application as the chain, the loop ends
            // with window at the frame. If the chain ends before an application is reached, the
            // topmost object found is used.
            AtspiAccessible* window = object;
            // The button is borrowed, but each step of the loop releases the object it leaves.
            // This extra reference makes the first step follow the same rule as the later ones.
            g_object_ref(window);
            for (AtspiAccessible* parent = atspi_accessible_get_parent(window, nullptr); parent;
                 parent = atspi_accessible_get_parent(window, nullptr)) {
                if (atspi_accessible_get_role(parent, nullptr) == ATSPI_ROLE_APPLICATION) {
                    g_object_unref(parent);
                    break;
                }
                g_object_unref(window);
                // The reference that came with the parent passes to window, so exactly one is held
                // at any time and the release after the label search is the last.
                window = parent;
            }
            const bool matches = hasLabel(window);
            g_object_unref(window);
            return matches;
        },
        [&](AtspiAccessible*, AtspiAccessible* button) {
            AtspiAction* action = atspi_accessible_get_action_iface(button);
            if (!action)
                return;
            pressed = atspi_action_do_action(action, 0, nullptr);
            g_object_unref(action);
        });
    return pressed;
}

namespace {

// Hands the editable interface of the first matching field to edit and returns its result. It is
// also false when no field has that name or the field offers no such interface, as a read-only one
// may not.
bool editText(qint64 pid, const QString& fieldName, const std::function<bool(AtspiEditableText*)>& edit) {
    bool done = false;
    withObject(pid, fieldName, isTextField, [&](AtspiAccessible*, AtspiAccessible* field) {
        AtspiEditableText* editable = atspi_accessible_get_editable_text_iface(field);
        if (!editable)
            return;
        done = edit(editable);
        g_object_unref(editable);
    });
    return done;
}

} // namespace

bool setText(qint64 pid, const QString& fieldName, const QString& text) {
    return editText(pid, fieldName, [&](AtspiEditableText* editable) {
        // Replaces the whole contents. The temporary UTF-8 bytes live until the end of this
        // statement, so the pointer stays valid for the call.
        return atspi_editable_text_set_text_contents(editable, text.toUtf8().constData(), nullptr);
    });
}

// Start and end are character offsets, not bytes. The program itself does the copying, so the text
// goes to the clipboard through its own code.
bool copyText(qint64 pid, const QString& fieldName, int start, int end) {
    return editText(pid, fieldName, [&](AtspiEditableText* editable) {
        return atspi_editable_text_copy_text(editable, start, end, nullptr);
    });
}

// Inserts the clipboard's text at a character offset; the program does the pasting itself.
bool pasteText(qint64 pid, const QString& fieldName, int position) {
    return editText(pid, fieldName, [&](AtspiEditableText* editable) {
        return atspi_editable_text_paste_text(editable, position, nullptr);
    });
}

namespace {

std::optional<QRect> screenRect(AtspiAccessible* object) {
    std::optional<QRect> rect;
    AtspiComponent* component = atspi_accessible_get_component_iface(object);
    if (!component)
        return rect;
    // Screen coordinates put rectangles of different objects on one scale, which placementOf needs
    // to relate an object to its window. The returned box belongs to the caller and is freed after
    // copying.
    if (AtspiRect* box = atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
        rect = QRect(box->x, box->y, box->width, box->height);
        g_free(box);
    }
    g_object_unref(component);
    return rect;
}

std::optional<QPoint> centerWhere(qint64 pid, const QString& name,
                                  const std::function<bool(AtspiAccessible*)>& matches) {
    std::optional<QPoint> center;
    withObject(pid, name, matches, [&](AtspiAccessible*, AtspiAccessible* object) {
        // An object without a rectangle or with an empty one gives no centre, even though it was
        // found. Halves are rounded down: x 100 with width 31 gives 115.
        const std::optional<QRect> box = screenRect(object);
        if (box && box->width() > 0 && box->height() > 0)
            center = QPoint(box->x() + box->width() / 2, box->y() + box->height() / 2);
    });
    return center;
}

} // namespace

std::optional<QPoint> textFieldCenter(qint64 pid, const QString& fieldName) {
    return centerWhere(pid, fieldName, isTextField);
}

// Accepts any role, so the first object of that name counts, be it a label or the window itself.
std::optional<QPoint> centerOf(qint64 pid, const QString& name) {
    return centerWhere(pid, name, [](AtspiAccessible*) { return true; });
}

std::optional<Placement> placementOf(qint64 pid, const QString& name) {
    std::optional<Placement> placement;
    withObject(
        pid, name,
        [](AtspiAccessible* object) {
            // Labels are left out because one with the same text as the control could come first
            // and give the wrong rectangle.
            return atspi_accessible_get_role(object, nullptr) != ATSPI_ROLE_LABEL;
        },
        [&](AtspiAccessible* window, AtspiAccessible* object) {
            const std::optional<QRect> box = screenRect(object);
            const std::optional<QRect> frame = screenRect(window);
            // Both rectangles are needed, so if either is missing there is no placement. As both
            // are on the screen's scale, an object at x 340 in a window at x 300 lies 40 from the
            // window's left edge.
            if (box && frame)
                placement = Placement{*box, *frame};
        });
    return placement;
}

bool showsNamed(qint64 pid, const QString& name) {
    // Showing is part of the match, so a hidden object is passed over and a later one of the same
    // name can still be found.
    return withObject(pid, name, isShowing, [](AtspiAccessible*, AtspiAccessible*) {});
}

QList<QRect> horizontalScrollBars(qint64 pid) {
    QList<QRect> found;
    withObject(
        pid, QString(),
        [&](AtspiAccessible* object) {
            if (atspi_accessible_get_role(object, nullptr) == ATSPI_ROLE_SCROLL_BAR && isShowing(object)) {
                const std::optional<QRect> box = screenRect(object);
                // The direction is judged by shape: a showing bar of 400 by 12 is taken, while 12
                // by 400 or a square is not.
                if (box && box->width() > box->height() && box->height() > 0)
                    found << *box;
            }
            // Nothing ever matches, so the empty name is never compared and the search goes on
            // through the program's other windows.
            return false;
        },
        [](AtspiAccessible*, AtspiAccessible*) {});
    return found;
}

// No value means that no object has the name; an empty string means that the object was found but
// has no description.
std::optional<QString> descriptionOf(qint64 pid, const QString& name) {
    std::optional<QString> description;
    withObject(
        pid, name, [](AtspiAccessible*) { return true; },
        [&](AtspiAccessible*, AtspiAccessible* object) {
            gchar* text = atspi_accessible_get_description(object, nullptr);
            description = QString::fromUtf8(text ? text : "");
            g_free(text);
        });
    return description;
}

std::optional<QString> textOf(qint64 pid, const QString& fieldName) {
    std::optional<QString> contents;
    // A read-only text area shows itself as a label that has the text interface.
    const auto hasText = [](AtspiAccessible* object) {
        return isTextField(object) || atspi_accessible_get_role(object, nullptr) == ATSPI_ROLE_LABEL;
    };
    withObject(pid, fieldName, hasText, [&](AtspiAccessible*, AtspiAccessible* field) {
        AtspiText* text = atspi_accessible_get_text_iface(field);
        if (!text)
            return;
        // The count is in characters, as are the offsets, so the range from 0 to count covers the
        // whole text even where a character takes several bytes.
        const gint count = atspi_text_get_character_count(text, nullptr);
        gchar* all = atspi_text_get_text(text, 0, count, nullptr);
        // A null result becomes an empty string, so no value is left for a missing field or one
        // without the text interface.
        contents = QString::fromUtf8(all ? all : "");
        g_free(all);
        g_object_unref(text);
    });
    return contents;
}

// Gathers label names from the program's windows in the order of the walk. Hidden labels are
// included and repeated texts stay repeated.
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

// Lists the visited objects as role and name, such as "label: Name", in the order of the walk,
// with a question mark where the role has no name. The strings are the ones the lookups compare
// with, so the list shows why a search by name fails.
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
