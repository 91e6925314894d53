// The findings of a validation result: the error codes with their
// parameters, in the order the service's error table expects them.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "app/korvessa2_0/agent/channel/RHSError.h"
#include "app/korvessa2_0/compare/mapping/Validation.h"

namespace {

// Error codes of the service's error table.
enum : int {
    ErrAgentMessage = 26,
    ErrAgentRemoteMessage = 27,
    ErrValidationSourceColsRemoteColumnNotFound = 184,
    ErrValidationSourceColsRemoteColumnDatatype = 185,
    ErrValidationTargetColsRemoteColumnNotFound = 186,
    ErrValidationTargetColsRemoteColumnDatatype = 187,
    ErrValidationColsMappingSizeMismatch = 188,
    ErrValidationSourceTableNotExist = 190,
    ErrValidationTargetTableNotExist = 191,
    ErrValidationSourceIndexNotExist = 192,
    ErrValidationTargetIndexNotExist = 193,
    ErrValidationSourceKeysRemoteCount = 194,
    ErrValidationTargetKeysRemoteCount = 195,
    ErrValidationSourceKeysRemoteColNotExist = 196,
    ErrValidationTargetKeysRemoteColNotExist = 197,
    ErrValidationSourceKeysRemoteColDatatype = 198,
    ErrValidationTargetKeysRemoteColDatatype = 199,
    ErrValidationKeysMappingErrorSizeMismatch = 200,
    ErrValidationKeysMappingEmpty = 202,
    ErrValidationColsMappingFormatMismatch = 217,
    ErrValidationRemoteFormatNotSupported = 218,
    ErrValidationFormatAttrIntTooBig = 219,
    ErrValidationFormatAttrNotSupported = 220,
    ErrValidationFormatAttrIntMismatch = 221,
    ErrValidationKeysMappingFormatMismatch = 222,
    ErrValidationRemoteIndexColumnOrder = 224
};

// "of 'name' ", or nothing for a column without a format name.
std::string ofFormat(const std::string& formatName)
{
    // For "DECIMAL" this yields "of 'DECIMAL' " with a trailing space, so the message reads
    // correctly whether or not the fragment is present.
    return formatName.empty() ? std::string() : "of '" + formatName + "' ";
}

void add(ValidationFindings& found, int32_t code, std::vector<ValidationFinding::Param> params = {})
{
    // The parameters are moved into the new finding; codes with no parameters, such as 188, 200
    // and 202, pass none.
    found.push_back({code, std::move(params)});
}

} // namespace

