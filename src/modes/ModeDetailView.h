#pragma once

#include "cloud/ProviderError.h"
#include "modes/Mode.h"

#include <QFuture>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <expected>
#include <functional>
#include <optional>

class AppIconService;
class AppTextEditor;
class AppTextField;
class FaviconService;
class ModesViewModel;
class Pasteboard;
class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;
class UnifiedSearchService;
class UnifiedSearchView;

// The editor of one mode: name, spoken trigger, prompt, applications and websites, a test run of the
// prompt on a sample and the delete button. Every change is stored at once. The mode is bound by its id:
// each edit reads the current mode from the view model and writes it back by id, so an edit made after
// the list changed never lands on another mode.
class ModeDetailView : public QWidget {
    Q_OBJECT
public:
    // The language model's rewrite of a sample by a mode, with the instruction dictation uses.
    using TestRun = std::function<QFuture<std::expected<QString, ProviderError>>(const QString& sample,
                                                                                 const Mode& mode)>;
    static constexpr int copyFeedbackMs = 1500;

    struct Services {
        ModesViewModel& viewModel;
        AppIconService& appIcons;
        FaviconService& favicons;
        UnifiedSearchService& search;
        Pasteboard& pasteboard;
        TestRun testRun;
    };

    ModeDetailView(Services services, QWidget* parent = nullptr);

    // Shows the mode with this id; the working copies follow it, the search and the test section stay.
    void setModeId(const QUuid& id);
    QUuid modeId() const { return modeId_; }

    static QString normalizeDomain(const QString& text);

    void addApp(const QString& name);
    void addWebsite(const QString& text);
    void removeApp(const QString& name);
    void removeWebsite(const QString& domain);
    void runTest();
    void copyTestOutput();

    // For the screens' tests.
    AppTextField* nameField() const { return name_; }
    AppTextField* triggerField() const { return trigger_; }
    AppTextEditor* promptEditor() const { return prompt_; }
    UnifiedSearchView* searchView() const { return searchView_; }
    AppTextEditor* sampleEditor() const { return sample_; }
    AppTextEditor* outputEditor() const { return output_; }
    QPushButton* runButton() const { return run_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* deleteButton() const { return delete_; }
    QLabel* errorLabel() const { return error_; }
    QWidget* resultBlock() const { return result_; }
    QMessageBox* duplicateAlert() const { return alert_; }
    QList<QWidget*> assignedRows() const { return rows_; }
    bool isLoading() const { return isLoading_; }

Q_SIGNALS:
    void deleteRequested();

private:
    void showCopyState();
    std::optional<Mode> current() const;
    void write(const Mode& mode);
    void edit(const std::function<void(Mode&)>& change);
    void syncLocalCopies();
    void rebuildRows();
    // Appends entry to the mode's list unless another mode lists it (an alert) or this one does already.
    bool addEntry(QStringList Mode::*list, const QString& entry, const QString& kind);
    void presentConflict(const QString& title, const QString& message);
    void updateTestState();

    Services services_;
    QUuid modeId_;
    AppTextField* name_;
    AppTextField* trigger_;
    AppTextEditor* prompt_;
    UnifiedSearchView* searchView_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsLayout_;
    QList<QWidget*> rows_;
    AppTextEditor* sample_;
    QPushButton* run_;
    QLabel* error_;
    QWidget* result_;
    AppTextEditor* output_;
    QPushButton* copy_;
    QPushButton* delete_;
    QMessageBox* alert_;
    QTimer copyFeedback_;
    bool copied_ = false; // "Copied!" shows until copyFeedback_ ends
    bool isLoading_ = false;
    bool syncing_ = false;
};
