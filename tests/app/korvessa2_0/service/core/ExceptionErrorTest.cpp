// A caught exception as the operation's error: the kind picks the code and
// the parameters name where it was caught and what it said.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/exception/CaughtException.h"
#include "app/korvessa2_0/core/exception/KorvessaException.h"
#include "app/korvessa2_0/service/errors/SoapError.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "platform/kit/RWxmsg.h"

namespace {

// One row of the table: the thrown value, the code the single error element must carry, and that
// element's parameters in order.
struct Case {
    const char* label;
    // Called inside the try, so the exception is still in flight when the catch(...) block asks
    // describeCurrentException about it.
    std::function<void()> raise;
    int code;
    std::vector<std::string> params;
};

TEST(ExceptionError, KindChoosesTheCodeAndItsParameters)
{
    // The file and line handed to addExceptionError ("Frame.cpp", 41) lead every list. Only the
    // first two kinds add their own text, so a std::runtime_error's message and a thrown int add
    // nothing.
    const Case cases[] = {
        {"server exception",
         [] { throw KorvessaException("LookupFull", "no free list"); },
         23,
         {"Frame.cpp", "41", "LookupFull", "no free list"}},
        {"toolkit message", [] { throw RWxmsg("lock failed"); }, 24, {"Frame.cpp", "41", "lock failed"}},
        {"standard exception", [] { throw std::runtime_error("bad block"); }, 25, {"Frame.cpp", "41"}},
        {"anything else", [] { throw 7; }, 25, {"Frame.cpp", "41"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // A fresh SoapError for each row, so the check for exactly one element holds every time.
        SoapError errors("qv:Test");
        try {
            c.raise();
        } catch (...) {
            // describeCurrentException must run inside the handler, where an exception is current.
            addExceptionError(errors, describeCurrentException(), "Frame.cpp", 41);
        }
        const std::vector<ErrorElement> elements = errors.getElements();
        ASSERT_EQ(elements.size(), 1u);
        const ErrorElement& element = elements.front();
        EXPECT_EQ(element.getCode(), c.code);
        std::vector<std::string> params;
        for (int i = 0; i < element.getParamCount(); ++i)
            params.push_back(element.getParamValue(i));
        EXPECT_EQ(params, c.params);
    }
}

} // namespace
