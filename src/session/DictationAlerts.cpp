/*
 * Composes the dictation's alerts as plain values and shows nothing itself. Where a tool cannot
 * run, the two flags choose a text that names only what is missing: the tool's toggle, the API
 * key, or both.
 */
#include "session/DictationAlerts.h"

namespace DictationAlerts {

namespace {

// The order is part of the contract, as an alert's answer comes back as an index: 0 is "Open
// Settings" and 1 is "Cancel".
const QStringList settingsButtons = {"Open Settings", "Cancel"};

} // namespace

DictationAlert tolvaEditNotConfigured(bool toolEnabled, bool hasAPIKey) {
    QString text;
    // A present key is tested first and taken to mean that the tool is off. With both flags true
    // the text would still ask for the tool, so call this only when something is missing.
    if (hasAPIKey)
        text = "Tolva Edit requires the AI Edit tool to be enabled. Go to Tools and toggle on AI Edit.";
    else if (toolEnabled)
        text = "Tolva Edit requires an API key. Go to Settings → Providers and configure OpenAI, OpenRouter, "
               "or a "
               "Custom provider.";
    else
        text = "Tolva Edit requires an API key and the AI Edit tool to be enabled.\n\n"
               "1. Go to Settings → Providers and add an OpenAI, OpenRouter, or Custom provider.\n"
               "2. Go to Tools and enable AI Edit.";
    return {DictationAlert::Style::informational, "Tolva Edit Not Configured", text, settingsButtons};
}

DictationAlert toolNotConfigured(const QString& toolName, bool toolEnabled, bool hasAPIKey,
                                 bool isPerplexity) {
    // Used in both texts that mention a key. For example, toolEnabled true, hasAPIKey false and
    // isPerplexity true give the tool name, "requires an API key." and the Perplexity hint.
    const QString keyHint =
        isPerplexity ? "Go to Settings → Providers and add a Perplexity API key."
                     : "Go to Settings → Providers and configure OpenAI, OpenRouter, or a Custom provider.";
    QString text;
    if (hasAPIKey)
        text = toolName + " requires the matching tool to be enabled. Go to Tools and toggle it on.";
    else if (toolEnabled)
        text = toolName + " requires an API key. " + keyHint;
    else
        text = toolName + " requires an API key and the matching tool to be enabled.\n\n1. " + keyHint +
               "\n2. Go to Tools and enable the matching toggle.";
    return {DictationAlert::Style::informational, toolName + " Not Configured", text, settingsButtons};
}

DictationAlert noLocalModelSelected() {
    // With a single button there is no choice to act on, so this alert only informs.
    return {DictationAlert::Style::warning,
            "No Local Model Selected",
            "Please select a downloaded local model to use Local Transcription.",
            {"OK"}};
}

} // namespace DictationAlerts
