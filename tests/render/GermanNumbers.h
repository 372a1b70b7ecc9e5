// Under the German run the suite's main has put the C locale on German (no Qt application resets
// LC_NUMERIC here); this also puts the C++ global locale on German, once for the process (glibc's
// setlocale leaks a little on every named switch), so number texts are proven to follow neither.
#pragma once

#include "tests/support/Fixtures.h"

#include <gtest/gtest.h>

#include <clocale>
#include <locale>

namespace CorvelaneTest {

class GermanNumbers : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!germanRun())
            return;
        static const bool german = (std::locale::global(std::locale("")), true);
        ASSERT_TRUE(german);
        ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    }
};

}  // namespace CorvelaneTest
