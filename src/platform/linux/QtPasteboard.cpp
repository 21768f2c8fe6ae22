#include "platform/linux/QtPasteboard.h"

#include "platform/linux/X11ClipboardReader.h"
#include "platform/linux/X11Windows.h"

#include <QGuiApplication>
#include <QMimeData>

namespace {

std::optional<QString> plainText(QClipboard::Mode mode) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || (mode == QClipboard::Selection && !clipboard->supportsSelection()))
        return std::nullopt;
    const QMimeData* data = clipboard->mimeData(mode);
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

// Data that notes when a reader asks for it (X11 hands data over only on request).
class FetchTrackingData final : public QMimeData {
public:
    explicit FetchTrackingData(std::shared_ptr<std::atomic<bool>> fetched) : fetched_(std::move(fetched)) {}

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        fetched_->store(true);
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::shared_ptr<std::atomic<bool>> fetched_;
};

} // namespace

QtPasteboard::QtPasteboard(bool holdsText) : holdsText_(holdsText) {}

QtPasteboard::~QtPasteboard() = default;

std::optional<QString> QtPasteboard::text() const {
    return plainText(QClipboard::Clipboard);
}

void QtPasteboard::setText(const QString& text) {
    put(text, QClipboard::Clipboard);
}

void QtPasteboard::put(const QString& text, QClipboard::Mode mode) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // A fresh flag per text: a late read of the previous text must not count for this one. The primary
    // selection set to the clipboard's text shares its flag, since a paste reads one or the other.
    if (mode == QClipboard::Clipboard || lastClipboardText_ != text)
        freshFlag();
    lastClipboardText_ = mode == QClipboard::Clipboard ? std::optional(text) : std::nullopt;
    auto* data = new FetchTrackingData(fetched_);
    data->setText(text);
    clipboard->setMimeData(data, mode);
}

void QtPasteboard::freshFlag() {
    fetched_ = std::make_shared<std::atomic<bool>>(false);
}

std::optional<Pasteboard::Contents> QtPasteboard::contents() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const QMimeData* data = clipboard ? clipboard->mimeData(QClipboard::Clipboard) : nullptr;
    if (!data)
        return std::nullopt;
    Contents contents;
    for (const QString& type : data->formats()) {
        // Qt's own names for an image it converts stand for types the owner offers itself.
        if (isMetaType(type) || type.startsWith(QLatin1String("application/x-qt-")))
            continue;
        if (const QByteArray bytes = data->data(type); !bytes.isEmpty())
            contents.append({type, bytes});
    }
    if (contents.isEmpty())
        return std::nullopt;
    return contents;
}

void QtPasteboard::read(Read what, std::function<void(std::optional<Contents>)> done) const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Qt's own reads block the GUI thread for each type another owner leaves unanswered; the program's own
    // clipboard, though, must not be asked of the X server, which would wait for this very thread.
    if (!clipboard || clipboard->ownsClipboard() || QGuiApplication::platformName() != QLatin1String("xcb"))
        return Pasteboard::read(what, std::move(done));
    if (!reader_)
        reader_ = std::make_unique<X11ClipboardReader>();
    reader_->read(what, std::move(done));
}

void QtPasteboard::setContents(const Contents& contents) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    freshFlag();
    lastClipboardText_.reset();
    auto* data = new FetchTrackingData(fetched_);
    for (const auto& [type, bytes] : contents)
        data->setData(type, bytes);
    clipboard->setMimeData(data, QClipboard::Clipboard);
}

bool QtPasteboard::textWasFetched() const {
    return fetched_->load();
}

void QtPasteboard::clear() {
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->clear(QClipboard::Clipboard);
}

std::optional<QString> QtPasteboard::primarySelectionText() const {
    return plainText(QClipboard::Selection);
}

void QtPasteboard::setPrimarySelectionText(const std::optional<QString>& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard || !clipboard->supportsSelection())
        return;
    if (text)
        put(*text, QClipboard::Selection);
    else
        clipboard->clear(QClipboard::Selection);
}

bool QtPasteboard::focusedWindowHoldsPrimarySelection() const {
    return X11Windows::focusedApplicationOwnsSelection("PRIMARY");
}
