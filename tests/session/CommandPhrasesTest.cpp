#include "commands/CommandPhrases.h"
#include "session/DictationAlerts.h"

#include <gtest/gtest.h>

TEST(CommandPhrases, KeepCommandsFromBeingPasted) {
    for (const char* command : {"create a reminder", "Create", "CREATE: the list", "create-thing",
                                "  create now", "tolva copy note groceries", "Tolva, create note: milk",
                                "tolva create, task buy", "TOLVA, CREATE, NOTE"}) {
        EXPECT_TRUE(CommandPhrases::isCommand(command)) << command;
    }
    for (const char* text : {"Created a branch", "Creative work", "createX", "please create a note",
                             "tolva creates note", "tolva insert note x", ""}) {
        EXPECT_FALSE(CommandPhrases::isCommand(text)) << text;
    }
    // Phrases are trimmed and taken literally, not as patterns.
    EXPECT_TRUE(CommandPhrases::startsWithCommandPhrase({"  a.b  "}, "a.b, rest"));
    EXPECT_FALSE(CommandPhrases::startsWithCommandPhrase({"a.b"}, "axb"));
}

TEST(DictationAlerts, NameWhatIsMissing) {
    EXPECT_EQ(DictationAlerts::tolvaEditNotConfigured(false, true).informativeText,
              "Tolva Edit requires the AI Edit tool to be enabled. Go to Tools and toggle on AI Edit.");
    EXPECT_EQ(
        DictationAlerts::tolvaEditNotConfigured(false, false).informativeText,
        "Tolva Edit requires an API key and the AI Edit tool to be enabled.\n\n1. Go to Settings → Providers "
        "and add an OpenAI, OpenRouter, or Custom provider.\n2. Go to Tools and enable AI Edit.");
    const DictationAlert search = DictationAlerts::toolNotConfigured("Tolva Perplexity", true, false, true);
    EXPECT_EQ(search.messageText, "Tolva Perplexity Not Configured");
    EXPECT_EQ(
        search.informativeText,
        "Tolva Perplexity requires an API key. Go to Settings → Providers and add a Perplexity API key.");
    EXPECT_EQ(search.buttons, (QStringList{"Open Settings", "Cancel"}));
    EXPECT_EQ(
        DictationAlerts::toolNotConfigured("Tolva Assistant", false, false, false).informativeText,
        "Tolva Assistant requires an API key and the matching tool to be enabled.\n\n1. Go to Settings → "
        "Providers and configure OpenAI, OpenRouter, or a Custom provider.\n2. Go to Tools and enable the "
        "matching toggle.");
}
