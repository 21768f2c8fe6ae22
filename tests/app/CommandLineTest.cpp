#include "app/CommandLine.h"

#include <gtest/gtest.h>

using Kind = CommandLine::Invocation::Kind;
using Request = RunningInstance::Request;

TEST(CommandLine, EachOptionIsReadAndEverythingElseRefusedWithAMessage) {
    struct Case {
        QStringList arguments;
        std::optional<Kind> kind; // nothing: refused
        Request command = Request::show;
    };
    const Case cases[] = {
        {{}, Kind::run},
        {{"--start-dictation"}, Kind::command, Request::startDictation},
        {{"--stop-dictation"}, Kind::command, Request::stopDictation},
        {{"--toggle-dictation"}, Kind::command, Request::toggleDictation},
        {{"--cancel-dictation"}, Kind::command, Request::cancelDictation},
        {{"--help"}, Kind::help},
        {{"-h"}, Kind::help},
        {{"--version"}, Kind::version},
        {{"--start"}, std::nullopt},
        {{"--frobnicate"}, std::nullopt},
        {{"--start-dictation", "--stop-dictation"}, std::nullopt},
        {{"--start-dictation=yes"}, std::nullopt},
        {{"notes.txt"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto invocation = CommandLine::parse(c.arguments);
        const std::string label = c.arguments.join(' ').toStdString();
        if (!c.kind) {
            ASSERT_FALSE(invocation) << label;
            EXPECT_FALSE(invocation.error().isEmpty()) << label;
            continue;
        }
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
         {"--start-dictation", "--stop-dictation", "--toggle-dictation", "--cancel-dictation"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
}

TEST(CommandLine, OnlyItsOwnOptionsSkipTheDisplay) {
    const auto needs = [](std::vector<const char*> arguments) {
        arguments.insert(arguments.begin(), "corvellan");
        return CommandLine::needsNoDisplay(int(arguments.size()), const_cast<char**>(arguments.data()));
    };
    EXPECT_TRUE(needs({"--toggle-dictation"}));
    EXPECT_TRUE(needs({"-platform", "xcb", "--help"}));
    EXPECT_FALSE(needs({}));
    EXPECT_FALSE(needs({"-platform", "wayland"}));
    EXPECT_FALSE(needs({"--toggle-dictation-now"}));
}
