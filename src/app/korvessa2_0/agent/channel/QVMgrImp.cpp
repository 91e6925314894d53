/*
 * Runs the version handshake with an agent manager and judges its reply. handshake opens a TCP
 * connection, sends one request, reads one reply and closes the connection. readFields then splits
 * the reply into TAB-ended fields, and versionProblem checks the version words taken from them.
 * checkDbmsType reuses the stored database kind and maps it through a prefix table to the
 * connection type it requires. Failures leave their text in errorText_, a state in state_ and, at
 * socket level, the socket record in failedExchange_.
 */
#include "app/korvessa2_0/agent/channel/QVMgrImp.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/core/server/ServingThreadLoan.h"
#include "app/korvessa2_0/defs/connection/UnknownConnectionType.h"

namespace {

const char kVersionRequest[] = "KORVESSA\tVERSION\t";
const char kMalformed[] = "Malformed MGR response";
const char kMissingVersion[] = "Missing korvagt version from MGR";

// The reported kind begins with the word (any case) -> the configured kind
// must be exactly the type.
struct DbmsKindRow {
    const char* word;
    const char* type;
};
// The words are matched as case-insensitive prefixes in this order, and the first match decides; a
// kind that matches no word is never accepted.
const DbmsKindRow kDbmsKinds[] = {
    {"sarvex", "sarvex"}, {"nonstop", "tandemNSK"}, {"sqlserver", "sqlserver"},
    {"db2", "db2"},       {"teradata", "teradata"},
};

// A character that is not a hex digit gives 0 rather than an error, so a garbled version field
// still yields a word.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return 0;
}

// Eight hex characters as a big-endian 32-bit word; other characters count as 0.
uint32_t hexWord(const char* p)
{
    uint32_t word = 0;
    // Each step reads two characters as one byte and shifts the earlier bytes up: "1A2B3C4D" gives
    // 0x1A, then 0x1A2B, 0x1A2B3C and finally 0x1A2B3C4D.
    for (int i = 0; i < 8; i += 2)
        word = word << 8 | uint32_t(hexValue(p[i]) << 4 | hexValue(p[i + 1]));
    return word;
}

} // namespace

QVMgrImp::QVMgrImp(const std::string& host, uint16_t port, const std::string& configuredDbmsType)
    : host_(host), port_(port), configuredDbmsType_(configuredDbmsType)
{
    std::memset(&failedExchange_, 0, sizeof failedExchange_);
}

QVMgrImp::~QVMgrImp() = default;

void QVMgrImp::getFailedExchange(IPC_HANDLE* target) const
{
    if (target)
        *target = failedExchange_;
}

void QVMgrImp::setErrorText(const std::string& text)
{
    std::snprintf(errorText_, sizeof errorText_, "%s", text.c_str());
}

bool QVMgrImp::handshake()
{
    if (host_.empty())
        return false;

    char address[100];
    // The IPC layer takes host and port joined by a dot, as in "dbhost.7809"; a host name long
    // enough to fill the 100 bytes is cut.
    std::snprintf(address, sizeof address, "%s.%hu", host_.c_str(), port_);
    ServingThreadLoan loan; // a silent manager may hold this thread long
    IPC_HANDLE rec;
    std::memset(&rec, 0, sizeof rec);
    rec.protocol = IPC_PROTOCOL_TCP;
    rec.readMode = IPC_MODE_2BYTE;
    if (IPC_client_open(&rec, address) != 0) {
        failedExchange_ = rec;
        return false;
    }

    // Two bytes beyond the reply's room: the TAB appended below and a NUL.
    char reply[kReplyCapacity + 2];
    int32_t count = 0;
    if (IPC_client_writeread(&rec, kVersionRequest, int32_t(sizeof kVersionRequest - 1), reply, kReplyCapacity, &count,
                             kTimeout) != 0) {
        failedExchange_ = rec; // before the close clears its error fields
        state_ = QVMgr::ExchangeFailed;
        IPC_close_handle(&rec);
        return false;
    }
    IPC_close_handle(&rec);

    // The text ends at its first NUL or at the bytes received.
    if (count < 0)
        count = 0;
    // Keeps count within 0..kReplyCapacity, so the NUL search stays inside the bytes read and the
    // TAB that readFields writes at reply[length] stays within reply.
    if (count > kReplyCapacity)
        count = kReplyCapacity;
    const char* nul = static_cast<const char*>(std::memchr(reply, '\0', size_t(count)));
    int32_t length = nul ? int32_t(nul - reply) : count;
    // A reply without the leading OK and TAB, including one shorter than three bytes, is refused
    // before any field is stored.
    if (length < 3 || std::memcmp(reply, "OK\t", 3) != 0) {
        setErrorText(kMalformed);
        state_ = QVMgr::ExchangeFailed;
        return false;
    }
    readFields(reply + 3, length - 3);

    if (field0_.empty() || field1_.empty() || dbmsType_.empty()) {
        setErrorText(kMalformed);
        return false;
    }

    std::string problem = versionProblem();
    if (!problem.empty()) {
        setErrorText(problem);
        state_ = QVMgr::VersionRejected;
        return false;
    }
    return true;
}

