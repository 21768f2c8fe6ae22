#pragma once

#include "platform/Pasteboard.h"

// An in-memory clipboard and PRIMARY selection; the test says when a reader fetched the text.
class FakePasteboard : public Pasteboard {
public:
    std::optional<QString> text() const override {
        ++textReads;
        return holdsText ? clipboard : std::nullopt;
    }
    void setText(const QString& text) override {
        writes.append(text);
        if (!holdsText)
            return;
        clipboard = text;
        others.reset();
        fetched = fetchesAtOnce;
    }
    void clear() override {
        clipboard.reset();
        others.reset();
    }
    std::optional<Contents> contents() const override {
        ++contentReads;
        Contents whole;
        if (clipboard && holdsText)
            whole.append({textTypes().first(), clipboard->toUtf8()});
        if (others)
            whole.append(*others);
        return whole.isEmpty() ? std::nullopt : std::optional(whole);
    }
    void setContents(const Contents& contents) override {
        clipboard = textOf(contents);
        if (clipboard)
            writes.append(*clipboard);
        Contents rest;
        for (const auto& part : contents) {
            if (!textTypes().contains(part.first))
                rest.append(part);
        }
        others = rest.isEmpty() ? std::nullopt : std::optional(rest);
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
    std::optional<Contents> others; // the types beside the text, or of a clipboard without text
    mutable int textReads = 0;
    mutable int contentReads = 0;
    std::optional<QString> primary;
    bool primaryIsFocusedWindows = true; // false: another window highlighted the primary text
    QStringList primaryWrites;
    bool fetched = false;
    bool fetchesAtOnce = true; // a reader fetches every text as soon as it is set
    bool holdsText = true;     // false: the session lets no background program set the clipboard
    QStringList writes;        // the texts put on the clipboard
};
