/*
 * Reads and writes the clipboard through a data-control device, whose events keep selection_ and
 * the list of offers up to date. A read first tries answeredHere, which knows the program's own
 * data and the cache; failing that, startRead opens a pipe for each wanted type and PendingRead
 * gathers the answers, either blocking (contents, text) or from the event loop (read). keep then
 * stores the result for as long as the same offer stays selected. Writes go to server_ and need
 * the device only as a sign that the clipboard works. Without a device, reads give nothing and
 * writes do nothing.
 */
#include "platform/wlroots/WaylandPasteboard.h"

#include "platform/wayland/WaylandConnection.h"
#include "platform/wlroots/DataControl.h"
#include "platform/wlroots/WaylandPasteboardServer.h"

#include <QClipboard>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSocketNotifier>
#include <QTimer>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// Qt names its own text "text/plain" alone; put back through Xwayland, that name gives its X11 clients
// no text, so the text goes under every name clients ask for.
std::optional<Pasteboard::Contents> withEveryTextType(std::optional<Pasteboard::Contents> contents) {
    const std::optional<QString> text = contents ? Pasteboard::textOf(*contents) : std::nullopt;
    if (!text)
        return contents;
    // Parts already present keep their own bytes; only missing names are added. A lone text/plain
    // part holding "a" comes back with one more part for each name in textTypes it lacked, all
    // holding "a".
    for (const QString& type : Pasteboard::textTypes()) {
        if (!std::ranges::any_of(*contents, [&](const auto& part) { return part.first == type; }))
            contents->append({type, text->toUtf8()});
    }
    return contents;
}

} // namespace

// The owner's answers for some types of one clipboard, each through a pipe of its own, read side by side
// under one deadline and one bound on their bytes together: a type left unanswered (a busy or hung owner)
// costs no more than the deadline, however many there are.
class WaylandPasteboard::PendingRead {
public:
    static constexpr int deadlineMs = 1000;
    // Counts the bytes of all types together, 64 << 20 being 67,108,864. With a 40 MiB type read
    // to its end, a second one of 30 MiB is dropped as it passes the bound, while the first stays
    // in the result.
    static constexpr qsizetype largestClipboard = 64 << 20;

    PendingRead(wl_proxy* offer, const QStringList& types, WaylandConnection* connection)
        : offer_(offer), deadline_(deadlineMs) {
        for (const QString& type : types) {
            int fds[2];
            if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0)
                continue;
            // libwayland duplicates the descriptor when it queues the request, so the write end is
            // closed here right after. If it stayed open, read would never report end of file and
            // the type would never count as complete.
            wl_proxy_marshal_flags(offer, DataControl::receiveRequest, nullptr, wl_proxy_get_version(offer),
                                   0, type.toUtf8().constData(), fds[1]);
            ::close(fds[1]);
            parts_.push_back(Part{type, fds[0], {}, false});
        }
        connection->flush();
    }

    ~PendingRead() {
        for (Part& part : parts_)
            close(part);
    }

    PendingRead(const PendingRead&) = delete;
    PendingRead& operator=(const PendingRead&) = delete;

    wl_proxy* offer() const { return offer_; }
    bool isWhole() const { return whole_; }
    void setWhole(bool whole) { whole_ = whole; }

    // Waits on the GUI thread, for callers that cannot wait otherwise.
    void waitHere() {
        while (!finished() && !deadline_.hasExpired()) {
            std::vector<pollfd> fds;
            std::vector<size_t> open;
            for (size_t i = 0; i < parts_.size(); ++i) {
                if (parts_[i].fd >= 0) {
                    fds.push_back({parts_[i].fd, POLLIN, 0});
                    open.push_back(i);
                }
            }
            // A result of zero or less is a timeout or an interrupted call; the loop condition
            // then decides whether to go on, with the remaining time worked out afresh.
            if (::poll(fds.data(), nfds_t(fds.size()), int(std::max<qint64>(deadline_.remainingTime(), 0))) <=
                0)
                continue;
            for (size_t j = 0; j < fds.size(); ++j) {
                // Any event counts, not only POLLIN: an owner that closes its end without writing
                // shows as POLLHUP, and take has to read the end of file.
                if (fds[j].revents)
                    take(parts_[open[j]]);
            }
        }
        stop();
    }

    // Reads as the owner answers while the event loop runs; done runs once, with every type answered.
    void waitInLoop(std::function<void()> done) {
        done_ = std::move(done);
        for (Part& part : parts_) {
            if (part.fd < 0)
                continue;
            part.notifier = std::make_unique<QSocketNotifier>(part.fd, QSocketNotifier::Read);
            // The callback keeps a reference to part, which holds because parts_ no longer grows
            // after the constructor.
            QObject::connect(part.notifier.get(), &QSocketNotifier::activated, part.notifier.get(),
                             [this, &part] {
                                 take(part);
                                 if (finished())
                                     end();
                             });
        }
        timer_ = new QTimer;
        timer_->setSingleShot(true);
        QObject::connect(timer_, &QTimer::timeout, timer_, [this] { end(); });
        // With nothing open from the start (no pipe could be made) the timer fires at once, so
        // done still comes from the event loop and not from inside this call.
        timer_->start(finished() ? 0 : int(std::max<qint64>(deadline_.remainingTime(), 0)));
    }

    Contents result() const {
        Contents contents;
        for (const Part& part : parts_) {
            if (part.complete)
                contents.append({part.type, part.data});
        }
        return contents;
    }

