#pragma once

#include "platform/Pasteboard.h"

// An in-memory clipboard and PRIMARY selection; the test says when a reader fetched the text.
class FakePasteboard final : public Pasteboard {
public:
    std::optional<QString> text() const override { return holdsText ? clipboard : std::nullopt; }
    void setText(const QString& text) override {
        writes.append(text);
        if (!holdsText)
            return;
        clipboard = text;
        withoutText.reset();
        fetched = fetchesAtOnce;
    }
    void clear() override {
        clipboard.reset();
        withoutText.reset();
    }
    std::optional<Contents> contents() const override {
        ++contentReads;
        return clipboard ? Pasteboard::contents() : withoutText;
    }
    void setContents(const Contents& contents) override {
        clipboard = textOf(contents);
        withoutText = clipboard ? std::nullopt : std::optional(contents);
        fetched = fetchesAtOnce;
    }
    bool canHoldText() const override { return holdsText; }
    bool textWasFetched() const override { return fetched; }
    std::optional<QString> primarySelectionText() const override { return primary; }
    void setPrimarySelectionText(const std::optional<QString>& text) override {
        primary = text;
        fetched = fetchesAtOnce;
        primaryWrites.append(text.value_or("(none)"));
    }
    bool focusedWindowHoldsPrimarySelection() const override { return primaryIsFocusedWindows; }

    std::optional<QString> clipboard;
    std::optional<Contents> withoutText; // the types of a clipboard that holds no text
    mutable int contentReads = 0;
    std::optional<QString> primary;
    bool primaryIsFocusedWindows = true; // false: another window highlighted the primary text
    QStringList primaryWrites;
    bool fetched = false;
    bool fetchesAtOnce = true; // a reader fetches every text as soon as it is set
    bool holdsText = true;     // false: the session lets no background program set the clipboard
    QStringList writes;
};
