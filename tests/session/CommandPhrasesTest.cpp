/*
 * Checks that each alert asks only for the setup still lacking; whole strings are compared, so a
 * changed word, arrow or line break in an alert fails here.
 */
#include "session/DictationAlerts.h"

#include <gtest/gtest.h>

TEST(DictationAlerts, NameWhatIsMissing) {
    // The flags are tool enabled, then provider configured: false, true asks for the toggle alone.
    EXPECT_EQ(DictationAlerts::tolvaEditNotConfigured(false, true).informativeText,
              "Tolva Edit requires the AI Edit tool to be enabled. Go to Tools and toggle on AI Edit.");
    EXPECT_EQ(
        DictationAlerts::tolvaEditNotConfigured(false, false).informativeText,
        "Tolva Edit requires an API key and the AI Edit tool to be enabled.\n\n1. Go to Settings → Providers "
        "and add an OpenAI, OpenRouter, or Custom provider.\n2. Go to Tools and enable AI Edit.");
    // Tool on, key lacking; the final true asks for a Perplexity key instead of the general
    // providers.
    const DictationAlert search = DictationAlerts::toolNotConfigured("Tolva Perplexity", true, false, true);
    EXPECT_EQ(search.messageText, "Tolva Perplexity Not Configured");
    EXPECT_EQ(
        search.informativeText,
        "Tolva Perplexity requires an API key. Go to Settings → Providers and add a Perplexity API key.");
    // List equality also fixes the order of the buttons.
    EXPECT_EQ(search.buttons, (QStringList{"Open Settings", "Cancel"}));
    EXPECT_EQ(
        DictationAlerts::toolNotConfigured("Tolva Assistant", false, false, false).informativeText,
        "Tolva Assistant requires an API key and the matching tool to be enabled.\n\n1. Go to Settings → "
        "Providers and configure OpenAI, OpenRouter, or a Custom provider.\n2. Go to Tools and enable the "
        "matching toggle.");
}