void QVMgrImp::readFields(char* text, int32_t length)
{
    text[length] = '\t'; // every field, the last one too, ends with a TAB
    int field = 0;
    const char* start = text;
    // Stops after five fields, so anything after the version field is ignored. The loop reaches
    // text[length], so the TAB written there closes the last field.
    for (char* p = text; p <= text + length && field <= 4; ++p) {
        if (*p != '\t')
            continue;
        std::string value(start, size_t(p - start));
        switch (field) {
        case 0:
            field0_ = value;
            break;
        case 1:
            field1_ = value;
            break;
        case 2:
            dbmsType_ = value;
            break;
        case 3:
            field3_ = value;
            break;
        case 4:
            // A version field of any other length leaves both words as they were, which is 0 until
            // some reply supplies them.
            if (value.size() == 16) {
                versionWord1_ = hexWord(value.data());
                versionWord2_ = hexWord(value.data() + 8);
            }
            break;
        }
        ++field;
        start = p + 1;
    }
}

std::string QVMgrImp::versionProblem() const
{
    // Only the low 24 bits of the second word are compared, so words that differ only in the top
    // byte are still accepted.
    if ((versionWord2_ & 0xFFFFFF) == kRequiredVersion)
        return std::string();
    if (versionWord1_ == 0)
        return kMissingVersion;
    char text[100];
    std::snprintf(text, sizeof text, "Korvagt version is : 0x%.8x, it must be at least : 0x%.8x.", versionWord1_,
                  kRequiredVersion);
    return text;
}

bool QVMgrImp::checkDbmsType(std::string& message)
{
    // The handshake runs only when no kind is stored yet; if it fails, its error text becomes the
    // message.
    if (dbmsType_.empty() && !handshake()) {
        message = errorText_;
        return false;
    }
    const char* needed = nullptr;
    for (const DbmsKindRow& row : kDbmsKinds) {
        // Over the word's length, strncasecmp acts as a prefix test: a reported "SQLSERVER
        // EXPRESS" matches "sqlserver" and needs the configured type "sqlserver".
        if (strncasecmp(dbmsType_.c_str(), row.word, std::strlen(row.word)) == 0) {
            needed = row.type;
            break;
        }
    }
    // The configured kind must equal the table's type exactly, case included: a reported "NonStop
    // SQL" needs "tandemNSK", and a configured "tandemnsk" does not agree.
    const bool agrees = needed && configuredDbmsType_ == needed;
    if (!agrees) {
        message = "Agent DBMS type changed: was " + configuredDbmsType_ + " but is now " + dbmsType_;
        // A connection made without a type fails every agent start: say which
        // type it needs (an update cannot change a connection's type).
        if (needed && (configuredDbmsType_.empty() || configuredDbmsType_ == kUnknownConnectionType))
            message += std::string(". The connection needs the type \"") + needed +
                       "\": delete it and create it again with that type";
    }
    return agrees;
}
