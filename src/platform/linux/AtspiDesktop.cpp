#include "platform/linux/AtspiDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>

#include <atspi/atspi.h>

namespace {

constexpr int maxVisitedElements = 4000;

// AT-SPI counts offsets in Unicode characters; QString counts UTF-16 units.
qint64 utf16Offset(const QString& text, qint64 characters) {
    qint64 units = 0;
    for (qint64 seen = 0; seen < characters && units < text.size(); ++seen)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return units;
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    const bool result = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return result;
}

// Depth-first search for the focused element below a window; prunes hidden subtrees and containers that
// manage huge numbers of descendants.
AtspiAccessible* findFocused(AtspiAccessible* object, int& budget) {
    if (--budget < 0)
        return nullptr;
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    if (!states)
        return nullptr;
    const bool focused = atspi_state_set_contains(states, ATSPI_STATE_FOCUSED);
    const bool prune = atspi_state_set_contains(states, ATSPI_STATE_DEFUNCT) ||
                       atspi_state_set_contains(states, ATSPI_STATE_MANAGES_DESCENDANTS) ||
                       !atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    g_object_unref(states);
    if (focused)
        return static_cast<AtspiAccessible*>(g_object_ref(object));
    if (prune)
        return nullptr;
    const gint count = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < count && budget >= 0; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
        if (!child)
            continue;
        AtspiAccessible* found = findFocused(child, budget);
        g_object_unref(child);
        if (found)
            return found;
    }
    return nullptr;
}

AtspiAccessible* focusedElement(qint64 frontmostPid) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return nullptr;
    atspi_accessible_clear_cache(desktop);
    AtspiAccessible* result = nullptr;
    int budget = maxVisitedElements;
    const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint a = 0; a < apps && !result; ++a) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, a, nullptr);
        if (!app)
            continue;
        const bool samePid =
            frontmostPid <= 0 || atspi_accessible_get_process_id(app, nullptr) == frontmostPid;
        const gint windows = samePid ? atspi_accessible_get_child_count(app, nullptr) : 0;
        for (gint w = 0; w < windows && !result; ++w) {
            AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, nullptr);
            if (!window)
                continue;
            if (hasState(window, ATSPI_STATE_ACTIVE))
                result = findFocused(window, budget);
            g_object_unref(window);
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return result;
}

QString takeText(gchar* text) {
    QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

std::optional<FocusedElementText> readElementText(AtspiAccessible* element) {
    AtspiText* text = atspi_accessible_get_text_iface(element);
    if (!text)
        return FocusedElementText{};
    FocusedElementText result;
    const gint length = atspi_text_get_character_count(text, nullptr);
    if (length >= 0)
        result.value = takeText(atspi_text_get_text(text, 0, length, nullptr));
    if (atspi_text_get_n_selections(text, nullptr) > 0) {
        if (AtspiRange* range = atspi_text_get_selection(text, 0, nullptr)) {
            if (range->end_offset > range->start_offset) {
                result.selectedText =
                    takeText(atspi_text_get_text(text, range->start_offset, range->end_offset, nullptr));
                if (result.value) {
                    const qint64 start = utf16Offset(*result.value, range->start_offset);
                    const qint64 end = utf16Offset(*result.value, range->end_offset);
                    result.selectedRange = FocusedElementText::Range{start, end - start};
                }
            }
            g_free(range);
        }
    }
    g_object_unref(text);
    return result;
}

// AT-SPI keeps to one thread at a time, with a private main context; false when there is no bus.
bool prepare() {
    static GMainContext* context = nullptr;
    static bool ready = false;
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus || !bus->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
        return false;
    if (!ready) {
        if (atspi_init() < 0)
            return false;
        context = g_main_context_new();
        atspi_set_main_context(context);
        atspi_set_timeout(800, 2000);
        ready = true;
    }
    // Nobody else runs this context: drain the events AT-SPI received since the last query.
    while (g_main_context_iteration(context, FALSE)) {
    }
    return true;
}

QMutex& lock() {
    static QMutex mutex;
    return mutex;
}

} // namespace

namespace AtspiDesktop {

std::optional<FocusedElementText> focusedElementText(qint64 frontmostPid) {
    QMutexLocker locked(&lock());
    if (!prepare())
        return std::nullopt;
    AtspiAccessible* element = focusedElement(frontmostPid);
    if (!element)
        return std::nullopt;
    auto result = readElementText(element);
    g_object_unref(element);
    return result;
}

std::optional<ActiveApplication> activeApplication() {
    QMutexLocker locked(&lock());
    if (!prepare())
        return std::nullopt;
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return std::nullopt;
    atspi_accessible_clear_cache(desktop);
    std::optional<ActiveApplication> result;
    const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint a = 0; a < apps && !result; ++a) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, a, nullptr);
        if (!app)
            continue;
        const gint windows = atspi_accessible_get_child_count(app, nullptr);
        for (gint w = 0; w < windows && !result; ++w) {
            AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, nullptr);
            if (!window)
                continue;
            if (hasState(window, ATSPI_STATE_ACTIVE))
                result = ActiveApplication{takeText(atspi_accessible_get_name(app, nullptr)),
                                           atspi_accessible_get_process_id(app, nullptr)};
            g_object_unref(window);
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
    return result;
}

} // namespace AtspiDesktop
