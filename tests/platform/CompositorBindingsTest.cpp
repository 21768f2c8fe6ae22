#include "platform/wayland/CompositorBindings.h"

#include <gtest/gtest.h>

TEST(CompositorBindings, TheKeyAndItsModifiersAreWrittenAsEachCompositorReadsThem) {
    struct Case {
        KeyCombination combination;
        QString sway;
        QString hyprland;
        QString gnome;
    };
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
        EXPECT_EQ(CompositorBindings::swayLines(c.combination), c.sway)
            << c.combination.toString().toStdString();
        EXPECT_EQ(CompositorBindings::hyprlandLines(c.combination), c.hyprland)
            << c.combination.toString().toStdString();
        EXPECT_EQ(CompositorBindings::gnomeBinding(c.combination), c.gnome)
            << c.combination.toString().toStdString();
    }
}

TEST(CompositorBindings, AKeyWithoutANameGivesNoLines) {
    EXPECT_FALSE(CompositorBindings::swayLines({0x1234567, Qt::MetaModifier}));
    EXPECT_FALSE(CompositorBindings::hyprlandLines({0x1234567, Qt::MetaModifier}));
    EXPECT_FALSE(CompositorBindings::gnomeBinding({0x1234567, Qt::MetaModifier}));
}
