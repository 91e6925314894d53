// Trail record utilities (component qvapp.util.rec).
#include "qvlib/qvapp/recutl.h"

#include <cstring>

#include "qvlib/qvapp/pcsutl.h"
#include "qvlib/qvlog/qvmsg.h"
#include "qvlib/qvstd/file_def.h"
#include "qvlib/qvstd/numcnv.h"

static const char kComponent[] = "qvapp.util.rec";
static const char kVersion[] = "recutl.cpp 1.0";

// The returned name is static. text, when not null, needs 17 bytes for the longest name,
// "QVSSequenceValue"; an unlisted type gives "UnKnown".
const char* qvRecGetTextFromRecordType(int32_t type, char* text)
{
    struct Name {
        int32_t type;
        const char* name;
    };
    static const Name kNames[] = {
        {1, "Abort"},           {2, "Commit"},
        {3, "Delete"},          {5, "Insert"},
        {6, "Prepared"},        {8, "TransBegin"},
        {10, "Update"},         {11, "UpdateComp"},
        {15, "FieldComp"},      {90, "QVSSQLCol"},
        {100, "QVSPurgedata"},  {115, "QVSKeyFieldComp"},
        {116, "LobData"},       {132, "QVSSequenceValue"},
        {150, "RestartAbend"},  {151, "RestartOK"},
        {152, "RecoveryEnd"},   {160, "DDL OP"},
        {200, "BulkIO"},        {201, "QVSFileClose"},
        {251, "LibCloseTrace"},
    };
    const char* name = "UnKnown";
    for (const Name& n : kNames)
        if (n.type == type)
            name = n.name;
    if (text)
        std::strcpy(text, name);
    return name;
}

int qvValidateOptype(const file_def* table, int32_t type)
{
    // A zero colid_type accepts every type. Otherwise deletes (3), inserts (5) and the update
    // kinds (10, 11, 15, 115) follow their flags, and every other type, commits included, is
    // refused.
    if (table->trig.colid_type == 0)
        return 1;
    switch (type) {
    case 3:
        return table->trig.do_deletes ? 1 : 0;
    case 5:
        return table->trig.do_inserts ? 1 : 0;
    case 10:
    case 11:
    case 15:
    case 115:
        return table->trig.do_updates ? 1 : 0;
    default:
        return 0;
    }
}

namespace {
int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace

int32_t qvHexStrToBin(const char* text, int32_t length, void* buffer, int32_t size)
{
    // An odd last digit is ignored. Example: "0aFf" with length 4 gives 0x0A and 0xFF and returns
    // 2. A bad digit returns -1 without a message, after the bytes before it were already written.
    int32_t count = length > 0 ? length / 2 : 0;
    if (size < count) {
        qvRaisePcsMessage1072(QV_SOURCE_CONTEXT(kComponent, kVersion, "qvHexStrToBin"), size, count, QV_MSG_POST);
        return -1;
    }
    unsigned char* out = static_cast<unsigned char*>(buffer);
    for (int32_t i = 0; i < count; ++i) {
        int high = hexDigit(text[2 * i]), low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return -1;
        out[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return count;
}

void qvHexStrSwapByte(void* buffer, int32_t length)
{
    unsigned char* b = static_cast<unsigned char*>(buffer);
    // Each full 4-byte group has its two halves swapped: 01 02 03 04 becomes 03 04 01 02. Up to
    // three trailing bytes stay as they are.
    for (int32_t i = 0; i + 4 <= length; i += 4) {
        unsigned char t0 = b[i], t1 = b[i + 1];
        b[i] = b[i + 2];
        b[i + 1] = b[i + 3];
        b[i + 2] = t0;
        b[i + 3] = t1;
    }
}

int32_t qvGetKeyValsMaxLength(const file_def* table)
{
    // Adding 1027 and truncating to a multiple of 1024: fetch length 1000 with 5 key columns gives
    // 2037, which becomes 1024.
    int32_t total = table->fetch_rec_len_ext + 2 * table->num_key_cols + 1027;
    return total / 1024 * 1024;
}

char* qvFormatInt64Padded(int64_t value, char* text, int32_t width)
{
    int n = NUMCNV_format_i64(text, value);
    // Leading zeros pad the number to width, so 42 with width 5 gives "00042", and text needs
    // width+1 bytes. memmove is used because the source and destination overlap; a longer number
    // is left unchanged.
    if (width > 1 && n < width) {
        std::memmove(text + (width - n), text, static_cast<size_t>(n) + 1);
        std::memset(text, '0', static_cast<size_t>(width - n));
    }
    return text;
}
