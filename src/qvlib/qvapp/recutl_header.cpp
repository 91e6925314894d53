// The standard record header of the trail record utilities (component
// qvapp.util.rec): building, measuring and printing it.
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "qvlib/qvapp/recutl.h"
#include "qvlib/qvlog/LegacyErrorHandling.h"
#include "qvlib/qvstd/file_def.h"
#include "qvlib/qvstd/std_rec_hdr.h"
#include "qvlib/qvstd/timecnv.h"

namespace {

// Six io_type values give partition 4 in qvBuildStdHdr, and every other value gives 0.
bool isDataOperation(int32_t type)
{
    return type == 3 || type == 5 || type == 10 || type == 11 || type == 15 || type == 115;
}

// A header byte as a character, "." when it is not printable.
char shown(unsigned char c)
{
    // isprint gets the unsigned byte value, so bytes above 127 are valid input. Such bytes still
    // show as '.' unless printable, with their hex printed beside them.
    return std::isprint(c) ? static_cast<char>(c) : '.';
}

} // namespace

int32_t qvGetHdrLength(const std_rec_hdr* hdr)
{
    // The result counts the fixed part, the table name and its terminator. hdr->table must
    // therefore already hold a terminated string.
    return STD_REC_HDR_FIXED_LENGTH + 1 + static_cast<int32_t>(std::strlen(hdr->table));
}

int32_t qvBuildStdHdr(const file_def* table, int64_t auditTs, std_rec_hdr* hdr, int32_t ioType, int32_t recLen,
                      int32_t origNode, char beforeAfter, int32_t auditRba, int32_t undoFlag, int32_t continued,
                      int32_t recCount, int32_t* length)
{
    // Only the fixed part is zeroed. The table name is written later by strcpy, so buffer bytes
    // past its terminator keep their old contents.
    std::memset(hdr, 0, STD_REC_HDR_FIXED_LENGTH);
    hdr->hdr_ind = 'E';
    // Example: ioType 5 gives partition 4, and ioType 2 gives 0.
    hdr->partition = isDataOperation(ioType) ? 4 : 0;
    hdr->undoflag = static_cast<uint8_t>(undoFlag);
    hdr->before_after_ind = beforeAfter;
    hdr->rec_len = recLen;
    // The int arguments are cut to one byte each, so 300 is stored as 44. io_type and orig_io_type
    // always start equal.
    hdr->io_type = static_cast<uint8_t>(ioType);
    hdr->orig_io_type = static_cast<uint8_t>(ioType);
    hdr->orig_node = static_cast<uint8_t>(origNode);
    hdr->audit_ts = auditTs;
    hdr->audit_rba = auditRba;
    hdr->trans_ind = ' ';
    hdr->format_type = 'R';
    hdr->syskey_len = static_cast<uint8_t>(table->syskey);
    hdr->incomplete_ind = 0;
    hdr->continued = static_cast<uint8_t>(continued);
    hdr->rec_count = static_cast<uint8_t>(recCount);
    // The length is measured on the copied name, so *length and the return value describe the
    // header as written.
    std::strcpy(hdr->table, table->tandem_file);
    *length = qvGetHdrLength(hdr);
    return *length;
}

const char* qvGetHdrVariableName(int32_t token)
{
    // Only tokens 10000 to 10003 have names.
    switch (token) {
    case 10000:
        return "QVS_TRANS_TIMESTAMP";
    case 10001:
        return "QVS_TRANS_RBA";
    case 10002:
        return "QVS_OP_TYPE";
    case 10003:
        return "QVS_BEFORE_AFTER_IND";
    default:
        return "<unknown variable>";
    }
}

void qvRecPrintStdHdr(const std_rec_hdr* hdr, const char* trailName, uint32_t rba)
{
    // The same rule of 67 underscores frames the block above and below.
    const std::string line(67, '_');
    char time[64];
    TIMECNV_jts_to_text(hdr->audit_ts, time);
    char typeName[32];
    // The 32-byte buffer has room for the up to 17 bytes that qvRecGetTextFromRecordType copies.
    qvRecGetTextFromRecordType(hdr->io_type, typeName);
    // Widens through unsigned char, so a byte such as 0xE5 prints as xe5 rather than a
    // sign-extended value.
    const auto byte = [](char c) { return static_cast<unsigned short>(static_cast<unsigned char>(c)); };
    qvInfoNoLog("%s\n", line.c_str());
    qvInfoNoLog("Trail name :  %s\n", trailName != nullptr ? trailName : "");
    qvInfoNoLog("Hdr-Ind    :     %c  (x%02hx)     Partition  :     %c  (x%02hx) \n", shown(hdr->hdr_ind),
                byte(hdr->hdr_ind), shown(hdr->partition), static_cast<unsigned short>(hdr->partition));
    qvInfoNoLog("UndoFlag   :     %c  (x%02hx)     BeforeAfter:     %c  (x%02hx) \n", shown(hdr->undoflag),
                static_cast<unsigned short>(hdr->undoflag), shown(hdr->before_after_ind), byte(hdr->before_after_ind));
    // rec_len is shown as an unsigned 16-bit value, so only its low 16 bits appear, in decimal and
    // hex.
    qvInfoNoLog("RecLength  : %5hu (x%04hx)    IO Time    : %s  \n", static_cast<unsigned short>(hdr->rec_len),
                static_cast<unsigned short>(hdr->rec_len), time);
    qvInfoNoLog("IOType     : %5hd  (x%02hx)     OrigNode   : %5hd  (x%02hx)\n", static_cast<short>(hdr->io_type),
                static_cast<unsigned short>(hdr->io_type), static_cast<short>(hdr->orig_node),
                static_cast<unsigned short>(hdr->orig_node));
    qvInfoNoLog("TransInd   :     %c  (x%02hx)     FormatType :     %c  (x%02hx)\n", shown(hdr->trans_ind),
                byte(hdr->trans_ind), shown(hdr->format_type), byte(hdr->format_type));
    qvInfoNoLog("SyskeyLen  : %5hd  (x%02hx)     Incomplete :     %c  (x%02hx)\n", static_cast<short>(hdr->syskey_len),
                static_cast<unsigned short>(hdr->syskey_len), shown(hdr->incomplete_ind),
                static_cast<unsigned short>(hdr->incomplete_ind));
    char position[32];
    // audit_pos is formatted on its own with PRId64, so its 64-bit width prints the same on every
    // platform.
    std::snprintf(position, sizeof position, "%" PRId64, hdr->audit_pos);
    qvInfoNoLog("AuditRBA   : %10ld       AuditPos   : %s\n", static_cast<long>(hdr->audit_rba), position);
    // Any nonzero continued value prints as Y, and zero prints as N.
    qvInfoNoLog("Continued  :     %c  (x%02hx)     RecCount   :   %3hu  (x%02hx)\n", hdr->continued ? 'Y' : 'N',
                static_cast<unsigned short>(hdr->continued), static_cast<unsigned short>(hdr->rec_count),
                static_cast<unsigned short>(hdr->rec_count));
    // On the summary line typeName is cut or padded to exactly 18 characters. rba is the position
    // passed by the caller, not a header field.
    qvInfoNoLog("\n%s %-18.18s Len %5hu RBA %u\n", time, typeName, static_cast<unsigned short>(hdr->rec_len), rba);
    qvInfoNoLog("Name: %s\n", hdr->table);
    qvInfoNoLog("%s\n\n", line.c_str());
}
