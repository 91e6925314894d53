/*
 * Maps an RHSError value to its enumerator's spelling.
 */
#include "app/korvessa2_0/agent/channel/RHSError.h"

const char* rhsErrorName(int error)
{
    static const char* const kNames[] = {
        "RHSErrorNone",         "RHSErrorRemote",           "RHSErrorIpcRead",
        "RHSErrorIpcWrite",     "RHSErrorMessageMalformed", "RHSErrorMessageContents",
        "RHSErrorDatatypeInfo", "RHSErrorDbmsTypeCheck",
    };
    // The bound comes from the table's size, so 8 or -1 give "RHSErrorUnknown".
    if (error < 0 || error >= int(sizeof kNames / sizeof kNames[0]))
        return "RHSErrorUnknown";
    return kNames[error];
}
