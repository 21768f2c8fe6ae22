#include "platform/linux/QtPasteboard.h"

#include <QClipboard>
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

// Plain text that notes when a reader asks for it (X11 hands data over only on request).
class FetchTrackingText final : public QMimeData {
public:
    FetchTrackingText(const QString& text, std::shared_ptr<std::atomic<bool>> fetched)
        : fetched_(std::move(fetched)) {
        setText(text);
    }

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override {
        fetched_->store(true);
        return QMimeData::retrieveData(mimeType, type);
    }

private:
    std::shared_ptr<std::atomic<bool>> fetched_;
};

} // namespace

std::optional<QString> QtPasteboard::text() const {
    return plainText(QClipboard::Clipboard);
}

void QtPasteboard::setText(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    // A fresh flag per text: a late read of the previous text must not count for this one.
    fetched_ = std::make_shared<std::atomic<bool>>(false);
    clipboard->setMimeData(new FetchTrackingText(text, fetched_), QClipboard::Clipboard);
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
