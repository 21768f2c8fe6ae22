/*
 * Feeds altered copies of valid provider replies to the reply readers and checks that each copy is
 * either refused with a reason or read in full. For an accepted copy, the expected values are
 * taken a second time from the same bytes with Qt's JSON classes, and a lambda for each reply type
 * compares the two.
 */
#include "cloud/ProviderResponses.h"
#include "support/Mutations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// Each variant of a reply is read whole (every listed member as the reply gives it) or refused as
// undecodable with a reason, never half read.
template <typename Reply, typename Check>
void expectWholeOrRefused(const QByteArray& valid, Check matchesReply) {
    // ASSERT macros return from the function they stand in, so this helper must return void, and a
    // failure ends the loop for this reply type alone.
    for (const QByteArray& variant : Mutations::of(valid, 600, 20261219)) {
        const auto read = Reply::fromJson(variant);
        if (!read) {
            ASSERT_EQ(read.error().kind, ProviderError::Kind::decodingFailed) << variant.constData();
            ASSERT_FALSE(read.error().description().isEmpty());
            continue;
        }
        const QJsonDocument parsed = QJsonDocument::fromJson(variant);
        // A reader that accepted a damaged or non-object document would be caught here, before its
        // fields are compared.
        ASSERT_TRUE(parsed.isObject()) << variant.constData();
        ASSERT_TRUE(matchesReply(*read, parsed.object())) << variant.constData();
    }
}

// Works leniently: a missing or non-text content becomes an empty string but keeps its place in
// the list. A reader that skipped such a choice would therefore differ in length.
QStringList contentsOf(const QJsonObject& reply) {
    QStringList contents;
    for (const QJsonValue& choice : reply.value("choices").toArray())
        contents << choice.toObject().value("message").toObject().value("content").toString();
    return contents;
}

} // namespace

TEST(ProviderReplies, MutatedRepliesAreReadWholeOrRefusedAsUndecodable) {
    expectWholeOrRefused<TranscriptionResponse>(
        R"({"text":"Hello there","task":"transcribe","duration":1.5})",
        [](const TranscriptionResponse& r, const QJsonObject& o) {
            return r.text == o.value("text").toString();
        });

    // Two choices, so that a lost or reordered one shows.
    expectWholeOrRefused<ChatResponse>(
        R"({"id":"c1","choices":[{"index":0,"message":{"role":"assistant","content":"One"}},)"
        R"({"index":1,"message":{"role":"assistant","content":"Two"}}]})",
        [](const ChatResponse& r, const QJsonObject& o) { return r.contents == contentsOf(o); });

    expectWholeOrRefused<PerplexityResponse>(
        R"({"choices":[{"message":{"content":"Answer [1]"}}],"citations":["https://a.example","https://b.example"]})",
        [](const PerplexityResponse& r, const QJsonObject& o) {
            QStringList citations;
            for (const QJsonValue& c : o.value("citations").toArray())
                citations << c.toString();
            // Absent citations count as equal to an empty list.
            return r.chat.contents == contentsOf(o) && r.citations.value_or(QStringList{}) == citations;
        });

    expectWholeOrRefused<DeepgramResponse>(
        R"({"metadata":{"duration":2},"results":{"channels":[{"alternatives":[{"transcript":"Hi","confidence":0.9}]}]}})",
        [](const DeepgramResponse& r, const QJsonObject& o) {
            const QJsonArray channels = o.value("results").toObject().value("channels").toArray();
            // Compared first, so a dropped channel fails even when the transcript still matches.
            if (r.channels.size() != channels.size())
                return false;
            const QJsonArray first = channels.at(0).toObject().value("alternatives").toArray();
            // Without channels there is no transcript to compare. Qt returns an undefined value
            // for an index out of range, so the lookups of the first channel and alternative end
            // in an empty string.
            return channels.isEmpty() ||
                   r.transcript() == first.at(0).toObject().value("transcript").toString();
        });
}
