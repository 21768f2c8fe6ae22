/*
 * Prepares the requests of a tidy-up and puts the answers back together; it sends nothing itself
 * and keeps no state. A transcript is cut into chunks, each chunk is wrapped in a prompt, and the
 * replies are joined in the order given. The blank line "\n\n" is the paragraph mark on both
 * sides: chunks are split and rejoined at it, and so are the replies.
 */
#include "filetranscription/TidyUp.h"

namespace TidyUp {

namespace {

// A newline or tab does not separate words here: "a\nb c" counts as two.
qsizetype wordCount(const QString& paragraph) {
    return paragraph.split(QLatin1Char(' '), Qt::SkipEmptyParts).size();
}

// Every rule block ends in a newline, so prompt() can append the next rule directly.
const char* const plainRules =
    "Format the following transcription. You MUST keep ALL content — do not remove, "
    "summarise, or shorten ANY sentences.\n"
    "\n"
    "CRITICAL RULES:\n"
    "- PRESERVE every single sentence and every piece of information. Do NOT delete "
    "or skip any content.\n"
    "- The output must be the SAME LENGTH or longer than the input. If your output is "
    "shorter, you have removed content.\n"
    "- Fix punctuation, capitalise properly, and break into natural sentences.\n";
const char* const plainTail = "- Break into clear paragraphs at natural topic changes.\n"
                              "- Fix obvious transcription errors (e.g. wrong homophones) but do not change "
                              "meaning or remove words.\n";
const char* const speakerTail =
    "- Keep the speaker labels and the order of speech exactly as they are.\n"
    "- Keep the timestamps in [M:SS] format at the start of each speaker turn.\n"
    "- Make each speaker turn a clear paragraph.\n"
    "- Fix obvious transcription errors (e.g. wrong homophones) but do not change "
    "meaning or remove words.\n";

} // namespace

// With a limit of 1500, paragraphs of 900, 500 and 300 words give two chunks: 1400 words, then
// 300, since 1700 would be too many. Empty text gives one empty chunk, because the split returns a
// single empty paragraph.
QStringList chunkParagraphsByWords(const QString& text, int wordLimit) {
    QStringList chunks;
    QStringList current;
    qsizetype total = 0;
    for (const QString& paragraph : text.split(QStringLiteral("\n\n"))) {
        const qsizetype words = wordCount(paragraph);
        // Without the second test, an overlong first paragraph would put an empty chunk before
        // itself.
        if (total + words > wordLimit && !current.isEmpty()) {
            chunks << current.join(QStringLiteral("\n\n"));
            current.clear();
            total = 0;
        }
        current << paragraph;
        total += words;
    }
    // The loop closes a chunk only when a further paragraph overflows it, so the last one is still
    // open here.
    if (!current.isEmpty())
        chunks << current.join(QStringLiteral("\n\n"));
    return chunks;
}

QString speakerNameLines(const QMap<QString, QString>& speakerNames) {
    QString lines;
    for (auto it = speakerNames.cbegin(); it != speakerNames.cend(); ++it) {
        QString trimmed = it.value();
        // Blanks are removed from a copy for the test only; the prompt gets the name as it was
        // entered.
        trimmed.remove(QLatin1Char(' ')).remove(QLatin1Char('\t'));
        if (trimmed.isEmpty())
            continue;
        // Both values go into one arg() call, so a "%2" inside a label is not taken for a
        // placeholder.
        lines += QStringLiteral("- Replace \"%1\" with \"%2\"\n").arg(it.key(), it.value());
    }
    return lines;
}

QString prompt(const QString& chunk, int number, int count, bool speakerForm, const QString& nameLines) {
    QString text = QString::fromUtf8(plainRules) + QString::fromUtf8(speakerForm ? speakerTail : plainTail);
    // Neither title line ends in a newline; whatever is appended next has to bring its own.
    text += number == 1 ? QStringLiteral("- Add a brief title on the FIRST line only.")
                        : QStringLiteral("- Do NOT add a title — this is a continuation.");
    if (speakerForm) {
        text += QLatin1Char('\n');
        if (!nameLines.isEmpty())
            text += QStringLiteral("- Replace speaker names as follows:\n") + nameLines;
    }
    text += QStringLiteral("\n\nDo NOT add commentary. Return ONLY the formatted transcription.\n");
    // A transcript that fits one chunk is not called a part.
    if (count != 1)
        text += QStringLiteral("\nThis is part %1 of %2. Include ALL content from this part.")
                    .arg(number)
                    .arg(count);
    // The chunk is appended, not passed through arg(), so percent signs in the speech stay as they
    // are.
    text += QStringLiteral("\n\nRaw transcription:\n\n") + chunk;
    return text;
}

QList<ProviderType> fallbackProviders() {
    return {ProviderType::openAI, ProviderType::openRouter, ProviderType::custom, ProviderType::groq};
}

std::optional<ProviderType> chooseProvider(const QString& preferredRaw,
                                           const std::function<bool(ProviderType)>& isUsable) {
    const auto preferred =
        ProviderType::fromRawValue(preferredRaw.isEmpty() ? QStringLiteral("openai") : preferredRaw);
    if (preferred && isUsable(*preferred))
        return preferred;
    for (ProviderType provider : fallbackProviders()) {
        // The preferred provider has already been asked; skipping it saves a second blocking
        // check.
        if ((!preferred || provider != *preferred) && isUsable(provider))
            return provider;
    }
    return std::nullopt;
}

// Returns an empty string when every reply is blank, which sendChunk() takes as a sign to keep the
// old text.
QString joinReplies(const QStringList& replies) {
    QStringList kept;
    for (const QString& reply : replies) {
        const QString trimmed = reply.trimmed();
        if (!trimmed.isEmpty())
            kept << trimmed;
    }
    return kept.join(QStringLiteral("\n\n"));
}

} // namespace TidyUp
