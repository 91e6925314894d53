#include "app/korvessa2_0/core/handles/HandleObj.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "TestObj.h"
#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/core/handles/HandleMgrNoMoreHandles.h"
#include "app/korvessa2_0/core/handles/HandleValue.h"

namespace {

TEST(HandleObj, StartsWithoutKeyOrHandleAndCopiesShareTheBody)
{
    const int64_t before = std::time(nullptr);
    TestObj obj(1);
    EXPECT_EQ(obj.getKey(), 0);
    EXPECT_EQ(obj.getHandle(), kNoHandle);
    EXPECT_GE(obj.getCreationTime(), before);
    EXPECT_EQ(obj.getLastAccessTime(), obj.getCreationTime());

    TestObj copy(obj);
    copy.setKey(42);
    copy.setHandle(0x1234);
    EXPECT_EQ(obj.getKey(), 42);
    EXPECT_EQ(obj.getHandle(), 0x1234u);
    EXPECT_EQ(copy.touch(before + 1000), before + 1000);
    EXPECT_EQ(obj.getLastAccessTime(), before + 1000);
    EXPECT_GE(obj.touch(), before);
    EXPECT_LT(obj.getLastAccessTime(), before + 1000);
}

TEST(HandleObj, DumpReachesTheSubclassBody)
{
    std::vector<int> dumps;
    TestObj obj(7, nullptr, &dumps);
    HandleObj& base = obj;
    base.dump();
    EXPECT_EQ(dumps, std::vector<int>{7});
}

template <class E> void checkException(const char* name)
{
    EXPECT_STREQ(E().getName(), name);
    EXPECT_STREQ(E().getMessage(), "");
    EXPECT_STREQ(E("plain %s text").getMessage(), "plain %s text");
    const E formatted(KorvessaException::formatted, "No such handle: 0x%.16" PRIx64, uint64_t{0xAB});
    EXPECT_STREQ(formatted.getMessage(), "No such handle: 0x00000000000000ab");
    const E copy(formatted);
    EXPECT_STREQ(copy.getName(), name);
    EXPECT_STREQ(copy.getMessage(), formatted.getMessage());
    const E longer(KorvessaException::formatted, "%s", std::string(300, 'x').c_str());
    EXPECT_EQ(std::string(longer.getMessage()), std::string(199, 'x'));
    try {
        throw E("thrown");
    } catch (const KorvessaException& e) {
        EXPECT_STREQ(e.getName(), name);
    }
}

TEST(HandleExceptions, CarryTheirNameAndAFormattedMessage)
{
    checkException<HandleMgrNoMoreHandles>("HandleMgrNoMoreHandles");
    checkException<HandleMgrJanitorBadHandle>("HandleMgrJanitorBadHandle");
}

} // namespace
