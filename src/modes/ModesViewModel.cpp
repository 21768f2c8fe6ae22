/*
 * Owns the list of modes, keeps it in step with the database and matches it against the front
 * application and website. The list lives in an immutable ModeMatcher behind a shared pointer:
 * setModes swaps in a new one under the mutex, and readers take their copy under the same mutex. A
 * context refresh runs on a worker and returns as a ContextManager signal, from which matchedMode_
 * is computed. Creating, updating and deleting a mode touch both database and snapshot, and a
 * failed write is reported by a toast.
 */
#include "modes/ModesViewModel.h"

#include "modes/ModeDatabase.h"

#include <QtConcurrent>

#include <algorithm>
#include <string_view>

// snapshot_ starts as an empty matcher, so it is never null. The signal is connected and the modes
// are loaded before the first refresh, so that its result is neither missed nor matched against an
// empty list. refreshTimer_ is only configured here; setScreenShown starts it.
ModesViewModel::ModesViewModel(ModeDatabase& database, ContextManager& context, QObject* parent)
    : ModeCatalog(parent), database_(database), context_(context),
      snapshot_(std::make_shared<const ModeMatcher>()) {
    toastTimer_.setSingleShot(true);
    toastTimer_.setInterval(toastDurationMs);
    connect(&toastTimer_, &QTimer::timeout, this, [this] {
        showToast_ = false;
        Q_EMIT toastChanged();
    });
    // With this as the receiver, a signal emitted on a worker is queued to this object's thread,
    // so currentContext_ and matchedMode_ need no lock.
    connect(&context_, &ContextManager::contextChanged, this, [this](const ModeContext& found) {
        currentContext_ = found;
        matchedMode_ = findMatchingMode(found.app, found.website);
        Q_EMIT contextChanged();
    });
    loadModes();
    removeDefaultModes();
    refreshContext();
    refreshTimer_.setInterval(refreshIntervalMs);
    connect(&refreshTimer_, &QTimer::timeout, this, &ModesViewModel::refreshContext);
}

// The running timer itself serves as the shown flag, which makes repeated calls harmless.
void ModesViewModel::setScreenShown(bool shown) {
    if (shown == refreshTimer_.isActive())
        return;
    if (!shown) {
        refreshTimer_.stop();
        return;
    }
    // The first timeout is a full interval away, so the context is read once right now.
    refreshContext();
    refreshTimer_.start();
}

QList<Mode> ModesViewModel::modes() const {
    const QMutexLocker lock(&mutex_);
    return snapshot_->modes();
}

// The inner block releases the mutex before this->modes() locks it again; QMutex is not recursive,
// and holding it would deadlock. The parameter has been moved from by then, hence the explicit
// this->. Page addresses are requested only while some mode lists a website.
void ModesViewModel::setModes(QList<Mode> modes) {
    {
        const QMutexLocker lock(&mutex_);
        snapshot_ = std::make_shared<const ModeMatcher>(std::move(modes));
    }
    context_.setPageAddressesWanted(
        std::ranges::any_of(this->modes(), [](const Mode& mode) { return !mode.websites.isEmpty(); }));
    Q_EMIT modesChanged(this->modes());
}

// Reads the context on the calling thread and leaves currentContext_ and matchedMode_ alone, which
// is what lets a worker call it.
std::optional<Mode> ModesViewModel::matchingModeForCurrentContext() {
    const ModeContext context = context_.updateContext();
    return findMatchingMode(context.app, context.website);
}

void ModesViewModel::setSelectedModeID(const std::optional<QUuid>& id) {
    if (selectedModeID_ == id)
        return;
    selectedModeID_ = id;
    Q_EMIT selectedModeIDChanged();
}

// Also empty when the selected id is no longer in the list, as between the two steps at the end of
// deleteMode.
std::optional<Mode> ModesViewModel::selectedMode() const {
    if (!selectedModeID_)
        return std::nullopt;
    for (const Mode& mode : modes()) {
        if (mode.id == *selectedModeID_)
            return mode;
    }
    return std::nullopt;
}

void ModesViewModel::setShowDeleteAlert(bool show) {
    if (showDeleteAlert_ == show)
        return;
    showDeleteAlert_ = show;
    Q_EMIT showDeleteAlertChanged(show);
}

void ModesViewModel::loadModes() {
    setModes(database_.loadAllModes());
    // An existing selection survives a reload; the first mode is chosen only when nothing is
    // selected.
    if (!selectedModeID_) {
        const QList<Mode> list = modes();
        if (!list.isEmpty())
            setSelectedModeID(list.first().id);
    }
}

