// Raising a message, formatting it from the catalog and keeping it in the
// calling thread's error context.
#include <gtest/gtest.h>

#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"

namespace {

const char* const kVersion = "RaiseTest.cpp 1.0";

TEST(Raise, KeptMessageFormatsFromTheCatalog) {
  CErrorContext* ec = CErrorContext::GetErrorContext();
  ASSERT_NE(ec, nullptr);
  ec->ClearMessages();
  CMessage* m = qvRaiseMessage(QV_SOURCE_CONTEXT("qvtest", kVersion, "KeptMessageFormatsFromTheCatalog"), 1425,
                               QV_MSG_KEEP, 3, "SomeItem", "caller.cpp 2.0", 77);
  ASSERT_NE(m, nullptr);
  ec->AddMessage(m);
  const char* text = ec->GetMessageText(-1);
  ASSERT_NE(text, nullptr);
  EXPECT_NE(std::string(text).find("SomeItem"), std::string::npos) << text;
  EXPECT_NE(std::string(text).find("77"), std::string::npos) << text;
  ec->ClearMessages();
  EXPECT_EQ(ec->GetMessageText(-1), nullptr);
}

}  // namespace