// Reads the stored result together with the Details the failing check filled in; results 1 and 2
// can yield two findings, every other failing result one, and 0 or an unknown result none.
ValidationFindings Validation::findings() const
{
    ValidationFindings found;
    const Details& s = src;
    const Details& t = targ;
    switch (result) {
    case 0:
        break;
    case 1:
    case 2:
        // The agent's error code goes in as a number, followed by its message text.
        add(found, ErrAgentMessage, {errorCode, errorMessage});
        // The remote code and text are added only when the agent's error is a remote one.
        if (errorCode == RHSErrorRemote)
            add(found, ErrAgentRemoteMessage, {errorRemoteCode, errorRemoteMessage});
        break;
    case 3:
        // Results 3 to 6 name the hash or compare column by itself, while the key results further
        // down also name the index.
        add(found, ErrValidationSourceColsRemoteColumnNotFound, {s.columnName, s.tableName});
        break;
    case 4:
        add(found, ErrValidationSourceColsRemoteColumnDatatype, {s.columnName, s.definedType, s.remoteType});
        break;
    case 5:
        add(found, ErrValidationTargetColsRemoteColumnNotFound, {t.columnName, t.tableName});
        break;
    case 6:
        add(found, ErrValidationTargetColsRemoteColumnDatatype, {t.columnName, t.definedType, t.remoteType});
        break;
    case 7:
        add(found, ErrValidationColsMappingSizeMismatch);
        break;
    case 8:
        // The table name used here is the one validate sets before any fetch, so it is present
        // even when nothing was fetched.
        add(found, ErrValidationSourceTableNotExist, {s.tableName});
        break;
    case 9:
        add(found, ErrValidationTargetTableNotExist, {t.tableName});
        break;
    case 10:
        add(found, ErrValidationSourceIndexNotExist, {s.indexName});
        break;
    case 11:
        add(found, ErrValidationTargetIndexNotExist, {t.indexName});
        break;
    case 12:
        // The counts are passed as numbers, key count before index column count, followed by the
        // index name.
        add(found, ErrValidationSourceKeysRemoteCount, {s.keyCount, s.indexColumnCount, s.indexName});
        break;
    case 13:
        add(found, ErrValidationTargetKeysRemoteCount, {t.keyCount, t.indexColumnCount, t.indexName});
        break;
    case 14:
        add(found, ErrValidationSourceKeysRemoteColNotExist, {s.columnName, s.indexName});
        break;
    case 15:
        add(found, ErrValidationTargetKeysRemoteColNotExist, {t.columnName, t.indexName});
        break;
    case 16:
        add(found, ErrValidationSourceKeysRemoteColDatatype, {s.columnName, s.definedType, s.indexName, s.remoteType});
        break;
    case 17:
        add(found, ErrValidationTargetKeysRemoteColDatatype, {t.columnName, t.definedType, t.indexName, t.remoteType});
        break;
    case 18:
        // Both sides share code 224; the first parameter tells which side the column belongs to.
        add(found, ErrValidationRemoteIndexColumnOrder, {"Source", s.columnName, s.indexName});
        break;
    case 19:
        add(found, ErrValidationRemoteIndexColumnOrder, {"Target", t.columnName, t.indexName});
        break;
    case 20:
        add(found, ErrValidationKeysMappingErrorSizeMismatch);
        break;
    case 21:
        add(found, ErrValidationKeysMappingEmpty);
        break;
    default: {
        // 22 to 34 for hash and compare columns, 35 to 47 the same for keys.
        if (result < 22 || result > 47)
            break;
        // Key results are folded onto the column results: 40 becomes 27, a target format the side
        // cannot deliver, and 45 becomes 32.
        int check = result >= 35 ? result - 13 : result;
        // Checks 22 to 26 describe the source and 27 to 31 the target; checks 32 to 34 compare
        // both sides and take their values from s and t directly.
        const char* sideName = check <= 26 ? "Source" : "Target";
        const Details& d = check <= 26 ? s : t;
        switch (check) {
        case 22:
        case 27:
            add(found, ErrValidationRemoteFormatNotSupported,
                {sideName, d.columnName, ofFormat(d.formatName), d.definedType});
            break;
        case 23:
        case 28:
            add(found, ErrValidationFormatAttrIntTooBig,
                {sideName, d.columnName, "precision", d.precision, "precision", d.remotePrecision});
            break;
        case 24:
        case 29:
            add(found, ErrValidationFormatAttrIntTooBig,
                {sideName, d.columnName, "scale", d.scale, "scale", d.remoteScale});
            break;
        case 25:
        case 30:
            add(found, ErrValidationFormatAttrNotSupported, {sideName, d.columnName, d.formatName, "precision"});
            break;
        case 26:
        case 31:
            add(found, ErrValidationFormatAttrNotSupported, {sideName, d.columnName, d.formatName, "scale"});
            break;
        case 32:
            // Only the format mismatch keeps a separate key code, chosen from the unfolded result
            // (45 gives 222, 32 gives 217); precision and scale mismatches use 221 for keys and
            // columns alike.
            add(found, result == 45 ? ErrValidationKeysMappingFormatMismatch : ErrValidationColsMappingFormatMismatch,
                {s.columnName, s.formatName, t.columnName, t.formatName});
            break;
        case 33:
            add(found, ErrValidationFormatAttrIntMismatch,
                {s.columnName, t.columnName, "precision", s.precision, t.precision});
            break;
        case 34:
            add(found, ErrValidationFormatAttrIntMismatch, {s.columnName, t.columnName, "scale", s.scale, t.scale});
            break;
        }
    }
    }
    return found;
}
