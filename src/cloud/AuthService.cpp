#include "cloud/AuthService.h"

#include "core/WhenReady.h"

#include "cloud/APIService.h"
#include "core/Notifications.h"
#include "core/WhenReady.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "providers/KeychainManager.h"

#include <QGuiApplication>
#include <QPromise>
#include <QWindow>

AuthService::AuthService(KeychainManager& keychain, UserDefaults& defaults, APIService& api, Clock& clock,
                         std::function<bool()> isLocalModeEnabled, QObject* parent)
    : QObject(parent), keychain_(keychain), defaults_(defaults), api_(api), clock_(clock),
      isLocalModeEnabled_(std::move(isLocalModeEnabled)) {}

AuthService::~AuthService() {
    // A lookup reads this object on the keyring's workers, so it has to end before the object does.
    QList<QFuture<std::optional<QString>>> pending;
    {
        QMutexLocker lock(&lookupsMutex_);
        pending = lookups_;
    }
    for (QFuture<std::optional<QString>>& lookup : pending)
        lookup.waitForFinished();
}

std::optional<QString> AuthService::lookUpToken(KeychainManager& keychain) {
    const bool synchronizable = keychain.isICloudSyncEnabled();
    for (bool bucket : {synchronizable, !synchronizable}) {
        if (std::optional<QString> token = keychain.readItem(QLatin1String(tokenAccount), bucket))
            return token;
    }
    for (const char* key : legacyTokenKeys) {
        const QVariant value = defaults_.value(QLatin1String(key));
        if (!value.isValid() || value.typeId() != QMetaType::QString)
            continue;
        const QString token = value.toString();
        // The older entries go only once the keyring holds the token, so a refused write loses nothing.
        if (!keychain.saveItem(token, QLatin1String(tokenAccount), synchronizable))
            return std::nullopt;
        for (const char* legacy : legacyTokenKeys)
            defaults_.remove(QLatin1String(legacy));
        return token;
    }
    return std::nullopt;
}

QFuture<std::optional<QString>> AuthService::getAuthToken() {
    QFuture<std::optional<QString>> lookup =
        keychain_.run([this](KeychainManager& keychain) { return lookUpToken(keychain); });
    {
        QMutexLocker lock(&lookupsMutex_);
        lookups_.removeIf([](const QFuture<std::optional<QString>>& done) { return done.isFinished(); });
        lookups_.append(lookup);
    }
    // The first lookup also tells the session whether someone is signed in.
    if (!sessionRead_) {
        sessionRead_ = true;
        whenReady(this, lookup, [this](const std::optional<QString>& token) {
            setLoggedIn(token.has_value());
            if (isLoggedIn_) {
                fetchUserProfile();
                startProfileRefresh();
            }
            Q_EMIT started();
        });
    }
    return lookup;
}

void AuthService::start() {
    if (!sessionRead_)
        getAuthToken();
}

void AuthService::logout() {
    ++session_;
    keychain_.run([](KeychainManager& keychain) {
        keychain.deleteItem(QLatin1String(tokenAccount), true);
        keychain.deleteItem(QLatin1String(tokenAccount), false);
    });
    for (const char* key : legacyTokenKeys)
        defaults_.remove(QLatin1String(key));
    QMetaObject::invokeMethod(
        this,
        [this] {
            setLoggedIn(false);
            setUserProfile(std::nullopt);
        },
        Qt::QueuedConnection);
}

void AuthService::fetchUserProfile() {
    // One fetch at a time: the start-up fetch and the first refresh would otherwise both sign out.
    if (fetching_)
        return;
    fetching_ = true;
    whenReady(this, getAuthToken(), [this](const std::optional<QString>& token) {
        if (!token) {
            fetching_ = false;
            setError(QLatin1String(noTokenError));
            return;
        }
        if (isLocalModeEnabled_()) {
            fetching_ = false;
            return;
        }
        setLoading(true);
        whenReady(this, api_.getUserProfile(), [this](const APIService::ProfileResult& profile) {
            fetching_ = false;
            setLoading(false);
            if (profile) {
                setUserProfile(*profile);
                return;
            }
            setError(QLatin1String(fetchFailedPrefix) + profile.error().description());
            logout();
        });
    });
}

void AuthService::startProfileRefresh() {
    QMetaObject::invokeMethod(this, &AuthService::refreshIfNeeded, Qt::QueuedConnection);
    // One hourly timer however often this is started; it runs while a user is signed in.
    if (!refreshTimer_)
        refreshTimer_ = clock_.makeTimer([this] { refreshIfNeeded(); }, true);
    if (!refreshTimer_->isActive())
        refreshTimer_->start(refreshIntervalMs);
}

void AuthService::refreshIfNeeded() {
    if (!isLoggedIn_)
        return;
    const quint64 session = session_;
    whenReady(this, getAuthToken(), [this, session](const std::optional<QString>& token) {
        // A sign-out while the token was looked up ends this refresh.
        if (session != session_)
            return;
        if (token && !isLocalModeEnabled_())
            fetchUserProfile();
    });
}

QFuture<void> AuthService::refreshProfile() {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> future = promise->future();
    // Before the session is read nobody is known to be signed in: the keyring is left alone.
    if (!sessionRead_) {
        promise->finish();
        return future;
    }
    whenReady(this, getAuthToken(), [this, promise](const std::optional<QString>& token) {
        if (!token || isLocalModeEnabled_()) {
            promise->finish();
            return;
        }
        // A failure here is swallowed: the screen keeps what it shows and nobody is signed out.
        whenReady(this, api_.getUserProfile(),
                  [promise](const APIService::ProfileResult&) { promise->finish(); });
    });
    return future;
}

QWindow* AuthService::presentationAnchor() {
    const QList<QWindow*> windows = QGuiApplication::topLevelWindows();
    if (!windows.isEmpty())
        return windows.first();
    if (!anchor_)
        anchor_ = std::make_unique<QWindow>();
    return anchor_.get();
}

void AuthService::setLoggedIn(bool value) {
    isLoggedIn_ = value;
    if (!value && refreshTimer_)
        refreshTimer_->stop();
    Q_EMIT isLoggedInChanged(value);
}

void AuthService::setLoading(bool value) {
    isLoading_ = value;
    Q_EMIT isLoadingChanged(value);
}

void AuthService::setError(const QString& text) {
    error_ = text;
    Q_EMIT errorChanged();
}

void AuthService::setUserProfile(const std::optional<UserProfile>& profile) {
    userProfile_ = profile;
    Q_EMIT userProfileChanged();
}
