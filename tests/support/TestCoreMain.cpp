// The test programs of the books' rules: no application object and no window toolkit, as the
// rules themselves have none.
#include "platform/engine/Engine.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    engine::setHashCost(engine::HashCost::Minimum);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
