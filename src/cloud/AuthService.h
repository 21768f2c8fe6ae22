#pragma once

#include "cloud/UserProfile.h"

#include <QFuture>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class APIService;
class Clock;
class ClockTimer;
class KeychainManager;
class QWindow;
class UserDefaults;

// The session with the maker's account server: whether an account token is stored, the profile, a
// loading flag and the last error. The token lives in the keyring (tokens of older versions are moved
// there from the user defaults); the profile is fetched when the session is read and hourly, and a failed
// fetch signs the user out. The session is read by the first token lookup, not at start: no screen shows
// the account yet, and reading the keyring loads the Secret Service client and its threads into a program
// that may idle for days. Belongs to the main thread; keyring work runs on the vault's own thread.
class AuthService : public QObject {
    Q_OBJECT
public:
    static constexpr auto tokenAccount = "authToken";
    // Where older versions kept the token, in lookup order.
    static constexpr const char* legacyTokenKeys[] = {"authToken", "token"};
    static constexpr auto noTokenError = "No authentication token found";
    static constexpr auto fetchFailedPrefix = "Failed to fetch profile: ";
    static constexpr int refreshIntervalMs = 3600 * 1000;
    // The local-transcription coordinator keeps its mode switch in this setting and always writes it along.
    static constexpr auto localTranscriptionEnabledKey = "LocalTranscriptionEnabled";

    // isLocalModeEnabled: whether on-device transcription mode is on; profile fetches are skipped then.
    AuthService(KeychainManager& keychain, UserDefaults& defaults, APIService& api, Clock& clock,
                std::function<bool()> isLocalModeEnabled, QObject* parent = nullptr);
    ~AuthService() override;

    bool isLoggedIn() const { return isLoggedIn_; }
    const std::optional<UserProfile>& userProfile() const { return userProfile_; }
    bool isLoading() const { return isLoading_; }
    const std::optional<QString>& error() const { return error_; }

    // The stored token, moving an older user-defaults token into the keyring on the way (the defaults
    // entries are cleared only once the keyring holds it). Finishes off the GUI thread. The first lookup
    // reads the session.
    QFuture<std::optional<QString>> getAuthToken();
    // Reads the session unless a lookup already did.
    void start();
    // Deletes the token everywhere it may be kept, resets the session and posts "UserDidLogout".
    void logout();
    // Starts a profile fetch and returns at once.
    void fetchUserProfile();
    // Refreshes now and then hourly.
    void startProfileRefresh();
    void refreshIfNeeded();
    // Fetches the profile for a screen once the session is read; its failure changes nothing.
    QFuture<void> refreshProfile();

    // The window a sign-in page would be shown over: the first window, else an empty one of our own.
    QWindow* presentationAnchor();

Q_SIGNALS:
    // The session's first lookup ended.
    void started();
    void isLoggedInChanged(bool isLoggedIn);
    void userProfileChanged();
    void isLoadingChanged(bool isLoading);
    void errorChanged();

private:
    std::optional<QString> lookUpToken(KeychainManager& keychain);
    void setLoggedIn(bool value);
    void setLoading(bool value);
    void setError(const QString& text);
    void setUserProfile(const std::optional<UserProfile>& profile);

    KeychainManager& keychain_;
    UserDefaults& defaults_;
    APIService& api_;
    Clock& clock_;
    std::function<bool()> isLocalModeEnabled_;

    bool isLoggedIn_ = false;
    std::optional<UserProfile> userProfile_;
    bool isLoading_ = false;
    std::optional<QString> error_;
    bool fetching_ = false;
    bool sessionRead_ = false; // a lookup has been started that sets isLoggedIn_
    quint64 session_ = 0;      // counts sign-outs
    std::unique_ptr<ClockTimer> refreshTimer_;
    std::unique_ptr<QWindow> anchor_;
    QMutex lookupsMutex_;
    QList<QFuture<std::optional<QString>>> lookups_; // token lookups under way on the keyring's workers
};
