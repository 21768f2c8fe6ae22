/*
 * Answers three questions over AT-SPI: what text the focused element holds, which application is
 * active, and what address a browser's page has. A query takes the process-wide lock, has
 * prepare() check the bus and drain pending events, then goes through the active windows with
 * forEachActiveWindow, whose callback ends the walk by returning true. Objects are reference
 * counted: code here releases what it receives from the library, while callbacks only borrow the
 * application and window they are given.
 */
#include "platform/linux/AtspiDesktop.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QMutex>

#include <functional>

#include <atspi/atspi.h>

namespace {

// Bounds a search, because visiting an element can cost several blocking round trips. The 4001st
// visit takes the budget below zero and gives up.
constexpr int maxVisitedElements = 4000;

// AT-SPI counts offsets in Unicode characters; QString counts UTF-16 units.
qint64 utf16Offset(const QString& text, qint64 characters) {
    // Walks the text one character at a time, counting a surrogate pair as two units. In "a😀b",
    // character offset 2 becomes unit offset 3. An offset past the end stops at the text's size.
    qint64 units = 0;
    for (qint64 seen = 0; seen < characters && units < text.size(); ++seen)
        units += (text.at(units).isHighSurrogate() && units + 1 < text.size()) ? 2 : 1;
    return units;
}

bool hasState(AtspiAccessible* object, AtspiStateType state) {
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    // An object that returns no state set counts as not having the state.
    const bool result = states && atspi_state_set_contains(states, state);
    if (states)
        g_object_unref(states);
    return result;
}

// Depth-first search for the focused element below a window; prunes hidden subtrees and containers that
// manage huge numbers of descendants.
AtspiAccessible* findFocused(AtspiAccessible* object, int& budget) {
    // The budget is shared by the whole recursion through the reference, so it limits the elements
    // visited in total, not the depth.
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
    // Tested before pruning, so a focused container that manages its descendants is itself the
    // answer. The added reference goes to the caller, who must release it.
    if (focused)
        return static_cast<AtspiAccessible*>(g_object_ref(object));
    if (prune)
        return nullptr;
    const gint count = atspi_accessible_get_child_count(object, nullptr);
    // A spent budget ends the loops on the levels above too, which would otherwise go on fetching
    // siblings just to reject them.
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

// Calls visit with each active window of the application with that process (of any application, when 0)
// until it answers true.
void forEachActiveWindow(qint64 processId,
                         const std::function<bool(AtspiAccessible*, AtspiAccessible*)>& visit) {
    AtspiAccessible* desktop = atspi_get_desktop(0);
    if (!desktop)
        return;
    // The library caches what it has read; clearing it keeps this walk from relying on windows and
    // states of an earlier query.
    atspi_accessible_clear_cache(desktop);
    bool done = false;
    const gint apps = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint a = 0; a < apps && !done; ++a) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, a, nullptr);
        if (!app)
            continue;
        // Another process gets a window count of 0, so its windows are not fetched and its
        // reference is still released below.
        const bool samePid = processId <= 0 || atspi_accessible_get_process_id(app, nullptr) == processId;
        const gint windows = samePid ? atspi_accessible_get_child_count(app, nullptr) : 0;
        for (gint w = 0; w < windows && !done; ++w) {
            AtspiAccessible* window = atspi_accessible_get_child_at_index(app, w, nullptr);
            if (!window)
                continue;
            // Both objects are released after visit returns, so a callback that keeps one must
            // take its own reference.
            if (hasState(window, ATSPI_STATE_ACTIVE))
                done = visit(app, window);
            g_object_unref(window);
        }
        g_object_unref(app);
    }
    g_object_unref(desktop);
}

AtspiAccessible* focusedElement(qint64 frontmostPid) {
    AtspiAccessible* result = nullptr;
    // One budget covers all the windows tried, so several active windows do not multiply the cost.
    // A found element comes with a reference the caller must release.
    int budget = maxVisitedElements;
    forEachActiveWindow(frontmostPid, [&](AtspiAccessible*, AtspiAccessible* window) {
        result = findFocused(window, budget);
        return result != nullptr;
    });
    return result;
}

