/*
 * Supplies the text-only defaults of the clipboard interface, built on the text(), setText() and
 * clear() of a subclass.
 */
#include "platform/Pasteboard.h"

QStringList Pasteboard::textTypes() {
    return {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING", "TEXT", "STRING"};
}

std::optional<QString> Pasteboard::textOf(const Contents& contents) {
    // The preference list is the outer loop, so the preferred type wins whatever the order of the
    // contents: with STRING offered before UTF8_STRING, the UTF8_STRING data is returned.
    for (const QString& type : textTypes()) {
        for (const auto& [offered, data] : contents) {
            if (offered == type)
                return QString::fromUtf8(data);
        }
    }
    return std::nullopt;
}

bool Pasteboard::isMetaType(const QString& type) {
    static const QStringList meta = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE"};
    return meta.contains(type);
}

std::optional<Pasteboard::Contents> Pasteboard::contents() const {
    std::optional<Contents> whole;
    // This relies on read() calling done before it returns, as the default does; a subclass whose
    // text read finishes later must override contents() too.
    read(Read::text, [&whole](std::optional<Contents> text) { whole = std::move(text); });
    return whole;
}

void Pasteboard::setContents(const Contents& contents) {
    if (const std::optional<QString> current = textOf(contents))
        setText(*current);
    else
        clear();
}

void Pasteboard::read(Read what, std::function<void(std::optional<Contents>)> done) const {
    // contents() in turn asks only for text, so the two defaults do not call each other endlessly.
    if (what == Read::everything)
        return done(contents());
    const std::optional<QString> current = text();
    done(current ? std::optional(Contents{{textTypes().first(), current->toUtf8()}}) : std::nullopt);
}
