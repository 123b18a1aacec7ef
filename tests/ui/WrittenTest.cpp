#include "ui/Written.h"

#include <gtest/gtest.h>

namespace
{
    TEST(Written, FillsInTheFormatAndCutsWhatDoesNotFit)
    {
        char wide[32];
        EXPECT_EQ(Vexa::UI::Written(wide, "LEVEL %d CLEARED!", 12), "LEVEL 12 CLEARED!");
        EXPECT_EQ(Vexa::UI::Written(wide, "Enemies defeated: %d of %d", 3, 10), "Enemies defeated: 3 of 10");
        EXPECT_EQ(Vexa::UI::Written(wide, "%s", ""), "");

        // Room for seven characters and the terminating zero: the text stops at seven.
        char narrow[8];
        // Read at run time, so that the compiler does not foresee the cut and warn of it.
        volatile int level = 1234;
        EXPECT_EQ(Vexa::UI::Written(narrow, "Level %d", static_cast<int>(level)), "Level 1");
        EXPECT_EQ(Vexa::UI::Written(narrow, "Lvl %d", 123), "Lvl 123");
    }
}