private:
    struct Part {
        QString type;
        int fd;
        QByteArray data;
        bool complete;
        std::unique_ptr<QSocketNotifier> notifier{};
    };

    bool finished() const {
        return std::ranges::none_of(parts_, [](const Part& part) { return part.fd >= 0; });
    }

    void take(Part& part) {
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(part.fd, buffer, sizeof buffer);
            if (n > 0) {
                bytes_ += n;
                if (bytes_ > largestClipboard) {
                    part.data.clear();
                    return close(part);
                }
                part.data.append(buffer, n);
            } else if (n == 0) {
                // Only end of file makes a part complete; half-read data after an error or the
                // deadline never reaches the result. An empty answer is still complete, with empty
                // data.
                part.complete = true;
                return close(part);
            } else if (errno == EAGAIN) {
                return;
            } else if (errno != EINTR) {
                return close(part);
            }
        }
    }

    // Notifiers and the timer go once control has left them: the last of them may be the one running.
    static void close(Part& part) {
        // The notifier is switched off before its descriptor closes, since the system may hand the
        // same number to another file. release leaves the deletion to the event loop.
        if (part.notifier) {
            part.notifier->setEnabled(false);
            part.notifier.release()->deleteLater();
        }
        if (part.fd >= 0)
            ::close(part.fd);
        part.fd = -1;
    }

    void stop() {
        if (timer_) {
            timer_->stop();
            std::exchange(timer_, nullptr)->deleteLater();
        }
        for (Part& part : parts_)
            close(part);
    }

    void end() {
        stop();
        // Moving done_ out first makes it run once, and keeps the closure alive in this frame
        // while it deletes the object.
        if (auto done = std::exchange(done_, nullptr))
            done(); // may delete this
    }

    wl_proxy* offer_;
    QDeadlineTimer deadline_;
    std::vector<Part> parts_;
    qsizetype bytes_ = 0;
    bool whole_ = false;
    QTimer* timer_ = nullptr;
    std::function<void()> done_;
};

WaylandPasteboard::WaylandPasteboard(WaylandConnection* connection) : connection_(connection) {
    if (!connection_ || !connection_->dataControlManager() || !connection_->seat())
        return;
    // The server comes before the device, so a device_ that is set means server_ is too; the
    // writing methods and answeredHere use server_ on the strength of that.
    server_ = Server::connect(connection_->dataControl(), connection_->dataControlVersion());
    if (!server_)
        return;
    auto* manager = static_cast<wl_proxy*>(connection_->dataControlManager());
    const DataControl::Interfaces interfaces = DataControl::interfacesOf(connection_->dataControl());
    device_ = wl_proxy_marshal_flags(manager, DataControl::getDataDevice, interfaces.device,
                                     wl_proxy_get_version(manager), 0, nullptr, connection_->seat());
    static const DataControl::DeviceListener listener = {
        &WaylandPasteboard::dataOffer, &WaylandPasteboard::selection, &WaylandPasteboard::finished,
        &WaylandPasteboard::primarySelection};
    DataControl::listen(device_, listener, this);
    // The device announces the present selection right away.
    connection_->roundtrip();
}

