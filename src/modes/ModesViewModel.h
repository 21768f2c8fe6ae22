#pragma once

#include "modes/ContextManager.h"
#include "modes/ModeCatalog.h"

#include <QMutex>
#include <QTimer>
#include <QUuid>

#include <memory>
#include <optional>

class ModeDatabase;

// The modes prepared for matching: their entries lower-cased once, so a match compares plain text.
class ModeMatcher {
public:
    explicit ModeMatcher(QList<Mode> modes = {});

    const QList<Mode>& modes() const { return modes_; }
    // The first mode with an application containing the app text or contained in it, in any case; else
    // the same for websites. Empty texts and empty entries never match.
    std::optional<Mode> match(const QString& app, const QString& website) const;

private:
    // One kind of entry of every mode, lower-cased and joined with a separator, so a text contained in
    // an entry is found by one search over all of them.
    struct Entries {
        QString joined;
        QList<qsizetype> starts;
        QList<qsizetype> owners; // the mode of each entry
        void add(const QStringList& entries, qsizetype mode);
        std::optional<qsizetype> firstOwner(const QString& text) const;
    };

    QList<Mode> modes_;
    Entries apps_;
    Entries websites_;
};

// The one owner of the user's modes while the program runs: the list the Styles screen edits, the
// selection, the toasts, and the mode matched to the front application or website. The context is read
// when another window becomes active, when a dictation asks for its mode, and every 2 s while the Styles
// screen is shown (a browser's tab can change without a change of window); never on a timer otherwise.
// Made and used on the GUI thread; modes() and the matching read an immutable snapshot of the list from
// any thread.
class ModesViewModel : public ModeCatalog {
    Q_OBJECT
public:
    static constexpr int refreshIntervalMs = 2000;
    static constexpr int toastDurationMs = 1500;
    static constexpr auto failedToCreate = "Failed to create mode";
    static constexpr auto failedToDelete = "Failed to delete mode";
    static constexpr auto failedToSave = "Failed to save mode";

    // Loads the list, drops modes named "Default" and refreshes the context once.
    ModesViewModel(ModeDatabase& database, ContextManager& context, QObject* parent = nullptr);

    // ModeCatalog, any thread.
    QList<Mode> modes() const override;
    std::optional<Mode> matchingModeForCurrentContext() override;

    const std::optional<QUuid>& selectedModeID() const { return selectedModeID_; }
    void setSelectedModeID(const std::optional<QUuid>& id);
    std::optional<Mode> selectedMode() const;
    bool showDeleteAlert() const { return showDeleteAlert_; }
    void setShowDeleteAlert(bool show);
    bool isShowingToast() const { return showToast_; }
    const QString& toastMessage() const { return toastMessage_; }
    const ModeContext& currentContext() const { return currentContext_; }
    const std::optional<Mode>& matchedMode() const { return matchedMode_; }

    void loadModes();
    void removeDefaultModes();
    void refreshContext();
    // The Styles screen shows or hides: while shown the context is refreshed every 2 s.
    void setScreenShown(bool shown);
    bool isRefreshing() const { return refreshTimer_.isActive(); }
    std::optional<Mode> findMatchingMode(const QString& app, const QString& website) const;
    static std::optional<Mode> findMatchingMode(const QList<Mode>& modes, const QString& app,
                                                const QString& website);
    void createMode();
    int nextModeNumber() const;
    static int nextModeNumber(const QList<Mode>& modes);
    void deleteMode();
    // Replaces the list's entry with the same id and stores it; a mode no longer in the list is dropped.
    void updateMode(const Mode& mode);
    void showToast(const QString& message);

Q_SIGNALS:
    void selectedModeIDChanged();
    void showDeleteAlertChanged(bool show);
    void toastChanged();
    void contextChanged();

private:
    void setModes(QList<Mode> modes);

    ModeDatabase& database_;
    ContextManager& context_;
    mutable QMutex mutex_;
    std::shared_ptr<const ModeMatcher> snapshot_;
    std::optional<QUuid> selectedModeID_;
    bool showDeleteAlert_ = false;
    bool showToast_ = false;
    QString toastMessage_;
    ModeContext currentContext_;
    std::optional<Mode> matchedMode_;
    QTimer refreshTimer_;
    QTimer toastTimer_;
};
