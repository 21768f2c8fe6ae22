/*
 * Tests the command line's three entry points as plain functions. parse() gives an invocation of
 * some kind or an error text, helpText() has to name each dictation option, and needsNoDisplay()
 * decides from a raw argument count and array. The dictation options are written out both in the
 * parse table and in the help test, so a new one needs a row in each to be covered.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using Kind = CommandLine::Invocation::Kind;
using Request = RunningInstance::Request;

TEST(CommandLine, EachOptionIsReadAndEverythingElseRefusedWithAMessage) {
    struct Case {
        QStringList arguments;
        std::optional<Kind> kind; // nothing: refused
        // Compared only in rows of Kind::command; the others leave it at its default.
        Request command = Request::show;
    };
    // The refused rows cover a shortened name, an unknown option, two commands at once, a value on
    // an option that takes none, and a positional argument.
    const Case cases[] = {
        {{}, Kind::run},
        {{"--start-dictation"}, Kind::command, Request::startDictation},
        {{"--stop-dictation"}, Kind::command, Request::stopDictation},
        {{"--toggle-dictation"}, Kind::command, Request::toggleDictation},
        {{"--cancel-dictation"}, Kind::command, Request::cancelDictation},
        {{"--start-secondary-dictation"}, Kind::command, Request::startSecondaryDictation},
        {{"--stop-secondary-dictation"}, Kind::command, Request::stopSecondaryDictation},
        {{"--start-tolva-edit"}, Kind::command, Request::startTolvaEdit},
        {{"--stop-tolva-edit"}, Kind::command, Request::stopTolvaEdit},
        {{"--start-tolva-assistant"}, Kind::command, Request::startTolvaAssistant},
        {{"--stop-tolva-assistant"}, Kind::command, Request::stopTolvaAssistant},
        {{"--start-tolva-perplexity"}, Kind::command, Request::startTolvaPerplexity},
        {{"--stop-tolva-perplexity"}, Kind::command, Request::stopTolvaPerplexity},
        {{"--help"}, Kind::help},
        {{"-h"}, Kind::help},
        {{"--version"}, Kind::version},
        {{"--start"}, std::nullopt},
        {{"--frobnicate"}, std::nullopt},
        {{"--start-dictation", "--stop-dictation"}, std::nullopt},
        {{"--start-tolva-edit", "--stop-tolva-edit"}, std::nullopt},
        {{"--start-dictation=yes"}, std::nullopt},
        {{"notes.txt"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto invocation = CommandLine::parse(c.arguments);
        const std::string label = c.arguments.join(' ').toStdString();
        if (!c.kind) {
            // An assertion that ends the test, because the next line reads the error, which is
            // there only when parsing failed.
            ASSERT_FALSE(invocation) << label;
            EXPECT_FALSE(invocation.error().isEmpty()) << label;
            continue;
        }
        // The message is put together only when the assertion fails, so error() is not read from a
        // successful result.
        ASSERT_TRUE(invocation) << label << ": " << invocation.error().toStdString();
        EXPECT_EQ(invocation->kind, *c.kind) << label;
        if (c.kind == Kind::command) {
            EXPECT_EQ(invocation->command, c.command) << label;
        }
    }
}

TEST(CommandLine, TheHelpListsTheDictationCommands) {
    const QString help = CommandLine::helpText();
    for (const char* option :
         {"--start-dictation", "--stop-dictation", "--toggle-dictation", "--cancel-dictation",
          "--start-secondary-dictation", "--stop-secondary-dictation", "--start-tolva-edit",
          "--stop-tolva-edit", "--start-tolva-assistant", "--stop-tolva-assistant",
          "--start-tolva-perplexity", "--stop-tolva-perplexity"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

TEST(CommandLine, OnlyItsOwnOptionsSkipTheDisplay) {
    // Puts a program name in front, as a real argument array has one: a single option gives a
    // count of 2 with the option at index 1. The cast is there because the function takes char**,
    // as main() does.
    const auto needs = [](std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "corvellan");
        return CommandLine::needsNoDisplay(int(arguments.size()), const_cast<char**>(arguments.data()));
    };
    EXPECT_TRUE(needs({"--toggle-dictation"}));
    EXPECT_TRUE(needs({"--start-tolva-edit"}));
    // The program's own option has to be found even behind a Qt option and its value; the Wayland
    // case below shows that the Qt option alone does not count.
    EXPECT_TRUE(needs({"-platform", "xcb", "--help"}));
    EXPECT_FALSE(needs({}));
    EXPECT_FALSE(needs({"-platform", "wayland"}));
    // Starts with a known option but is a longer word, so a comparison of prefixes would wrongly
    // accept it.
    EXPECT_FALSE(needs({"--toggle-dictation-now"}));
}