WaylandPasteboard::~WaylandPasteboard() {
    qDeleteAll(std::exchange(reading_, {}));
    server_.reset();
    for (const Offer& offer : std::as_const(offers_))
        DataControl::destroy(offer.proxy);
    if (device_) {
        DataControl::destroy(device_);
        connection_->flush();
    }
}

void WaylandPasteboard::dataOffer(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    static const DataControl::OfferListener listener = {&WaylandPasteboard::offerType};
    DataControl::listen(offer, listener, self);
    self->offers_.append(Offer{offer, {}});
}

void WaylandPasteboard::offerType(void* data, wl_proxy* offer, const char* type) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    for (Offer& known : self->offers_) {
        if (known.proxy == offer)
            known.types.append(QString::fromUtf8(type));
    }
}

void WaylandPasteboard::selection(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    // The offer of the current selection stays in offers_, where startRead finds its types. It
    // goes when another offer, or none, takes its place.
    if (self->selection_ && self->selection_ != offer)
        self->dropOffer(self->selection_);
    self->selection_ = offer;
    if (self->cache_ && self->cache_->offer != offer)
        self->cache_.reset();
    // Offers announced for nothing are of no more use.
    for (qsizetype i = self->offers_.size() - 1; i >= 0; --i) {
        if (self->offers_[i].proxy != offer)
            self->dropOffer(self->offers_[i].proxy);
    }
}

void WaylandPasteboard::primarySelection(void* data, wl_proxy*, wl_proxy* offer) {
    auto* self = static_cast<WaylandPasteboard*>(data);
    if (offer && offer != self->selection_)
        self->dropOffer(offer);
}

void WaylandPasteboard::finished(void* data, wl_proxy*) {
    // The seat went away: the device is of no more use.
    auto* self = static_cast<WaylandPasteboard*>(data);
    DataControl::destroy(self->device_);
    self->device_ = nullptr;
}

void WaylandPasteboard::dropOffer(wl_proxy* proxy) {
    for (qsizetype i = 0; i < offers_.size(); ++i) {
        if (offers_[i].proxy == proxy) {
            offers_.removeAt(i);
            break;
        }
    }
    DataControl::destroy(proxy);
}

void WaylandPasteboard::refresh() const {
    connection_->dispatchFor(0);
}

// The outer optional tells whether an answer is known, the inner one whether there is content.
// Empty outside means the owner must be asked; set outside and empty inside means the clipboard
// holds nothing of the kind wanted.
std::optional<std::optional<Pasteboard::Contents>> WaylandPasteboard::answeredHere(Read what) const {
    const auto only = [what](std::optional<Contents> contents) -> std::optional<Contents> {
        if (!contents || what == Read::everything)
            return contents;
        // A text read is cut down to one part: image/png plus text/plain holding "a" gives a
        // single part under the first name in textTypes.
        const std::optional<QString> text = textOf(*contents);
        return text ? std::optional(Contents{{textTypes().first(), text->toUtf8()}}) : std::nullopt;
    };
    constexpr auto nothing = std::optional<std::optional<Contents>>(std::in_place);
    if (!device_)
        return nothing;
    // Dispatching may run selection, which replaces selection_ and clears cache_, so both are
    // looked at only afterwards.
    refresh();
    // Reading the program's own data through the compositor would wait for the thread that serves it:
    // for Qt's clipboard (a copy in one of its fields) that is the GUI thread itself.
    if (auto own = server_->clipboard())
        return only(std::move(own));
    if (QGuiApplication::instance() && QGuiApplication::clipboard()->ownsClipboard())
        return only(withEveryTextType(windows_.contents()));
    if (!selection_)
        return nothing;
    // A whole cache answers both kinds of read. One left by a text read answers only text reads,
    // and only if it holds text; contents then asks the owner again.
    if (cache_ && cache_->offer == selection_ &&
        (cache_->whole || (what == Read::text && textOf(cache_->contents))))
        return only(cache_->contents);
    return std::nullopt;
}

