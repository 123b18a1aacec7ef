#include "ui/Written.h"

#include <gtest/gtest.h>

#include <string>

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
        const std::string longer = "Level 1234";
        EXPECT_EQ(Vexa::UI::Written(narrow, "%s", longer.c_str()), "Level 1");
        EXPECT_EQ(Vexa::UI::Written(narrow, "Lvl %d", 123), "Lvl 123");
    }
}
