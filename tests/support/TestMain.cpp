#include <gtest/gtest.h>

#include "TestSupport.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    // Death tests re-run the test binary, which is safe with threads around.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testsupport::installTestLogOutputs();
    return RUN_ALL_TESTS();
}