std::unique_ptr<WaylandPasteboard::PendingRead> WaylandPasteboard::startRead(Read what) const {
    QStringList types;
    for (const Offer& offer : offers_) {
        if (offer.proxy != selection_)
            continue;
        for (const QString& type : offer.types) {
            if (!isMetaType(type))
                types.append(type);
        }
    }
    if (what == Read::text) {
        // One text type: every other is a request the owner may be slow to answer.
        const QStringList preferred = textTypes();
        const auto best =
            std::ranges::find_if(preferred, [&](const QString& type) { return types.contains(type); });
        types = best == preferred.end() ? QStringList() : QStringList{*best};
    }
    if (types.isEmpty())
        return nullptr;
    auto read = std::make_unique<PendingRead>(selection_, types, connection_);
    read->setWhole(what == Read::everything);
    return read;
}

void WaylandPasteboard::keep(const PendingRead& read) const {
    // A clipboard that changed meanwhile is not the one read.
    if (read.offer() != selection_)
        return;
    Contents contents = read.result();
    // A text read may end after a whole one begun later. Its part then replaces the cached one of
    // the same type, the other cached parts are carried over, and the cache stays whole.
    if (cache_ && cache_->offer == selection_ && !read.isWhole()) {
        for (const auto& known : std::as_const(cache_->contents)) {
            if (!std::ranges::any_of(contents, [&](const auto& part) { return part.first == known.first; }))
                contents.append(known);
        }
    }
    cache_ = Cache{selection_, std::move(contents), read.isWhole() || (cache_ && cache_->whole)};
}

void WaylandPasteboard::read(Read what, std::function<void(std::optional<Contents>)> done) const {
    // done may run before read returns: at once when the answer is known or there is nothing to
    // ask for, otherwise later from the event loop.
    if (auto answer = answeredHere(what))
        return done(std::move(*answer));
    std::unique_ptr<PendingRead> pending = startRead(what);
    if (!pending)
        return done(std::nullopt);
    PendingRead* raw = pending.release();
    reading_.append(raw);
    raw->waitInLoop([this, raw, what, done = std::move(done)] {
        // The read leaves reading_ before done runs, so the destructor cannot delete it a second
        // time if done destroys the pasteboard. finished deletes it after done returns, and
        // nothing after done touches this.
        reading_.removeOne(raw);
        keep(*raw);
        std::unique_ptr<PendingRead> finished(raw);
        std::optional<Contents> result = finished->result();
        if (result->isEmpty())
            result.reset();
        if (result && what == Read::text && !textOf(*result))
            result.reset();
        done(std::move(result));
    });
}

std::optional<WaylandPasteboard::Contents> WaylandPasteboard::contents() const {
    if (auto answer = answeredHere(Read::everything))
        return *answer;
    std::unique_ptr<PendingRead> pending = startRead(Read::everything);
    if (!pending)
        return std::nullopt;
    pending->waitHere();
    keep(*pending);
    Contents contents = pending->result();
    return contents.isEmpty() ? std::nullopt : std::optional(contents);
}

std::optional<QString> WaylandPasteboard::text() const {
    if (auto answer = answeredHere(Read::text))
        return *answer ? textOf(**answer) : std::nullopt;
    std::unique_ptr<PendingRead> pending = startRead(Read::text);
    if (!pending)
        return std::nullopt;
    pending->waitHere();
    keep(*pending);
    return textOf(pending->result());
}

void WaylandPasteboard::setText(const QString& text) {
    Contents contents;
    const QByteArray utf8 = text.toUtf8();
    for (const QString& type : textTypes())
        contents.append({type, utf8});
    setContents(contents);
}

void WaylandPasteboard::setContents(const Contents& contents) {
    if (!device_)
        return;
    // The second argument picks the target: false for the clipboard, true for the primary
    // selection.
    server_->set(contents, false);
}

void WaylandPasteboard::setPrimarySelectionText(const std::optional<QString>& text) {
    // The primary selection came with the protocol's second version.
    if (!device_ || !server_->holdsPrimarySelection())
        return;
    std::optional<Contents> contents;
    // Without text an empty optional is handed over, as clear does for the clipboard; an empty
    // string still becomes parts, with no bytes in them.
    if (text) {
        contents.emplace();
        for (const QString& type : textTypes())
            contents->append({type, text->toUtf8()});
    }
    server_->set(contents, true);
}

void WaylandPasteboard::clear() {
    if (!device_)
        return;
    server_->set(std::nullopt, false);
}

bool WaylandPasteboard::textWasFetched() const {
    // server_ is null when the constructor gave up early.
    return server_ && server_->fetched();
}
