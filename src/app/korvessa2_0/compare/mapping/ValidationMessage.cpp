// The message of a validation result: its error elements with their
// parameters, in the order the service's error table expects them.
#include <string>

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
    return formatName.empty() ? std::string() : "of '" + formatName + "' ";
}

} // namespace

SoapError Validation::formatMessage() const
{
    SoapError error("Validation");
    const Details& s = src;
    const Details& t = targ;
    switch (result) {
    case 0:
        break;
    case 1:
    case 2:
        error.add(ErrAgentMessage, errorCode, errorMessage.c_str());
        if (errorCode == RHSErrorRemote)
            error.add(ErrAgentRemoteMessage, errorRemoteCode, errorRemoteMessage.c_str());
        break;
    case 3:
        error.add(ErrValidationSourceColsRemoteColumnNotFound, s.columnName.c_str(), s.tableName.c_str());
        break;
    case 4:
        error.add(ErrValidationSourceColsRemoteColumnDatatype, s.columnName.c_str(), s.definedType.c_str(),
                  s.remoteType.c_str());
        break;
    case 5:
        error.add(ErrValidationTargetColsRemoteColumnNotFound, t.columnName.c_str(), t.tableName.c_str());
        break;
    case 6:
        error.add(ErrValidationTargetColsRemoteColumnDatatype, t.columnName.c_str(), t.definedType.c_str(),
                  t.remoteType.c_str());
        break;
    case 7:
        error.add(ErrValidationColsMappingSizeMismatch);
        break;
    case 8:
        error.add(ErrValidationSourceTableNotExist, s.tableName.c_str());
        break;
    case 9:
        error.add(ErrValidationTargetTableNotExist, t.tableName.c_str());
        break;
    case 10:
        error.add(ErrValidationSourceIndexNotExist, s.indexName.c_str());
        break;
    case 11:
        error.add(ErrValidationTargetIndexNotExist, t.indexName.c_str());
        break;
    case 12:
        error.add(ErrValidationSourceKeysRemoteCount, s.keyCount, s.indexColumnCount, s.indexName.c_str());
        break;
    case 13:
        error.add(ErrValidationTargetKeysRemoteCount, t.keyCount, t.indexColumnCount, t.indexName.c_str());
        break;
    case 14:
        error.add(ErrValidationSourceKeysRemoteColNotExist, s.columnName.c_str(), s.indexName.c_str());
        break;
    case 15:
        error.add(ErrValidationTargetKeysRemoteColNotExist, t.columnName.c_str(), t.indexName.c_str());
        break;
    case 16:
        error.add(ErrValidationSourceKeysRemoteColDatatype, s.columnName.c_str(), s.definedType.c_str(),
                  s.indexName.c_str(), s.remoteType.c_str());
        break;
    case 17:
        error.add(ErrValidationTargetKeysRemoteColDatatype, t.columnName.c_str(), t.definedType.c_str(),
                  t.indexName.c_str(), t.remoteType.c_str());
        break;
    case 18:
        error.add(ErrValidationRemoteIndexColumnOrder, "Source", s.columnName.c_str(), s.indexName.c_str());
        break;
    case 19:
        error.add(ErrValidationRemoteIndexColumnOrder, "Target", t.columnName.c_str(), t.indexName.c_str());
        break;
    case 20:
        error.add(ErrValidationKeysMappingErrorSizeMismatch);
        break;
    case 21:
        error.add(ErrValidationKeysMappingEmpty);
        break;
    default: {
        // 22 to 34 for hash and compare columns, 35 to 47 the same for keys.
        if (result < 22 || result > 47)
            break;
        int check = result >= 35 ? result - 13 : result;
        const char* sideName = check <= 26 ? "Source" : "Target";
        const Details& d = check <= 26 ? s : t;
        switch (check) {
        case 22:
        case 27:
            error.add(ErrValidationRemoteFormatNotSupported, sideName, d.columnName.c_str(),
                      ofFormat(d.formatName).c_str(), d.definedType.c_str());
            break;
        case 23:
        case 28:
            error.add(ErrValidationFormatAttrIntTooBig, sideName, d.columnName.c_str(), "precision", d.precision,
                      "precision", d.remotePrecision);
            break;
        case 24:
        case 29:
            error.add(ErrValidationFormatAttrIntTooBig, sideName, d.columnName.c_str(), "scale", d.scale, "scale",
                      d.remoteScale);
            break;
        case 25:
        case 30:
            error.add(ErrValidationFormatAttrNotSupported, sideName, d.columnName.c_str(), d.formatName.c_str(),
                      "precision");
            break;
        case 26:
        case 31:
            error.add(ErrValidationFormatAttrNotSupported, sideName, d.columnName.c_str(), d.formatName.c_str(),
                      "scale");
            break;
        case 32:
            error.add(result == 45 ? ErrValidationKeysMappingFormatMismatch : ErrValidationColsMappingFormatMismatch,
                      s.columnName.c_str(), s.formatName.c_str(), t.columnName.c_str(), t.formatName.c_str());
            break;
        case 33:
            error.add(ErrValidationFormatAttrIntMismatch, s.columnName.c_str(), t.columnName.c_str(), "precision",
                      s.precision, t.precision);
            break;
        case 34:
            error.add(ErrValidationFormatAttrIntMismatch, s.columnName.c_str(), t.columnName.c_str(), "scale", s.scale,
                      t.scale);
            break;
        }
    }
    }
    return error;
}
