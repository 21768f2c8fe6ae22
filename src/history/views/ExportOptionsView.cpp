/*
 * Builds the export dialog in its constructor and holds the user's choices until Export is
 * clicked. The radio buttons write their format into format_ as they are switched, while the
 * metadata switch keeps its own state and is read only when asked. Export hands the list and both
 * choices to the callback and then accepts; Cancel rejects without calling it.
 */
#include "history/views/ExportOptionsView.h"

#include "ui/AccentSwitchToggle.h"
#include "ui/StyledButton.h"
#include "ui/Theme.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

ExportOptionsView::ExportOptionsView(QList<LocalTranscription> transcriptions, ExportFormat format,
                                     bool includeMetadata, ExportRequest onExport, QWidget* parent)
    : QDialog(parent), transcriptions_(std::move(transcriptions)), format_(format) {
    setWindowTitle(tr("Export Options"));
    setFixedWidth(400);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(16);
    auto* title = new QLabel(tr("Export Options"), this);
    title->setFont(Fonts::shared().title2BoldFont);
    column->addWidget(title);
    // Counted from the member, because the parameter was already moved from in the initializer
    // list.
    auto* count = new QLabel(tr("Exporting %1 transcription(s)").arg(transcriptions_.size()), this);
    count->setFont(Fonts::shared().captionFont);
    column->addWidget(count);

    auto* formats = new QVBoxLayout;
    formats->setSpacing(12);
    auto* formatTitle = new QLabel(tr("Format"), this);
    formatTitle->setFont(Fonts::shared().bodyMediumFont);
    formats->addWidget(formatTitle);
    auto* group = new QButtonGroup(this);
    for (const ExportFormat candidate : allCases<ExportFormat>()) {
        auto* option = new QRadioButton(toRawValue(candidate), this);
        option->setAccessibleName(toRawValue(candidate));
        // Set before toggled is connected, so the starting choice does not run the handler;
        // format_ already holds it.
        option->setChecked(candidate == format);
        group->addButton(option);
        formats->addWidget(option);
        // A switch emits toggled for the button going off as well as for the one going on; only
        // the one going on may write its format.
        connect(option, &QRadioButton::toggled, this, [this, candidate](bool on) {
            if (on)
                format_ = candidate;
        });
    }
    column->addLayout(formats);
    metadata_ = new AccentSwitchToggle(tr("Include metadata"), this);
    metadata_->setOn(includeMetadata);
    column->addWidget(metadata_);

    auto* buttons = new QHBoxLayout;
    auto* cancel = new StyledButton(tr("Cancel"), StyledButton::Kind::secondary, this);
    auto* exportButton = new StyledButton(tr("Export"), StyledButton::Kind::primary, this);
    buttons->addWidget(cancel);
    buttons->addStretch(1);
    buttons->addWidget(exportButton);
    column->addLayout(buttons);
    connect(cancel, &QAbstractButton::clicked, this, &QDialog::reject);
    connect(exportButton, &QAbstractButton::clicked, this, [this, onExport = std::move(onExport)] {
        // The callback is optional, and calling an empty std::function would throw. The explicit
        // this-> above a plain name matters too: includeMetadata alone is the constructor's
        // parameter, the starting value.
        if (onExport)
            onExport(transcriptions_, format_, this->includeMetadata());
        accept();
    });
}

bool ExportOptionsView::includeMetadata() const {
    return metadata_->isOn();
}
