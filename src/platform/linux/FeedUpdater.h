#pragma once

#include "platform/Updater.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QPointer>

// Reads a small JSON document, {"version": "1.2.0", "url": "https://…"}, from the configured feed. The feed
// must be https (plain http only on the loopback host, for tests); the link must be http or https.
class FeedUpdater final : public Updater {
public:
    // The setting that names another feed than the build's.
    static constexpr auto feedKey = "updateFeedURL";

    FeedUpdater(QUrl feed, QString currentVersion);
    ~FeedUpdater() override;

    bool isConfigured() const override;
    void check(std::function<void(const Result&)> done) override;

    // The feed document read against the running version.
    static Result evaluate(const QByteArray& document, const QString& currentVersion);

private:
    QUrl feed_;
    QString currentVersion_;
    QPointer<QNetworkAccessManager> network_; // owned by the application, which outlives requests
};
