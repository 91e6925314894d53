/*
 * Checks the process-wide callback record: it starts with all three callbacks unset and
 * continueAfterCallback 1, and each call returns the same pointer, so a change made through one
 * pointer is seen through the next.
 */
#include <gtest/gtest.h>

#include "qvlib/qvlog/LegacyErrorHandling.h"

namespace {

void noteEvent(int, int, const char*)
{ }
void noteFatal(int, const char*)
{ }

TEST(qvEventCallbacks, StartsEmptyWithContinueAfterCallbackSet)
{
    const qvEventCallbacks* record = qvGetEventCallback();
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->eventCallback, nullptr);
    EXPECT_EQ(record->warningCallback, nullptr);
    EXPECT_EQ(record->fatalCallback, nullptr);
    EXPECT_EQ(record->continueAfterCallback, 1);
}

TEST(qvEventCallbacks, EveryCallSeesTheSameRecord)
{
    qvEventCallbacks* first = qvGetEventCallback();
    first->eventCallback = &noteEvent;
    first->continueAfterCallback = 0;
    qvEventCallbacks* second = qvGetEventCallback();
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->eventCallback, &noteEvent);
    EXPECT_EQ(second->continueAfterCallback, 0);
    // Puts the record back, and the fatal callback is set and then cleared, so later tests find
    // the starting state.
    first->eventCallback = nullptr;
    first->continueAfterCallback = 1;
    qvSetFatalErrorCallback(&noteFatal);
    qvSetFatalErrorCallback(nullptr);
}

} // namespace
