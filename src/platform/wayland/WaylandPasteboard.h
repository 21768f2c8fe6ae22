#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class WaylandConnection;
struct wl_proxy;

// The clipboard through the compositor's data-control protocol, which works without a focused window
// (Qt's clipboard is refused then, yet reports its own text). The primary selection is never read: its
// owner cannot be checked, so it is never taken for the focused window's selection.
class WaylandPasteboard final : public Pasteboard {
public:
    explicit WaylandPasteboard(WaylandConnection* connection);
    ~WaylandPasteboard() override;

    bool canHoldText() const override { return device_ != nullptr; }

    // Reads every type of the clipboard and keeps them: setting that same text again (putting the user's
    // clipboard back after a paste) puts back every type it came with.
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

private:
    struct Offer {
        wl_proxy* proxy = nullptr;
        QStringList types;
    };
    struct Source {
        wl_proxy* proxy = nullptr;
        Contents contents;
    };

    std::optional<QByteArray> receive(const QString& type) const;
    void dropOffer(wl_proxy* proxy);
    void dropSource();
    wl_proxy* makeSource(const QStringList& types);
    void refresh() const;

    static void dataOffer(void* data, wl_proxy* device, wl_proxy* offer);
    static void selection(void* data, wl_proxy* device, wl_proxy* offer);
    static void finished(void* data, wl_proxy* device);
    static void primarySelection(void* data, wl_proxy* device, wl_proxy* offer);
    static void offerType(void* data, wl_proxy* offer, const char* type);
    static void send(void* data, wl_proxy* source, const char* type, int fd);
    static void cancelled(void* data, wl_proxy* source);

    WaylandConnection* connection_;
    wl_proxy* device_ = nullptr;
    QList<Offer> offers_;           // offers announced, until the selection that uses them comes
    wl_proxy* selection_ = nullptr; // the clipboard's offer, nothing when it is empty
    Source source_;                 // what this program put on the clipboard, until replaced
    wl_proxy* primarySource_ = nullptr;
    QByteArray primaryText_;
    bool ownsSelection_ = false;
    mutable std::optional<Contents> lastRead_; // another client's clipboard as text() read it last
    bool fetched_ = false;
};
