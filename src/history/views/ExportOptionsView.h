#pragma once

#include "core/RawValue.h"
#include "history/LocalTranscription.h"

#include <QDialog>
#include <QList>

#include <array>
#include <functional>
#include <utility>

class AccentSwitchToggle;

// The formats the export sheet offers; the raw values are its texts.
enum class ExportFormat { txt, pdf, docx, json };

template <> struct RawValues<ExportFormat> {
    static constexpr std::array<std::pair<ExportFormat, const char*>, 4> table{{
        {ExportFormat::txt, "Plain Text (.txt)"},
        {ExportFormat::pdf, "PDF Document (.pdf)"},
        {ExportFormat::docx, "Word Document (.docx)"},
        {ExportFormat::json, "JSON (.json)"},
    }};
};

// The export options of a list of transcriptions: a format, whether to include metadata, Cancel and
// Export. No control opens it yet and Export writes nothing: it hands its choices to onExport and closes.
class ExportOptionsView : public QDialog {
    Q_OBJECT
public:
    using ExportRequest =
        std::function<void(const QList<LocalTranscription>&, ExportFormat, bool includeMetadata)>;

    ExportOptionsView(QList<LocalTranscription> transcriptions, ExportFormat format, bool includeMetadata,
                      ExportRequest onExport = {}, QWidget* parent = nullptr);

    ExportFormat selectedFormat() const { return format_; }
    bool includeMetadata() const;

private:
    QList<LocalTranscription> transcriptions_;
    ExportFormat format_;
    AccentSwitchToggle* metadata_;
};