void ModesViewModel::removeDefaultModes() {
    // Only the legacy built-in entry: a style named "Default" with nothing of its own. A style the user
    // named so and gave a prompt, applications, websites or a trigger is theirs and stays.
    for (const Mode& mode : modes()) {
        if (mode.name == QLatin1String("Default") && mode.prompt.trimmed().isEmpty() && mode.apps.isEmpty() &&
            mode.websites.isEmpty() && !mode.voiceTrigger)
            database_.deleteMode(mode.id);
    }
    // Read back rather than edited in memory, so an entry whose deletion failed stays in the list.
    setModes(database_.loadAllModes());
}

// The future is dropped because the result arrives by signal. The job captures the context manager
// and not this, so it never touches the view model, but the context manager must outlive it.
void ModesViewModel::refreshContext() {
    // The context manager publishes what it finds, here as after any other read.
    ContextManager* context = &context_;
    (void)QtConcurrent::run([context] { context->updateContext(); });
}

// The lock covers only the copy of the pointer. Matching runs without it, and the copy keeps this
// snapshot alive even if setModes replaces it meanwhile.
std::optional<Mode> ModesViewModel::findMatchingMode(const QString& app, const QString& website) const {
    std::shared_ptr<const ModeMatcher> matcher;
    {
        const QMutexLocker lock(&mutex_);
        matcher = snapshot_;
    }
    return matcher->match(app, website);
}

std::optional<Mode> ModesViewModel::findMatchingMode(const QList<Mode>& modes, const QString& app,
                                                     const QString& website) {
    return ModeMatcher(modes).match(app, website);
}

