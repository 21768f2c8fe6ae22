/*
 * Compares the text generated for global shortcuts, character by character, with what Sway,
 * Hyprland and GNOME expect. Sway and Hyprland take a list of held keys and get a press line and a
 * release line for each usable key, then one line that cancels; GNOME takes a single combination
 * and gets only its accelerator. Keys that cannot be named, and repeated keys, must drop out
 * without disturbing the others.
 */
#include "platform/CompositorBindings.h"

#include <gtest/gtest.h>

TEST(CompositorBindings, TheKeyAndItsModifiersAreWrittenAsEachCompositorReadsThem) {
    struct Case {
        KeyCombination combination;
        QString sway;
        QString hyprland;
        QString gnome;
    };
    // The same modifier has a different name in each syntax: Meta is Mod4, SUPER or <Super>, and
    // Alt is Mod1, ALT or <Alt>. The order is fixed by the writer, not by the flags: Control, Alt,
    // Shift. Without a modifier Hyprland still needs its first field, so the line starts with an
    // empty one, as in "bind = , F9".
    const Case cases[] = {
        {{Qt::Key_Period, Qt::MetaModifier},
         "bindsym --no-repeat Mod4+period exec corvellan --start-dictation\n"
         "bindsym --release Mod4+period exec corvellan --stop-dictation\n"
         "bindsym Mod4+Escape exec corvellan --cancel-dictation\n",
         "bind = SUPER, period, exec, corvellan --start-dictation\n"
         "bindr = SUPER, period, exec, corvellan --stop-dictation\n"
         "bind = SUPER, Escape, exec, corvellan --cancel-dictation\n",
         "<Super>period"},
        {{Qt::Key_D, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier},
         "bindsym --no-repeat Ctrl+Mod1+Shift+d exec corvellan --start-dictation\n"
         "bindsym --release Ctrl+Mod1+Shift+d exec corvellan --stop-dictation\n"
         "bindsym Ctrl+Mod1+Shift+Escape exec corvellan --cancel-dictation\n",
         "bind = CTRL ALT SHIFT, d, exec, corvellan --start-dictation\n"
         "bindr = CTRL ALT SHIFT, d, exec, corvellan --stop-dictation\n"
         "bind = CTRL ALT SHIFT, Escape, exec, corvellan --cancel-dictation\n",
         "<Control><Alt><Shift>d"},
        // A bare key cancels with Super, so that Escape stays every application's own.
        {{Qt::Key_F9, Qt::NoModifier},
         "bindsym --no-repeat F9 exec corvellan --start-dictation\n"
         "bindsym --release F9 exec corvellan --stop-dictation\n"
         "bindsym Mod4+Escape exec corvellan --cancel-dictation\n",
         "bind = , F9, exec, corvellan --start-dictation\n"
         "bindr = , F9, exec, corvellan --stop-dictation\n"
         "bind = SUPER, Escape, exec, corvellan --cancel-dictation\n",
         "F9"},
    };
    for (const Case& c : cases) {
        // Command names are given without dashes; the expected lines show them as options of the
        // program, so "start-dictation" becomes --start-dictation.
        const QList<CompositorBindings::HeldKey> dictation{
            {c.combination, "start-dictation", "stop-dictation"}};
        EXPECT_EQ(CompositorBindings::swayLines(dictation), c.sway) << c.combination.toString().toStdString();
        EXPECT_EQ(CompositorBindings::hyprlandLines(dictation), c.hyprland)
            << c.combination.toString().toStdString();
        EXPECT_EQ(CompositorBindings::gnomeBinding(c.combination), c.gnome)
            << c.combination.toString().toStdString();
    }
}

// Each smartkey runs its own pair of commands; Escape cancels with the dictation key's modifiers.
TEST(CompositorBindings, EveryKeyGetsItsPressAndReleaseLines) {
    // A key code with no name to write. It stands in the middle of the list to show that skipping
    // it does not cut off the keys after it.
    const KeyCombination unnamed{0x1234567, Qt::MetaModifier};
    // Of these five entries the unnamed one and the second Ctrl+F7 are dropped. The three left
    // give 3 x 2 = 6 lines in list order, and the single cancel line makes seven. The dictation
    // key has to come first here, since its Super is what Escape is bound with.
    const QList<CompositorBindings::HeldKey> keys{
        {{Qt::Key_Period, Qt::MetaModifier}, "start-dictation", "stop-dictation"},
        {{Qt::Key_F7, Qt::ControlModifier}, "start-tolva-edit", "stop-tolva-edit"},
        {unnamed, "start-tolva-assistant", "stop-tolva-assistant"},
        // The same key twice would bind it twice; the first keeps it.
        {{Qt::Key_F7, Qt::ControlModifier}, "start-tolva-perplexity", "stop-tolva-perplexity"},
        {{Qt::Key_L, Qt::MetaModifier | Qt::ShiftModifier},
         "start-secondary-dictation",
         "stop-secondary-dictation"},
    };
    EXPECT_EQ(CompositorBindings::swayLines(keys),
              "bindsym --no-repeat Mod4+period exec corvellan --start-dictation\n"
              "bindsym --release Mod4+period exec corvellan --stop-dictation\n"
              "bindsym --no-repeat Ctrl+F7 exec corvellan --start-tolva-edit\n"
              "bindsym --release Ctrl+F7 exec corvellan --stop-tolva-edit\n"
              "bindsym --no-repeat Mod4+Shift+l exec corvellan --start-secondary-dictation\n"
              "bindsym --release Mod4+Shift+l exec corvellan --stop-secondary-dictation\n"
              "bindsym Mod4+Escape exec corvellan --cancel-dictation\n");
    // The same keys are dropped as for Sway, so both compositors end up with the same shortcuts.
    EXPECT_EQ(CompositorBindings::hyprlandLines(keys),
              "bind = SUPER, period, exec, corvellan --start-dictation\n"
              "bindr = SUPER, period, exec, corvellan --stop-dictation\n"
              "bind = CTRL, F7, exec, corvellan --start-tolva-edit\n"
              "bindr = CTRL, F7, exec, corvellan --stop-tolva-edit\n"
              "bind = SUPER SHIFT, l, exec, corvellan --start-secondary-dictation\n"
              "bindr = SUPER SHIFT, l, exec, corvellan --stop-secondary-dictation\n"
              "bind = SUPER, Escape, exec, corvellan --cancel-dictation\n");
}

TEST(CompositorBindings, AKeyWithoutANameGivesNoLines) {
    const QList<CompositorBindings::HeldKey> unnamed{
        {{0x1234567, Qt::MetaModifier}, "start-dictation", "stop-dictation"}};
    // With no usable key there is no result at all, not even a cancel line: Escape must not be
    // bound when nothing can start a dictation. An empty list is treated the same way.
    EXPECT_FALSE(CompositorBindings::swayLines(unnamed));
    EXPECT_FALSE(CompositorBindings::hyprlandLines(unnamed));
    EXPECT_FALSE(CompositorBindings::swayLines({}));
    EXPECT_FALSE(CompositorBindings::gnomeBinding({0x1234567, Qt::MetaModifier}));
}
