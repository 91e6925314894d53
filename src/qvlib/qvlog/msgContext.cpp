#include "qvlib/qvlog/msgContext.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace {

// One text buffer per thread: a caller reads the text on the thread that
// asked for it, and another thread's call never replaces it meanwhile.
thread_local std::string systemText;

}  // namespace

CErrorContext* CErrorContext::GetErrorContext()
{
    static CErrorContext context;
    return &context;
}

const char* CErrorContext::GetOSErrorText(uint32_t code)
{
    const int error = code == 0 ? errno : static_cast<int>(code);
    const char* text = strerrordesc_np(error);
    systemText = text ? text : "";
    while (!systemText.empty()) {
        const char last = systemText.back();
        if (last != ' ' && last != '\r' && last != '\n')
            break;
        systemText.pop_back();
    }
    return systemText.c_str();
}
