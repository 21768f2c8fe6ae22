#pragma once

#include "session/DictationFeedback.h"

#include <QString>

// The alerts of the dictation, with their fixed texts.
namespace DictationAlerts {

// A smartkey whose tool is off or whose provider has no verified key.
DictationAlert tolvaEditNotConfigured(bool toolEnabled, bool hasAPIKey);
DictationAlert toolNotConfigured(const QString& toolName, bool toolEnabled, bool hasAPIKey,
                                 bool isPerplexity);
// A toggle in local mode without a usable local model.
DictationAlert noLocalModelSelected();

} // namespace DictationAlerts