// Takes over a string the library allocated: copies it, then frees it. Null gives an empty
// QString, and g_free accepts null.
QString takeText(gchar* text) {
    QString result = text ? QString::fromUtf8(text) : QString();
    g_free(text);
    return result;
}

std::optional<FocusedElementText> readElementText(AtspiAccessible* element) {
    AtspiText* text = atspi_accessible_get_text_iface(element);
    // An element without text gives an empty result rather than nullopt, which focusedElementText
    // keeps for no bus or no focused element.
    if (!text)
        return FocusedElementText{};
    FocusedElementText result;
    const gint length = atspi_text_get_character_count(text, nullptr);
    // A negative count leaves value unset, while an element with no characters still gets a value,
    // an empty one.
    if (length >= 0)
        result.value = takeText(atspi_text_get_text(text, 0, length, nullptr));
    // Only the first selection is read, even when the element has several.
    if (atspi_text_get_n_selections(text, nullptr) > 0) {
        if (AtspiRange* range = atspi_text_get_selection(text, 0, nullptr)) {
            // An empty range leaves both selection fields unset.
            if (range->end_offset > range->start_offset) {
                result.selectedText =
                    takeText(atspi_text_get_text(text, range->start_offset, range->end_offset, nullptr));
                // The range counts UTF-16 units within value, so it needs value for the
                // conversion. With "a😀b" and characters 1 to 2 selected, start is 1 and end is 3,
                // giving Range{1, 2}: a start and a length.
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

// The page's address as a web document tells it: Firefox names the attribute DocURL, Chromium URI.
QString documentAddress(AtspiAccessible* object) {
    if (atspi_accessible_get_role(object, nullptr) != ATSPI_ROLE_DOCUMENT_WEB)
        return {};
    AtspiDocument* document = atspi_accessible_get_document_iface(object);
    if (!document)
        return {};
    QString address;
    for (const char* attribute : {"DocURL", "URI"}) { // the call takes a non-const name it does not change
        address = takeText(
            atspi_document_get_document_attribute_value(document, const_cast<gchar*>(attribute), nullptr));
        if (!address.isEmpty())
            break;
    }
    g_object_unref(document);
    return address;
}

// What one searchPage walk has found so far, shared by its whole recursion. A non-empty document
// ends the walk, but a filled addressBar does not, since a document found later is preferred.
struct PageSearch {
    QString document;
    QString addressBar;
    int budget = maxVisitedElements;
};

// Depth-first through what is shown: the first web document's address, and the text of the first entry in
// a tool bar, which is the address bar.
void searchPage(AtspiAccessible* object, PageSearch& search, bool inToolBar) {
    if (--search.budget < 0 || !search.document.isEmpty())
        return;
    AtspiStateSet* states = atspi_accessible_get_state_set(object);
    if (!states)
        return;
    const bool prune = atspi_state_set_contains(states, ATSPI_STATE_DEFUNCT) ||
                       atspi_state_set_contains(states, ATSPI_STATE_MANAGES_DESCENDANTS) ||
                       !atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    g_object_unref(states);
    if (prune)
        return;
    // A web document that gives no address does not end the search; its children are still
    // visited.
    search.document = documentAddress(object);
    if (!search.document.isEmpty())
        return;
    const AtspiRole role = atspi_accessible_get_role(object, nullptr);
    // An entry whose text is empty or only spaces leaves addressBar empty, so a later entry can
    // still fill it.
    if (inToolBar && role == ATSPI_ROLE_ENTRY && search.addressBar.isEmpty()) {
        if (const std::optional<FocusedElementText> text = readElementText(object); text && text->value)
            search.addressBar = text->value->trimmed();
    }
    // Passed by value, so it holds for everything below the tool bar at any depth but not for the
    // tool bar's siblings.
    inToolBar = inToolBar || role == ATSPI_ROLE_TOOL_BAR;
    const gint count = atspi_accessible_get_child_count(object, nullptr);
    for (gint i = 0; i < count && search.budget >= 0 && search.document.isEmpty(); ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(object, i, nullptr);
        if (!child)
            continue;
        searchPage(child, search, inToolBar);
        g_object_unref(child);
    }
}

// The first shown web document with an address, asked of the window in one round trip (the browser walks
// its own tree); a walk from here would cost several round trips per element.
QString shownDocumentAddress(AtspiAccessible* window) {
    // A window without the collection interface gives an empty address, and pageAddress then falls
    // back to searchPage.
    AtspiCollection* collection = atspi_accessible_get_collection_iface(window);
    if (!collection)
        return {};
    AtspiStateSet* states = atspi_state_set_new(nullptr);
    atspi_state_set_add(states, ATSPI_STATE_SHOWING);
    GArray* roles = g_array_new(FALSE, FALSE, sizeof(AtspiRole));
    const AtspiRole document = ATSPI_ROLE_DOCUMENT_WEB;
    g_array_append_val(roles, document);
    // Matches objects that are showing and have the web document role; attributes and interfaces
    // are left out of the test.
    AtspiMatchRule* rule =
        atspi_match_rule_new(states, ATSPI_Collection_MATCH_ALL, nullptr, ATSPI_Collection_MATCH_NONE, roles,
                             ATSPI_Collection_MATCH_ANY, nullptr, ATSPI_Collection_MATCH_NONE, FALSE);
    // Canonical order follows the tree, so a page comes before the frames inside it. The 0 sets no
    // limit on the number of matches.
    GArray* matches = atspi_collection_get_matches(collection, rule, ATSPI_Collection_SORT_ORDER_CANONICAL, 0,
                                                   TRUE, nullptr);
    QString address;
    for (guint i = 0; matches && i < matches->len; ++i) {
        AtspiAccessible* match = g_array_index(matches, AtspiAccessible*, i);
        // The loop goes on after an address is found because the remaining matches must still be
        // released; freeing the array does not do that.
        if (address.isEmpty())
            address = documentAddress(match);
        g_object_unref(match);
    }
    if (matches)
        g_array_free(matches, TRUE);
    g_object_unref(rule);
    g_array_free(roles, TRUE);
    g_object_unref(states);
    g_object_unref(collection);
    return address;
}

// AT-SPI keeps to one thread at a time, with a private main context; false when there is no bus.
bool prepare() {
    // These statics have no protection of their own: the caller must hold lock().
    static GMainContext* context = nullptr;
    static bool ready = false;
    // Asking whether the name is registered does not start the service, as a call to it could. It
    // is asked on each query, so a bus that appears or goes away later is noticed.
    QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
    if (!bus || !bus->isServiceRegistered(QStringLiteral("org.a11y.Bus")))
        return false;
    if (!ready) {
        if (atspi_init() < 0)
            return false;
        context = g_main_context_new();
        atspi_set_main_context(context);
        // In milliseconds: the limit for one call, so a hung application cannot hold a query for
        // long, then the allowance for an application that is still starting.
        atspi_set_timeout(800, 2000);
        ready = true;
    }
    // Nobody else runs this context: drain the events AT-SPI received since the last query.
    while (g_main_context_iteration(context, FALSE)) {
    }
    return true;
}

// Held for the whole of a query, library calls included. The mutex is not recursive, so the public
// functions below must not call each other.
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
    std::optional<ActiveApplication> result;
    forEachActiveWindow(0, [&](AtspiAccessible* app, AtspiAccessible*) {
        result = ActiveApplication{takeText(atspi_accessible_get_name(app, nullptr)),
                                   atspi_accessible_get_process_id(app, nullptr)};
        // The first active window settles the answer and ends the walk.
        return true;
    });
    return result;
}

QString pageAddress(qint64 processId) {
    QMutexLocker locked(&lock());
    if (!prepare())
        return {};
    QString address;
    forEachActiveWindow(processId, [&](AtspiAccessible*, AtspiAccessible* window) {
        // The single query comes first because it is cheap; the element-by-element walk runs only
        // when it gives nothing, with a fresh budget for each window.
        address = shownDocumentAddress(window);
        if (address.isEmpty()) {
            PageSearch search;
            searchPage(window, search, false);
            // The address bar's text is the last resort, and is whatever the entry holds, trimmed
            // but not checked to be an address.
            address = search.document.isEmpty() ? search.addressBar : search.document;
        }
        return !address.isEmpty();
    });
    return address;
}

} // namespace AtspiDesktop
