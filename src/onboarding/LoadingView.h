#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QVariantAnimation;
class UserDefaults;

// What the main window shows while the program gets ready: the logo fading in and breathing and, until the
// user dismisses it for good, a tutorial of the hold-to-record hotkey as a row of keycaps with Continue.
class LoadingView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* tutorialSeenKey = "hasSeenOnboardingTutorial";
    static constexpr int tutorialMs = 2000;
    static constexpr int hotkeyMs = 2300;
    static constexpr int glowMs = 2800;
    static constexpr int instructionMs = 3000;
    static constexpr int buttonMs = 3500;

    // keycaps gives the hold-to-record shortcut as it is now, one keycap per key.
    LoadingView(UserDefaults& defaults, std::function<QStringList()> keycaps, bool useAnimation,
                std::function<void()> onComplete, QWidget* parent = nullptr);

    bool isTutorialShown() const;
    bool isPulsing() const;
    QStringList shownKeycaps() const;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startTutorial();
    void buildTutorial();
    void pressContinue();
    void buildKeycaps();

    UserDefaults& defaults_;
    std::function<QStringList()> keycaps_;
    bool useAnimation_;
    std::function<void()> onComplete_;
    bool appeared_ = false;
    qreal logoOpacity_ = 0.3;
    qreal logoScale_ = 1.0;
    bool glow_ = false;
    QVariantAnimation* fade_;
    QVariantAnimation* pulse_;
    QWidget* tutorial_ = nullptr;
    QWidget* keycapRow_ = nullptr;
    QWidget* instruction_ = nullptr;
    QWidget* buttons_ = nullptr;
    QCheckBox* dontShowAgain_ = nullptr;
    QList<QLabel*> keycapLabels_;
};
