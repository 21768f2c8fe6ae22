#pragma once

#include "modes/ModeDetailView.h"

#include <QFuture>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>

class AccentSwitchToggle;
class KeychainManager;
class ModeNavigationButton;
class ModesViewModel;
class QLabel;
class QMessageBox;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class UserDefaults;

// The Styles screen: the switch that turns rewriting on (only with a verified language-model provider),
// the list of modes with the one matched to the front application marked, Create, and the editor of the
// selected mode.
class ModesView : public QWidget {
    Q_OBJECT
public:
    // Tried in this order.
    static const QStringList& languageModelProviders();

    struct Services {
        ModeDetailView::Services editor;
        KeychainManager& keychain;
        UserDefaults& defaults;
    };

    // Without onBack the title row shows the screen's symbol and no back button.
    ModesView(Services services, std::function<void()> onBack = {}, QWidget* parent = nullptr);
    ~ModesView() override;

    // Whether a language-model provider is verified and has its key; reads the keyring on a worker.
    static QFuture<bool> hasVerifiedLanguageModelProvider(KeychainManager& keychain, UserDefaults& defaults);

    AccentSwitchToggle* stylesSwitch() const { return switch_; }
    QPushButton* createButton() const { return create_; }
    QPushButton* backButton() const { return back_; }
    QList<ModeNavigationButton*> rows() const { return rows_; }
    ModeDetailView* editor() const { return editor_; }
    QWidget* emptyState() const { return empty_; }
    QWidget* listEmptyState() const { return listEmpty_; }
    bool isEditorShown() const;
    QLabel* toast() const { return toast_; }
    QMessageBox* deleteConfirmation() const { return confirm_; }
    std::optional<bool> providerVerified() const { return verified_; }

Q_SIGNALS:
    // Switching on found no verified provider: the host shows the API key sheet.
    void apiKeyRequired();
    // The provider check of a showing or a switch-on has answered.
    void providerChecked(bool verified);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuildList();
    void showSelection();
    void refreshSwitch();
    void switchClicked(bool on);
    void checkProvider(std::function<void(bool)> then);
    void placeToast();
    static QWidget* makeEmptyState(QWidget* parent);

    Services services_;
    ModesViewModel& viewModel_;
    QPushButton* back_ = nullptr;
    QPushButton* create_;
    AccentSwitchToggle* switch_;
    QVBoxLayout* listLayout_;
    QList<ModeNavigationButton*> rows_;
    QStackedWidget* right_;
    ModeDetailView* editor_;
    QWidget* empty_;
    QWidget* listEmpty_;
    QWidget* blank_;
    QLabel* toast_;
    QMessageBox* confirm_;
    std::optional<bool> verified_;
    bool updatingSwitch_ = false;
};
