#pragma once

#include "platform/Pasteboard.h"

#include <atomic>
#include <memory>

// The desktop clipboard through QClipboard: CLIPBOARD for copy and paste, PRIMARY for the selection.
class QtPasteboard final : public Pasteboard {
public:
    std::optional<QString> text() const override;
    void setText(const QString& text) override;
    void clear() override;
    bool textWasFetched() const override;
    std::optional<QString> primarySelectionText() const override;

private:
    std::shared_ptr<std::atomic<bool>> fetched_ = std::make_shared<std::atomic<bool>>(false);
};