namespace {

// A plain scan: the texts are short, and Qt's search prepares a skip table on every call.
bool contains(QStringView text, QStringView part) {
    // Both views read the existing buffers without copying. The comparison is case-sensitive, so
    // callers pass lower-cased text.
    const std::u16string_view haystack(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    const std::u16string_view needle(reinterpret_cast<const char16_t*>(part.utf16()), size_t(part.size()));
    return haystack.find(needle) != std::u16string_view::npos;
}

constexpr QChar entrySeparator = u'\0';

} // namespace

// Entries are added in mode order, so a lower entry index never belongs to a later mode.
// firstOwner relies on this.
ModeMatcher::ModeMatcher(QList<Mode> modes) : modes_(std::move(modes)) {
    for (qsizetype m = 0; m < modes_.size(); ++m) {
        apps_.add(modes_.at(m).apps, m);
        websites_.add(modes_.at(m).websites, m);
    }
}

// Modes with the apps {Safari, Mail} and {Xcode} give joined "safari", "mail", "xcode", each
// followed by the separator, with starts 0, 7, 12 and owners 0, 0, 1.
void ModeMatcher::Entries::add(const QStringList& entries, qsizetype mode) {
    for (const QString& entry : entries) {
        if (entry.isEmpty())
            continue; // every text "contains" it
        starts.append(joined.size());
        owners.append(mode);
        joined.append(entry.toLower());
        joined.append(entrySeparator);
    }
}

// Finds the lowest entry that contains the text or is contained in it, in two passes: the first
// looks for entries holding the text, the second for an earlier entry held by it. starts.size()
// stands for no match.
std::optional<qsizetype> ModeMatcher::Entries::firstOwner(const QString& text) const {
    if (text.isEmpty())
        return std::nullopt;
    const QString probe = text.toLower();
    const auto entry = [this](qsizetype i) {
        // The - 1 drops the separator: with starts 0, 7, 12 entry 0 ends at 6, and the last entry
        // ends one before the end of joined.
        const qsizetype end = (i + 1 < starts.size() ? starts.at(i + 1) : joined.size()) - 1;
        return QStringView(joined).mid(starts.at(i), end - starts.at(i));
    };
    // An entry holding the text: one search over the joined list finds the first, unless the text
    // could run across a separator.
    qsizetype first = starts.size();
    if (probe.contains(entrySeparator)) {
        for (qsizetype i = 0; i < starts.size(); ++i) {
            if (entry(i).size() >= probe.size() && contains(entry(i), probe)) {
                first = i;
                break;
            }
        }
    } else if (const qsizetype at = joined.indexOf(probe); at >= 0) {
        // Maps the hit's position to its entry. With starts 0, 7, 12 a hit at 8 gives upper_bound
        // index 2, less one is entry 1. indexOf returns the leftmost hit, so no earlier entry
        // holds the text.
        first = std::upper_bound(starts.begin(), starts.end(), at) - starts.begin() - 1;
    }
    // An earlier, shorter entry that the text holds.
    for (qsizetype i = 0; i < first; ++i) {
        const QStringView candidate = entry(i);
        if (candidate.size() < probe.size() && contains(probe, candidate)) {
            first = i;
            break;
        }
    }
    if (first == starts.size())
        return std::nullopt;
    return owners.at(first);
}

// An application match in a later mode therefore beats a website match in an earlier one.
std::optional<Mode> ModeMatcher::match(const QString& app, const QString& website) const {
    // Either text containing the other, applications first.
    if (const auto mode = apps_.firstOwner(app))
        return modes_.at(*mode);
    if (const auto mode = websites_.firstOwner(website))
        return modes_.at(*mode);
    return std::nullopt;
}

int ModesViewModel::nextModeNumber() const {
    return nextModeNumber(modes());
}

// Returns the smallest free number from 1 up: "Mode 1" and "Mode 3" give 2. "Mode +2" occupies 2,
// while "Mode 2 " with a trailing blank and "mode 2" occupy nothing.
int ModesViewModel::nextModeNumber(const QList<Mode>& modes) {
    QSet<int> used;
    static const QLatin1String prefix("Mode ");
    for (const Mode& mode : modes) {
        if (!mode.name.startsWith(prefix))
            continue;
        QStringView rest = QStringView(mode.name).mid(prefix.size());
        if (rest.startsWith(u'+'))
            rest = rest.mid(1);
        bool ok = false;
        const int number = rest.toInt(&ok, 10);
        // toInt accepts surrounding blanks; a written number does not.
        if (ok && !rest.isEmpty() && !rest.front().isSpace() && !rest.back().isSpace())
            used.insert(number);
    }
    int n = 1;
    while (used.contains(n))
        ++n;
    return n;
}

void ModesViewModel::createMode() {
    const QList<Mode> list = modes();
    const Mode mode{.name = QStringLiteral("Mode %1").arg(nextModeNumber(list))};
    // Saved before anything changes in memory, so a failure leaves list and selection as they
    // were. The position passed is the end of the list: 3 for a list of three.
    if (!database_.saveMode(mode, int(list.size()))) {
        showToast(QString::fromLatin1(failedToCreate));
        return;
    }
    // The list goes first, so that whoever reacts to the new selection finds the mode in it.
    setModes(list + QList<Mode>{mode});
    setSelectedModeID(mode.id);
    refreshContext();
}

void ModesViewModel::deleteMode() {
    if (!selectedModeID_)
        return;
    QList<Mode> list = modes();
    const auto it = std::find_if(list.begin(), list.end(),
                                 [this](const Mode& mode) { return mode.id == *selectedModeID_; });
    if (it == list.end())
        return;
    if (!database_.deleteMode(it->id)) {
        showToast(QString::fromLatin1(failedToDelete));
        return;
    }
    list.erase(it);
    setModes(list);
    // The selection falls to the first remaining mode, or to none when the list is empty.
    setSelectedModeID(list.isEmpty() ? std::nullopt : std::optional<QUuid>(list.first().id));
}

void ModesViewModel::updateMode(const Mode& mode) {
    QList<Mode> list = modes();
    const auto index =
        std::find_if(list.begin(), list.end(), [&mode](const Mode& m) { return m.id == mode.id; }) -
        list.begin();
    // find_if returns end() for an unknown id, which makes the index equal to the size. A late
    // edit of a deleted mode thus ends here and does not store it again.
    if (index >= list.size())
        return;
    list[index] = mode;
    // Unlike in createMode, memory changes before the database: if saving fails, the edit stays in
    // the list and a toast tells the user.
    setModes(list);
    if (!database_.saveMode(mode, int(index))) {
        showToast(QString::fromLatin1(failedToSave));
        return;
    }
    refreshContext();
}

// With a duration of 1500 ms, a toast raised 1000 ms after another replaces its text and stays for
// the remaining 500 ms.
void ModesViewModel::showToast(const QString& message) {
    toastMessage_ = message;
    showToast_ = true;
    Q_EMIT toastChanged();
    // A second toast keeps the first one's time.
    if (!toastTimer_.isActive())
        toastTimer_.start();
}
