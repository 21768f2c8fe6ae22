#pragma once

#include "onboarding/WelcomeFlow.h"

#include <QWidget>

class AccentSwitch;
class QAbstractButton;
class QLabel;
class QProgressBar;
class QStackedWidget;

// The first-run window content: the logo, "Get Started" and the transcription model card on the left, the
// two permissions and the automatic-updates switch on the right, and one wide button that always names the
// next step. Its state and steps are WelcomeFlow's; every shown text is a real label.
class WelcomeView : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize contentSize{1020, 640};

    WelcomeView(WelcomeFlow::Services services, std::function<void()> onComplete, QWidget* parent = nullptr);

    WelcomeFlow& flow() { return *flow_; }
    QAbstractButton* primaryButton() const;

    static QString waylandAccessibilityText();
    // The text under the model's progress bar; empty while the size of the download is unknown.
    static QString percentageText(std::optional<double> progress);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    class PermissionRow;
    class ModelCard;
    class PrimaryButton;

    void render();

    WelcomeFlow* flow_;
    QWidget* left_;
    QWidget* right_;
    QLabel* logo_;
    PermissionRow* microphone_;
    PermissionRow* accessibility_;
    QLabel* updatesDescription_;
    AccentSwitch* updatesSwitch_;
    ModelCard* modelCard_;
    PrimaryButton* primary_;
};
