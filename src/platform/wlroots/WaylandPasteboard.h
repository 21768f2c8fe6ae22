#pragma once

#include "platform/Pasteboard.h"
#include "platform/linux/QtPasteboard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class WaylandConnection;
struct wl_proxy;

// The clipboard through the compositor's data-control protocol, which works without a focused window
// (Qt's clipboard is refused then, yet reports its own text). The primary selection is never read: its
// owner cannot be checked, so it is never taken for the focused window's selection.
//
// What the program puts there is served by a thread on a connection of its own: the program's windows
// may run through XWayland, and a paste into one of them blocks the GUI thread until the data arrives.
// Reading asks the owner for one text type, or for every type at once under one deadline; the program's
// own clipboard (served here, or Qt's, which XWayland hands on) is answered without the compositor.
class WaylandPasteboard final : public Pasteboard {
public:
    explicit WaylandPasteboard(WaylandConnection* connection);
    ~WaylandPasteboard() override;

    bool canHoldText() const override { return device_ != nullptr; }

    std::optional<QString> text() const override;
    void setText(const QString& text) override;
    void clear() override;
    bool textWasFetched() const override;
    std::optional<QString> primarySelectionText() const override { return std::nullopt; }
    // For pastes that read the primary selection (Shift+Insert); a read counts for textWasFetched.
    void setPrimarySelectionText(const std::optional<QString>& text) override;
    // A Wayland client's selection cannot be traced to its window.
    bool focusedWindowHoldsPrimarySelection() const override { return false; }

    std::optional<Contents> contents() const override;
    void setContents(const Contents& contents) override;
    void read(Read what, std::function<void(std::optional<Contents>)> done) const override;

private:
    class Server;
    class PendingRead;
    struct Offer {
        wl_proxy* proxy = nullptr;
        QStringList types;
    };
    // Another client's clipboard as read last, while it stays the clipboard.
    struct Cache {
        wl_proxy* offer = nullptr;
        Contents contents;
        bool whole = false;
    };

    // The answer without the compositor's help, when there is one: the program's own clipboard, or what
    // was read of the present one before.
    std::optional<std::optional<Contents>> answeredHere(Read what) const;
    // The reads of the present clipboard's types that what asks for; nothing when there is none to make.
    std::unique_ptr<PendingRead> startRead(Read what) const;
    void keep(const PendingRead& read) const;
    void dropOffer(wl_proxy* proxy);
    void refresh() const;

    static void dataOffer(void* data, wl_proxy* device, wl_proxy* offer);
    static void selection(void* data, wl_proxy* device, wl_proxy* offer);
    static void finished(void* data, wl_proxy* device);
    static void primarySelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void offerType(void* data, wl_proxy* offer, const char* type);

    WaylandConnection* connection_;
    wl_proxy* device_ = nullptr;
    QList<Offer> offers_;           // offers announced, until the selection that uses them comes
    wl_proxy* selection_ = nullptr; // the clipboard's offer, nothing when it is empty
    std::unique_ptr<Server> server_;
    QtPasteboard windows_; // the clipboard of the program's own windows
    mutable std::optional<Cache> cache_;
    mutable QList<PendingRead*> reading_;
};
