#pragma once

#include "platform/Pasteboard.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <thread>

// How long a clipboard read may take in all, and how many bytes all its types together may hold.
struct X11ClipboardLimits {
    std::chrono::milliseconds deadline{1000};
    qint64 maxBytes = qint64(64) << 20;
};

// Reads the CLIPBOARD selection of another X11 client on a connection and a thread of its own, so an owner
// that is slow to answer, or never answers some of its types, holds up nothing but that thread. Every type
// is asked at once (the text types first, for owners that answer in turn) and each answer lands in a
// property of its own; what is answered before the deadline and within the byte bound is kept.
class X11ClipboardReader {
public:
    using Limits = X11ClipboardLimits;

    X11ClipboardReader();
    // Waits for the reads still running, each at most until its deadline; their done is dropped.
    ~X11ClipboardReader();
    X11ClipboardReader(const X11ClipboardReader&) = delete;
    X11ClipboardReader& operator=(const X11ClipboardReader&) = delete;

    // done runs later, queued on the thread that made the reader, with nothing when the clipboard has no
    // owner, holds nothing of what was asked or answered nothing in time. A text read asks one text type
    // and gives it under the first of Pasteboard::textTypes().
    void read(Pasteboard::Read what, std::function<void(std::optional<Pasteboard::Contents>)> done,
              Limits limits = {});

    // The read itself, holding up the calling thread until it ends.
    static std::optional<Pasteboard::Contents> readNow(Pasteboard::Read what, Limits limits);

private:
    std::unique_ptr<QObject> context_; // where the answers are delivered; gone, they are dropped
    std::map<int, std::thread> threads_;
    int nextThread_ = 0;
};
