#pragma once

#include "filetranscription/TranscribeFileModel.h"

#include <QWidget>

#include <functional>
#include <memory>

class Clock;
class ClockTimer;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTextBrowser;
namespace TranscribeFileParts {
class DropZone;
class ResultPanel;
} // namespace TranscribeFileParts

// The Import tab: a drop zone and "Choose File" on the left, the transcript on the right, the options above
// and the actions below.
class TranscribeFileView : public QWidget {
    Q_OBJECT
public:
    struct Environment {
        TranscribeFileServices services;
        // Shows the sheet asking for a language-model key; parent is this screen.
        std::function<void(QWidget* parent)> showApiKeyRequired;
    };

    // One step of the Format button's spinner: a turn a second.
    static constexpr int spinnerStepMs = 125;

    TranscribeFileView(Environment environment, Clock& clock, QWidget* parent = nullptr);
    ~TranscribeFileView() override;

    TranscribeFileModel& model() const { return *model_; }
    // The fill of the progress bar as painted now; it follows model().progress() over 0.3 s.
    double shownProgress() const;
    bool isSpinnerTurning() const;
    // Call when the selected speech model changes.
    void selectedModelChanged();

    static QString fileFilter();

private:
    void refresh();
    void openFilePicker();
    void showFormatSheet();

    Environment environment_;
    TranscribeFileModel* model_ = nullptr;
    QComboBox* language_ = nullptr;
    QCheckBox* translate_ = nullptr;
    QCheckBox* speakers_ = nullptr;
    QLabel* modelTag_ = nullptr;
    TranscribeFileParts::DropZone* dropZone_ = nullptr;
    TranscribeFileParts::ResultPanel* result_ = nullptr;
    QPushButton* reset_ = nullptr;
    QLabel* messageIcon_ = nullptr;
    QLabel* message_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* format_ = nullptr;
    QPushButton* note_ = nullptr;
    QWidget* sheet_ = nullptr;
    std::unique_ptr<ClockTimer> spinnerTimer_;
    int spinnerFrame_ = 0;
    QString buttonsLook_;
    bool apiKeyShown_ = false;
    bool alertShown_ = false;
};
