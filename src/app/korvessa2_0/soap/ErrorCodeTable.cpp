/*
 * Defines the fixed table of numbered messages, error texts and UI phrase labels alike, which the
 * rest of the program looks up by code. Each entry carries a code, a name, a printf-style text and
 * a pointer to an array describing every argument that the text's conversions consume, in order.
 * The argument arrays come first so that entries can point at them; entries whose text has no
 * conversions carry nullptr and a count of 0. errorCodeEntries and errorCodeEntryCount expose the
 * whole array, while findErrorCodeEntry binary-searches it, which requires the entries to stay in
 * ascending code order.
 */
#include "app/korvessa2_0/soap/ErrorCodeTable.h"

#include <algorithm>
#include <iterator>

namespace {

// Arguments for entry 1, in the order its text consumes them: the word before the quotes, then the
// quoted name. Each element's second member gives the argument's kind and its third the conversion
// it fills. The first member is 0 everywhere except the test array's star conversions. The entry's
// count, 2 here, must equal this array's length.
const ErrorParamKind kErrStillReferencedParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 2 takes the same two strings; for example, ("Group", "g1") gives "Group 'g1' does not
// exist".
const ErrorParamKind kErrObjDoesNotExistParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 3 takes two strings, the same shape as entries 1 and 2.
const ErrorParamKind kErrObjAlreadyExistsParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 4's single string fills the word ahead of "handle not valid."
const ErrorParamKind kErrInvalidHandleParams[] = {{0, kParamString, "%s"}};
// Entry 6 takes a string, then a 32-bit integer for %d; for example, ("count", 1) gives "count
// must be 1".
const ErrorParamKind kErrHandleRangeParams[] = {{0, kParamString, "%s"}, {0, kParamInt32, "%d"}};
// Entry 9 takes one string, placed inside the quotes after "Cannot connect to".
const ErrorParamKind kErrCannotConnectParams[] = {{0, kParamString, "%s"}};
// Entry 12 takes the pair's name first, then the group's, matching the order of the two quoted %s
// in its text.
const ErrorParamKind kErrComparePairExistsParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 13 starts with the 32-bit id for %d and then the group name, the reverse of entry 12's
// string-first order; callers must pass the values in this order.
const ErrorParamKind kErrComparePairIdNotExistsParams[] = {{0, kParamInt32, "%d"}, {0, kParamString, "%s"}};
// Entry 15 takes the element name, which is placed between angle brackets.
const ErrorParamKind kErrElementIsNullParams[] = {{0, kParamString, "%s"}};
// Entry 16 takes the manager as a string and the port as a 32-bit integer.
const ErrorParamKind kErrCannotStartAgentParams[] = {{0, kParamString, "%s"}, {0, kParamInt32, "%d"}};
// Entry 17 has the same manager-then-port shape as entry 16.
const ErrorParamKind kErrMetaCatalogsLookupFailedParams[] = {{0, kParamString, "%s"}, {0, kParamInt32, "%d"}};
// Entry 18 adds the catalog as a third string after manager and port.
const ErrorParamKind kErrMetaSchemasLookupFailedParams[] = {
    {0, kParamString, "%s"}, {0, kParamInt32, "%d"}, {0, kParamString, "%s"}};
// Entry 19 extends that list with the schema, making four arguments in all.
const ErrorParamKind kErrMetaTablesLookupFailedParams[] = {
    {0, kParamString, "%s"}, {0, kParamInt32, "%d"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 20 takes manager, port, catalog, schema and table: five arguments whose order mirrors the
// text from left to right.
const ErrorParamKind kErrMetaColumnsLookupFailedParams[] = {{0, kParamString, "%s"},
                                                            {0, kParamInt32, "%d"},
                                                            {0, kParamString, "%s"},
                                                            {0, kParamString, "%s"},
                                                            {0, kParamString, "%s"}};
// Entry 21 repeats entry 20's five-argument shape for the index lookup text.
const ErrorParamKind kErrMetaIndexesLookupFailedParams[] = {{0, kParamString, "%s"},
                                                            {0, kParamInt32, "%d"},
                                                            {0, kParamString, "%s"},
                                                            {0, kParamString, "%s"},
                                                            {0, kParamString, "%s"}};
// Entry 22 puts the 32-bit code before the string, matching "(%d, %s)".
const ErrorParamKind kErrAgentCommErrorParams[] = {{0, kParamInt32, "%d"}, {0, kParamString, "%s"}};
// Entry 23 takes a string, an integer, then two strings, the last of which lands inside the
// closing parentheses.
const ErrorParamKind kErrUnhandledKorvExceptionParams[] = {
    {0, kParamString, "%s"}, {0, kParamInt32, "%d"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 24 drops the final string of entry 23's shape, keeping three arguments.
const ErrorParamKind kErrUnhandledRWExceptionParams[] = {
    {0, kParamString, "%s"}, {0, kParamInt32, "%d"}, {0, kParamString, "%s"}};
// Entry 25 takes a string, then an integer: the two values in its parentheses.
const ErrorParamKind kErrUnhandledExceptionParams[] = {{0, kParamString, "%s"}, {0, kParamInt32, "%d"}};
// Entry 26 takes an integer code followed by the message string.
const ErrorParamKind kErrAgentMessageParams[] = {{0, kParamInt32, "%d"}, {0, kParamString, "%s"}};
// Entry 27 has the same code-then-text shape as entry 26.
const ErrorParamKind kErrAgentRemoteMessageParams[] = {{0, kParamInt32, "%d"}, {0, kParamString, "%s"}};
// Entry 30 takes the integer for %d, then the string after the colon.
const ErrorParamKind kErrPersistenceParams[] = {{0, kParamInt32, "%d"}, {0, kParamString, "%s"}};
// Entry 32 takes the word and the quoted name, as entry 1 does.
const ErrorParamKind kErrObjectChangedParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 33 takes the 32-bit index shown in Names[%d], then the name in parentheses; (2, "schema")
// reads "Names[2] (schema) is empty."
const ErrorParamKind kMetaLookupParamErrorParams[] = {{0, kParamInt32, "%d"}, {0, kParamString, "%s"}};
// Entry 158 takes the duplicated partition names as one string.
const ErrorParamKind kDuplicatePartitionNamesParams[] = {{0, kParamString, "%s"}};
// Entry 167 takes the leading word, then the quoted index name.
const ErrorParamKind kErrValidationIndexMissingParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 168's single string is the word that starts its long text.
const ErrorParamKind kErrValidationSchemaChangedParams[] = {{0, kParamString, "%s"}};
// Entry 170 takes one string, shown inside quotes and parentheses.
const ErrorParamKind kWebServiceClientErrorParams[] = {{0, kParamString, "%s"}};
// Entry 171 takes three 32-bit integers for the three %I32d of its run id. I32 is the Microsoft
// printf size prefix for a 32-bit value, which matches the Int32 kind.
const ErrorParamKind kRunIDDoesNotExistParams[] = {
    {0, kParamInt32, "%I32d"}, {0, kParamInt32, "%I32d"}, {0, kParamInt32, "%I32d"}};
// Entry 172 takes the quoted job name, then the three 32-bit parts of the run it is already
// running as.
const ErrorParamKind kJobAlreadyRunningParams[] = {
    {0, kParamString, "%s"}, {0, kParamInt32, "%I32d"}, {0, kParamInt32, "%I32d"}, {0, kParamInt32, "%I32d"}};
// Entry 175 takes the word and the quoted name, as in entry 1.
const ErrorParamKind kErrCantDeleteARunningJobParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 177 takes the same two strings: the word, then the rejected name.
const ErrorParamKind kErrInvalidNameParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 178 takes the report file name.
const ErrorParamKind kErrCannotCreateReportFileParams[] = {{0, kParamString, "%s"}};
// Entry 179 takes the word, the 32-bit maximum length, then the name itself; ("Job", 32, "x")
// gives "Job name cannot be more than 32 characters 'x'".
const ErrorParamKind kErrNameTooLongParams[] = {
    {0, kParamString, "%s"}, {0, kParamInt32, "%d"}, {0, kParamString, "%s"}};
// Entry 180 takes two strings: the first quoted ahead of "reading" and the second quoted after it.
const ErrorParamKind kErrCouldNotReadFileParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 181 has the same two-string shape as entry 180, around "writing a file in".
const ErrorParamKind kErrCouldNotWriteFileParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 184 takes the column name, then the table name.
const ErrorParamKind kErrValidationSourceColsRemoteColumnNotFoundParams[] = {{0, kParamString, "%s"},
                                                                             {0, kParamString, "%s"}};
// Entry 185 takes the column, its datatype, then the table's datatype: three strings in text
// order.
const ErrorParamKind kErrValidationSourceColsRemoteColumnDatatypeParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 186 mirrors entry 184 for the target side.
const ErrorParamKind kErrValidationTargetColsRemoteColumnNotFoundParams[] = {{0, kParamString, "%s"},
                                                                             {0, kParamString, "%s"}};
// Entry 187 mirrors entry 185 for the target side.
const ErrorParamKind kErrValidationTargetColsRemoteColumnDatatypeParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 189 alternates names and datatypes: source column, its type, target column, its type.
const ErrorParamKind kErrValidationColsMappingDatatypeMismatchParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entries 190 to 193 each take just the table or index name.
const ErrorParamKind kErrValidationSourceTableNotExistParams[] = {{0, kParamString, "%s"}};
const ErrorParamKind kErrValidationTargetTableNotExistParams[] = {{0, kParamString, "%s"}};
const ErrorParamKind kErrValidationSourceIndexNotExistParams[] = {{0, kParamString, "%s"}};
const ErrorParamKind kErrValidationTargetIndexNotExistParams[] = {{0, kParamString, "%s"}};
// Entry 194 takes the two 32-bit counts first, key columns then actual columns, and the index name
// last.
const ErrorParamKind kErrValidationSourceKeysRemoteCountParams[] = {
    {0, kParamInt32, "%d"}, {0, kParamInt32, "%d"}, {0, kParamString, "%s"}};
// Entry 195 has entry 194's shape: two integers, then the index name.
const ErrorParamKind kErrValidationTargetKeysRemoteCountParams[] = {
    {0, kParamInt32, "%d"}, {0, kParamInt32, "%d"}, {0, kParamString, "%s"}};
// Entry 196 takes the key column, then the index it is missing from.
const ErrorParamKind kErrValidationSourceKeysRemoteColNotExistParams[] = {{0, kParamString, "%s"},
                                                                          {0, kParamString, "%s"}};
// Entry 197 has the same column-then-index shape as entry 196.
const ErrorParamKind kErrValidationTargetKeysRemoteColNotExistParams[] = {{0, kParamString, "%s"},
                                                                          {0, kParamString, "%s"}};
// Entry 198 takes four strings: the key column, its datatype, the index, and that column's
// datatype in the index.
const ErrorParamKind kErrValidationSourceKeysRemoteColDatatypeParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 199 repeats entry 198's four-string shape for the target side.
const ErrorParamKind kErrValidationTargetKeysRemoteColDatatypeParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 201 takes the source key column and its type, then the target key column and its type.
const ErrorParamKind kErrValidationKeysMappingErrorDatatypeMismatchParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entries 203 and 204 each take the Enscribe compare pair's name.
const ErrorParamKind kErrEnscribeWithUserKeysSortServerParams[] = {{0, kParamString, "%s"}};
const ErrorParamKind kErrEnscribeWithUserKeysDoCoosStepParams[] = {{0, kParamString, "%s"}};
// Entries 212, 215 and 216 likewise take only the compare pair's name.
const ErrorParamKind kErrDeltaProcessingSortServerParams[] = {{0, kParamString, "%s"}};
const ErrorParamKind kErrEnscribeServerSortWithPredicateParams[] = {{0, kParamString, "%s"}};
const ErrorParamKind kErrSQLMPServerSortWithPredicateParams[] = {{0, kParamString, "%s"}};
// Entry 217 takes four strings, each column followed by its comparison format in parentheses.
const ErrorParamKind kErrValidationColsMappingFormatMismatchParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 218 takes the side word, the column, the format and the datatype: four strings in text
// order.
const ErrorParamKind kErrValidationRemoteFormatNotSupportedParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 219 has six arguments of mixed kinds: three strings, an integer, a string and an integer.
// ("Source", "c", "length", 40, "length", 32) reads "Source column 'c': length of 40 is greater
// than the max length of 32."
const ErrorParamKind kErrValidationFormatAttrIntTooBigParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"},
                                                                  {0, kParamString, "%s"}, {0, kParamInt32, "%d"},
                                                                  {0, kParamString, "%s"}, {0, kParamInt32, "%d"}};
// Entry 220 takes the side word, the column, the agent format, then the unsupported attribute.
const ErrorParamKind kErrValidationFormatAttrNotSupportedParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 221 takes two column names and the attribute as strings, then the two mismatched values as
// 32-bit integers.
const ErrorParamKind kErrValidationFormatAttrIntMismatchParams[] = {{0, kParamString, "%s"},
                                                                    {0, kParamString, "%s"},
                                                                    {0, kParamString, "%s"},
                                                                    {0, kParamInt32, "%d"},
                                                                    {0, kParamInt32, "%d"}};
// Entry 222 takes the source key column and its format, then the target key column and its format.
const ErrorParamKind kErrValidationKeysMappingFormatMismatchParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 223 takes the word before "table info", then the missing attribute.
const ErrorParamKind kErrTableInfoAttributeMissingParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 224 takes three strings: the side word, the column and the index.
const ErrorParamKind kErrValidationRemoteIndexColumnOrderParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 225 takes the compare pair's name.
const ErrorParamKind kErrNoKeyColumnsParams[] = {{0, kParamString, "%s"}};
// Entry 228 takes the connection's name, then the type it cannot become.
const ErrorParamKind kErrCannotChangeConnectionDBTypeParams[] = {{0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 229 takes three strings: the leading word, the group, and the refused type.
const ErrorParamKind kErrCannotChangeGroupDBTypeParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 230 also takes three strings; its first and third both fill connection-type words around
// the quoted job name.
const ErrorParamKind kErrCannotChangeJobDBTypeParams[] = {
    {0, kParamString, "%s"}, {0, kParamString, "%s"}, {0, kParamString, "%s"}};
// Entry 231 takes the manager address as a string, the port after the colon as a 32-bit integer,
// then the reason text.
const ErrorParamKind kErrAgentVersionParams[] = {
    {0, kParamString, "%s"}, {0, kParamInt32, "%d"}, {0, kParamString, "%s"}};
// Entry 232 takes the failure text that follows "failed with:".
const ErrorParamKind kErrRunJobModifyFailedParams[] = {{0, kParamString, "%s"}};

// The test fault's parameters: one of every argument kind, with width and
// precision arguments before the tenth to twelfth.
const ErrorParamKind kErrTest1Params[] = {
    {0, kParamUInt64, "%I64X"},   {0, kParamUInt64, "%I64u"}, {0, kParamInt32, "%I32d"}, {0, kParamUInt32, "%I32u"},
    {0, kParamInt16, "%hd"},      {0, kParamUInt16, "%hu"},   {0, kParamInt8, "%ud"},    {0, kParamUInt8, "%uu"},
    {0, kParamString, "%s"},      {2, kParamString, "%.*s"},  {1, kParamString, "%*s"},  {3, kParamString, "%*.*s"},
    {0, kParamString, "%10.10s"}, {0, kParamPointer, "%p"},   {0, kParamDouble, "%e"},   {0, kParamLongDouble, "%e"},
    {0, kParamIntPtr, "%Id"},     {0, kParamUIntPtr, "%IX"},
};

// Entries must stay in strictly ascending code order, because findErrorCodeEntry binary-searches
// this array. Gaps are allowed, as from 139 to 143, and a skipped code finds nothing. Each entry's
// count must equal its argument array's length. The last flag is true on the Phrase label entries,
// which have no arguments, and false on the message entries.
const ErrorCodeEntry kEntries[] = {
    {1, "ErrStillReferenced", "%s '%s' still referenced, you cannot delete it.", kErrStillReferencedParams, 2, false},
    {2, "ErrObjDoesNotExist", "%s '%s' does not exist", kErrObjDoesNotExistParams, 2, false},
    {3, "ErrObjAlreadyExists", "%s '%s' already exists", kErrObjAlreadyExistsParams, 2, false},
    {4, "ErrInvalidHandle", "%s handle not valid.", kErrInvalidHandleParams, 1, false},
    {5, "ErrMissingSoapHeader", "SOAP HEADER missing", nullptr, 0, false},
    {6, "ErrHandleRange", "%s must be %d", kErrHandleRangeParams, 2, false},
    {7, "ErrBadPassword", "Bad password", nullptr, 0, false},
    {8, "ErrBadAuthHandle", "Bad authorization handle", nullptr, 0, false},
    {9, "ErrCannotConnect", "Cannot connect to '%s'", kErrCannotConnectParams, 1, false},
    {10, "ErrCannotStartMetalookup", "Cannot start meta lookup", nullptr, 0, false},
    {11, "ErrGroupNotEmpty", "Group must be created empty", nullptr, 0, false},
    {12, "ErrComparePairExists", "There is already a compare pair named '%s' in group '%s'",
     kErrComparePairExistsParams, 2, false},
    {13, "ErrComparePairIdNotExists", "Compare pair with id %d does not exist in group '%s'",
     kErrComparePairIdNotExistsParams, 2, false},
    {14, "ErrComparePairIdNotZero", "Compare pair id must be 0 to create", nullptr, 0, false},
    {15, "ErrElementIsNull", "Element <%s> cannot be NULL", kErrElementIsNullParams, 1, false},
    {16, "ErrCannotStartAgent", "Cannot start RHS agent, mgr=%s, port=%d", kErrCannotStartAgentParams, 2, false},
    {17, "ErrMetaCatalogsLookupFailed", "Catalog lookup failed, mgr=%s, port=%d", kErrMetaCatalogsLookupFailedParams, 2,
     false},
    {18, "ErrMetaSchemasLookupFailed", "Schema lookup failed, mgr=%s, port=%d, catalog=%s",
     kErrMetaSchemasLookupFailedParams, 3, false},
    {19, "ErrMetaTablesLookupFailed", "Tables lookup failed, mgr=%s, port=%d, catalog=%s, schema=%s",
     kErrMetaTablesLookupFailedParams, 4, false},
    {20, "ErrMetaColumnsLookupFailed", "Column lookup failed, mgr=%s, port=%d, catalog=%s, schema=%s, table=%s",
     kErrMetaColumnsLookupFailedParams, 5, false},
    {21, "ErrMetaIndexesLookupFailed", "Index lookup failed, mgr=%s, port=%d, catalog=%s, schema=%s, table=%s",
     kErrMetaIndexesLookupFailedParams, 5, false},
    {22, "ErrAgentCommError", "Communication error (%d, %s)", kErrAgentCommErrorParams, 2, false},
    {23, "ErrUnhandledKorvException", "Unhandled korvessa exception (%s, %d): %s(%s)", kErrUnhandledKorvExceptionParams,
     4, false},
    {24, "ErrUnhandledRWException", "Unhandled RW exception (%s, %d): %s", kErrUnhandledRWExceptionParams, 3, false},
    {25, "ErrUnhandledException", "Unhandled exception (%s, %d)", kErrUnhandledExceptionParams, 2, false},
    {26, "ErrAgentMessage", "Agent message (%d): %s", kErrAgentMessageParams, 2, false},
    {27, "ErrAgentRemoteMessage", "Agent remote message (%d): %s", kErrAgentRemoteMessageParams, 2, false},
    {28, "ErrDbLoginFailed", "Could not log into database, check username and password", nullptr, 0, false},
    {29, "ErrTest1",
     "Test fault with parameters. int64: 0x%I64X, uint64: %I64u, int32: %I32d, uint32: %I32u, int16: %hd, uint16: %hu, "
     "int8 %ud, uint8 %uu, char * %s, char * %.*s, char * %*s, char * %*.*s, char * %10.10s, void * 0x%p, double %e, "
     "long double %e, ptrdiff_t %Id, size_t %IX.",
     kErrTest1Params, 18, false},
    {30, "ErrPersistence", "Error from persistence database (%d: %s)", kErrPersistenceParams, 2, false},
    {31, "InternalError", "Internal error.", nullptr, 0, false},
    {32, "ErrObjectChanged", "%s '%s' has changed since it was selected, please try again.", kErrObjectChangedParams, 2,
     false},
    {33, "MetaLookupParamError", "Names parameter error. Names[%d] (%s) is empty.", kMetaLookupParamErrorParams, 2,
     false},
    {34, "PhraseProfileGeneral", "General", nullptr, 0, true},
    {35, "PhraseProfileGeneralOOSFormat", "OOS Format", nullptr, 0, true},
    {36, "PhraseProfileGeneralOOSFormatBinary", "Binary", nullptr, 0, true},
    {37, "PhraseProfileGeneralOOSFormatXML", "XML", nullptr, 0, true},
    {38, "PhraseProfileGeneralOOSFormatBoth", "Both", nullptr, 0, true},
    {39, "PhraseProfileGeneralOOSFormatNone", "None", nullptr, 0, true},
    {40, "PhraseProfileGeneralOOSXMLChunkSize", "OOSXML Chunk Size", nullptr, 0, true},
    {41, "PhraseProfileSorting", "Profile Sorting", nullptr, 0, true},
    {42, "PhraseProfileSortingUsing", "Sort Data Using", nullptr, 0, true},
    {43, "PhraseProfileSortingUsingServer", "Server", nullptr, 0, true},
    {44, "PhraseProfileSortingUsingDatabase", "Database", nullptr, 0, true},
    {45, "PhraseProfileSortingMaxMemory", "Max Memory", nullptr, 0, true},
    {46, "PhraseProfileSortingMaxThreads", "Max Threads", nullptr, 0, true},
    {47, "PhraseProfileSortingSrcTempDirs", "Src Temp Dirs", nullptr, 0, true},
    {48, "PhraseProfileSortingTargTempDirs", "Targ Temp Dirs", nullptr, 0, true},
    {49, "PhraseProfileInitCmp", "Profile Init Cmp", nullptr, 0, true},
    {50, "PhraseProfileInitCmpGeneral", "General", nullptr, 0, true},
    {51, "PhraseProfileInitCmpGeneralMaxThreads", "Max Threads", nullptr, 0, true},
    {52, "PhraseProfileInitCmpGeneralMaxOOS", "Max OOS", nullptr, 0, true},
    {53, "PhraseProfileInitCmpGeneralOutputOOSDtls", "Output OOS Dtls", nullptr, 0, true},
    {54, "PhraseProfileInitCmpGeneralUpdateRptSecs", "Update Rpt Secs", nullptr, 0, true},
    {55, "PhraseProfileInitCmpGeneralUpdateRptRecs", "Update Rpt Recs", nullptr, 0, true},
    {56, "PhraseProfileInitCmpGeneralInputRowLimit", "Input Row Limit", nullptr, 0, true},
    {57, "PhraseProfileInitCmpEventReporting", "Event Reporting", nullptr, 0, true},
    {58, "PhraseProfileInitCmpEventReportingMsgs", "Msgs", nullptr, 0, true},
    {59, "PhraseProfileInitCmpEventReportingMsgsNone", "None", nullptr, 0, true},
    {60, "PhraseProfileInitCmpEventReportingMsgsInfo", "Info", nullptr, 0, true},
    {61, "PhraseProfileInitCmpEventReportingMsgsWarn", "Warn", nullptr, 0, true},
    {62, "PhraseProfileInitCmpEventReportingMsgsBoth", "Both", nullptr, 0, true},
    {63, "PhraseProfileInitCmpEventReportingMsgsThreshold", "Threshold", nullptr, 0, true},
    {64, "PhraseProfileInitCmpAgent", "Agent", nullptr, 0, true},
    {65, "PhraseProfileInitCmpAgentSrcPort", "Src Port", nullptr, 0, true},
    {66, "PhraseProfileInitCmpAgentTargPort", "Targ Port", nullptr, 0, true},
    {67, "PhraseProfileInitCmpNSK", "NSK", nullptr, 0, true},
    {68, "PhraseProfileInitCmpNSKSourceProcessNameStart", "Source Process Name Start", nullptr, 0, true},
    {69, "PhraseProfileInitCmpNSKSourceProcessCPU", "Source Process CPU", nullptr, 0, true},
    {70, "PhraseProfileInitCmpNSKSourceProcessPriority", "Source Process Priority", nullptr, 0, true},
    {71, "PhraseProfileInitCmpNSKTargetProcessNameStart", "Target Process Name Start", nullptr, 0, true},
    {72, "PhraseProfileInitCmpNSKTargetProcessCPU", "Target Process CPU", nullptr, 0, true},
    {73, "PhraseProfileInitCmpNSKTargetProcessPriority", "Target Process Priority", nullptr, 0, true},
    {74, "PhraseProfileCOOS", "Profile COOS", nullptr, 0, true},
    {75, "PhraseProfileCOOSGeneral", "General", nullptr, 0, true},
    {76, "PhraseProfileCOOSGeneralDoCOOS", "Do COOS", nullptr, 0, true},
    {77, "PhraseProfileCOOSGeneralConcurrent", "Concurrent", nullptr, 0, true},
    {78, "PhraseProfileCOOSGeneralAgeOOS", "Age OOS", nullptr, 0, true},
    {79, "PhraseProfileCOOSGeneralDelay", "Delay", nullptr, 0, true},
    {80, "PhraseProfileCOOSGeneralMaxOOS", "Max OOS", nullptr, 0, true},
    {81, "PhraseProfileCOOSGeneralOutputOOSDtls", "Output OOS Dtls", nullptr, 0, true},
    {82, "PhraseProfileCOOSGeneralUpdateRptSecs", "Update Rpt Secs", nullptr, 0, true},
    {83, "PhraseProfileCOOSGeneralUpdateRptRecs", "Update Rpt Recs", nullptr, 0, true},
    {84, "PhraseProfileCOOSEventReporting", "Event Reporting", nullptr, 0, true},
    {85, "PhraseProfileCOOSEventReportingMsgs", "Msgs", nullptr, 0, true},
    {86, "PhraseProfileCOOSEventReportingMsgsNone", "None", nullptr, 0, true},
    {87, "PhraseProfileCOOSEventReportingMsgsInfo", "Info", nullptr, 0, true},
    {88, "PhraseProfileCOOSEventReportingMsgsWarn", "Warn", nullptr, 0, true},
    {89, "PhraseProfileCOOSEventReportingMsgsBoth", "Both", nullptr, 0, true},
    {90, "PhraseProfileCOOSEventReportingMsgsThreshold", "Threshold", nullptr, 0, true},
    {91, "PhraseProfileCOOSAgent", "Agent", nullptr, 0, true},
    {92, "PhraseProfileCOOSAgentSrcPort", "Src Port", nullptr, 0, true},
    {93, "PhraseProfileCOOSAgentTargPort", "Targ Port", nullptr, 0, true},
    {94, "PhraseProfileCOOSNSK", "NSK", nullptr, 0, true},
    {95, "PhraseProfileCOOSNSKSourceProcessNameStart", "Source Process Name Start", nullptr, 0, true},
    {96, "PhraseProfileCOOSNSKSourceProcessCPU", "Source Process CPU", nullptr, 0, true},
    {97, "PhraseProfileCOOSNSKSourceProcessPriority", "Source Process Priority", nullptr, 0, true},
    {98, "PhraseProfileCOOSNSKTargetProcessNameStart", "Target Process Name Start", nullptr, 0, true},
    {99, "PhraseProfileCOOSNSKTargetProcessCPU", "Target Process CPU", nullptr, 0, true},
    {100, "PhraseProfileCOOSNSKTargetProcessPriority", "Target Process Priority", nullptr, 0, true},
    {101, "PhraseConnProfileGeneral", "Conn Profile General", nullptr, 0, true},
    {102, "PhraseConnProfileGeneralAgentTimeout", "Agent Timeout", nullptr, 0, true},
    {103, "PhraseConnProfileGeneralTruncateTrailingSpaces", "Truncate Trailing Spaces", nullptr, 0, true},
    {104, "PhraseConnProfileGeneralInitialCompareFetchSize", "Initial Compare Fetch Size", nullptr, 0, true},
    {105, "PhraseConnProfileGeneralCOOSFetchSize", "COOS Fetch Size", nullptr, 0, true},
    {106, "PhraseExpandDDLGeneral", "Expand DDL General", nullptr, 0, true},
    {107, "PhraseExpandDDLGeneralIncludeRedefined", "Include Redefined", nullptr, 0, true},
    {108, "PhraseExpandDDLGeneralResolveDuplicatesAppend", "Resolve Duplicates Append", nullptr, 0, true},
    {109, "PhraseExpandDDLGeneralResolveDupsIndex", "Resolve Dups Index", nullptr, 0, true},
    {110, "PhraseExpandDDLGeneralResolveDupsAlphaIndex", "Resolve Dups Alpha Index", nullptr, 0, true},
    {111, "PhraseExpandDDLGeneralResolveDuplicatesPrepend", "Resolve Duplicates Prepend", nullptr, 0, true},
    {112, "PhraseExpandDDLGeneralGroupArrays", "Group Arrays", nullptr, 0, true},
    {113, "PhraseExpandDDLGeneralFixLongNames", "Fix Long Names", nullptr, 0, true},
    {114, "PhraseExpandDDLGeneralMaxColumnNameLength", "Max Column Name Length", nullptr, 0, true},
    {115, "PhraseExpandDDLGeneralSeparator", "Separator", nullptr, 0, true},
    {116, "PhraseExpandDDLGeneralSeparatorBrackets", "Brackets", nullptr, 0, true},
    {117, "PhraseExpandDDLGeneralSeparatorDash", "Dash", nullptr, 0, true},
    {118, "PhraseExpandDDLGeneralSeparatorUnderscore", "Underscore", nullptr, 0, true},
    {119, "PhraseExpandDDLGeneralSeparatorDoubleUnderscore", "Double Underscore", nullptr, 0, true},
    {120, "PhraseExpandDDLGeneralSeparatorNone", "None", nullptr, 0, true},
    {121, "PhraseExpandDDLGeneralZeroFillLength", "Zero Fill Length", nullptr, 0, true},
    {122, "PhraseProfileSettings", "Profile Settings", nullptr, 0, true},
    {123, "PhraseConnectionSettings", "Connection Settings", nullptr, 0, true},
    {124, "PhraseExpandDDLSettings", "Expand DDL Settings", nullptr, 0, true},
    {125, "PhraseUserPrefs", "User Prefs", nullptr, 0, true},
    {126, "PhraseUserPrefsGeneral", "General", nullptr, 0, true},
    {127, "PhraseUserPrefsGeneralPollInterval", "Poll Interval", nullptr, 0, true},
    {128, "PhraseUserPrefsGeneralNumItemsPerPage", "Num Items Per Page", nullptr, 0, true},
    {129, "PhraseUserPrefsHome", "Home", nullptr, 0, true},
    {130, "PhraseUserPrefsHomeGeneral", "General", nullptr, 0, true},
    {131, "PhraseUserPrefsHomeGeneralDefaultView", "Default View", nullptr, 0, true},
    {132, "PhraseUserPrefsHomeGeneralDefaultViewFinished", "Finished", nullptr, 0, true},
    {133, "PhraseUserPrefsHomeGeneralDefaultViewRunning", "Running", nullptr, 0, true},
    {134, "PhraseUserPrefsHomeGeneralFavoriteJobs", "Favorite Jobs", nullptr, 0, true},
    {135, "PhraseUserPrefsHomeGeneralFavoriteJobsUnits", "Units", nullptr, 0, true},
    {136, "PhraseUserPrefsHomeGeneralFavoriteJobsMins", "Mins", nullptr, 0, true},
    {137, "PhraseUserPrefsHomeGeneralFavoriteJobsHours", "Hours", nullptr, 0, true},
    {138, "PhraseUserPrefsHomeGeneralFavoriteJobsDays", "Days", nullptr, 0, true},
    {139, "PhraseUserPrefsHomeGeneralFavoriteJobsRange", "Range", nullptr, 0, true},
    {143, "PhraseRunOptions", "Run Options", nullptr, 0, true},
    {144, "PhraseRunOptionsGeneral", "General", nullptr, 0, true},
    {145, "PhraseRunOptionsGeneralReviewOOS", "Review OOS", nullptr, 0, true},
    {146, "PhraseRunOptionsGeneralGenerateOOSXML", "Generate OOSXML", nullptr, 0, true},
    {147, "PhraseRunOptionsProfileOverrides", "Profile Overrides", nullptr, 0, true},
    {148, "PhraseRunOptionsTracing", "Tracing", nullptr, 0, true},
    {149, "PhraseRunOptionsTracingAgentRowHash", "Agent Row Hash", nullptr, 0, true},
    {150, "PhraseRunOptionsTracingAgentCOOS", "Agent COOS", nullptr, 0, true},
    {151, "PhraseRunOptionsTracingServer", "Server", nullptr, 0, true},
    {152, "PhraseFalse", "false", nullptr, 0, true},
    {153, "PhraseTrue", "true", nullptr, 0, true},
    {154, "PhraseProfileGeneralOutputInSync", "Output In Sync", nullptr, 0, true},
    {155, "PhraseProfileGeneralOutputInFlight", "Output In Flight", nullptr, 0, true},
    {156, "PhraseProfileGeneralReportInSync", "Report In Sync", nullptr, 0, true},
    {157, "PhraseProfileGeneralReportInFlight", "Report In Flight", nullptr, 0, true},
    {158, "DuplicatePartitionNames", "Duplicate partition names '%s'.", kDuplicatePartitionNamesParams, 1, false},
    {159, "PhraseDisplayNumItems10", "10", nullptr, 0, true},
    {160, "PhraseDisplayNumItems20", "20", nullptr, 0, true},
    {161, "PhraseDisplayNumItems50", "50", nullptr, 0, true},
    {162, "PhraseDisplayNumItems100", "100", nullptr, 0, true},
    {163, "PhraseDisplayNumItems200", "200", nullptr, 0, true},
    {164, "ErrBadMetaSessionHandle", "Bad meta-session handle", nullptr, 0, false},
    {165, "ErrColumnValidationFailed", "Column validation failed.", nullptr, 0, false},
    {166, "ErrIndexValidationFailed", "Index validation failed.", nullptr, 0, false},
    {167, "ErrValidationIndexMissing", "%s index '%s' does not exist.", kErrValidationIndexMissingParams, 2, false},
    {168, "ErrValidationSchemaChanged",
     "%s table schema has changed. Please check that the table still exists and column positions and datatypes have "
     "not changed.",
     kErrValidationSchemaChangedParams, 1, false},
    {169, "ErrValidationMappingInvalid",
     "Column mapping is invalid, please check the datatypes and comparison formats.", nullptr, 0, false},
    {170, "WebServiceClientError", "Client error. ('%s').", kWebServiceClientErrorParams, 1, false},
    {171, "RunIDDoesNotExist", "RunId (%I32d, %I32d, %I32d) does not exist.", kRunIDDoesNotExistParams, 3, false},
    {172, "JobAlreadyRunning", "Job '%s' is already running as (%I32d, %I32d, %I32d).", kJobAlreadyRunningParams, 4,
     false},
    {173, "PhraseRunOptionsDebugAgentRowHash", "Debug Agent Row Hash", nullptr, 0, true},
    {174, "PhraseRunOptionsDebugAgentCOOS", "Debug Agent COOS", nullptr, 0, true},
    {175, "ErrCantDeleteARunningJob", "%s '%s' is still running, cannot delete a running job.",
     kErrCantDeleteARunningJobParams, 2, false},
    {176, "CannotAddAnotherJob",
     "Job cannot be run. Check server config parameters server.max_concurrent_jobs and "
     "server.max_concurrent_comparision_threads.",
     nullptr, 0, false},
    {177, "ErrInvalidName", "%s name '%s' contains invalid character.", kErrInvalidNameParams, 2, false},
    {178, "ErrCannotCreateReportFile", "Could not create report file '%s'", kErrCannotCreateReportFileParams, 1, false},
    {179, "ErrNameTooLong", "%s name cannot be more than %d characters '%s'  ", kErrNameTooLongParams, 3, false},
    {180, "ErrCouldNotReadFile", "'%s' reading '%s'", kErrCouldNotReadFileParams, 2, false},
    {181, "ErrCouldNotWriteFile", "'%s' writing a file in '%s'", kErrCouldNotWriteFileParams, 2, false},
    {182, "ErrNoOOSInformationAvailable", "Out of Sync details were not saved for this comparison run", nullptr, 0,
     false},
    {183, "ErrJobIsEmpty", "Job cannot be run because as it contains no compare pairs.", nullptr, 0, false},
    {184, "ErrValidationSourceColsRemoteColumnNotFound", "Source column '%s' not found in source table '%s'",
     kErrValidationSourceColsRemoteColumnNotFoundParams, 2, false},
    {185, "ErrValidationSourceColsRemoteColumnDatatype",
     "Source column '%s' has datatype '%s', the datatype does not match the source table datatype of '%s'",
     kErrValidationSourceColsRemoteColumnDatatypeParams, 3, false},
    {186, "ErrValidationTargetColsRemoteColumnNotFound", "Target column '%s' not found in target table '%s'",
     kErrValidationTargetColsRemoteColumnNotFoundParams, 2, false},
    {187, "ErrValidationTargetColsRemoteColumnDatatype",
     "Target column '%s' has datatype '%s', the datatype does not match the target table datatype of '%s'",
     kErrValidationTargetColsRemoteColumnDatatypeParams, 3, false},
    {188, "ErrValidationColsMappingSizeMismatch",
     "The number of source columns doesn't match the number of target columns", nullptr, 0, false},
    {189, "ErrValidationColsMappingDatatypeMismatch",
     "The datatype of source column '%s' (%s) does not match the datatype of target column '%s' (%s)",
     kErrValidationColsMappingDatatypeMismatchParams, 4, false},
    {190, "ErrValidationSourceTableNotExist", "Source table '%s' does not exist",
     kErrValidationSourceTableNotExistParams, 1, false},
    {191, "ErrValidationTargetTableNotExist", "Target table '%s' does not exist",
     kErrValidationTargetTableNotExistParams, 1, false},
    {192, "ErrValidationSourceIndexNotExist", "Source index '%s' does not exist",
     kErrValidationSourceIndexNotExistParams, 1, false},
    {193, "ErrValidationTargetIndexNotExist", "Target index '%s' does not exist",
     kErrValidationTargetIndexNotExistParams, 1, false},
    {194, "ErrValidationSourceKeysRemoteCount",
     "The number of source key columns (%d) does not match the actual number of columns (%d) of index '%s'",
     kErrValidationSourceKeysRemoteCountParams, 3, false},
    {195, "ErrValidationTargetKeysRemoteCount",
     "The number of target key columns (%d) does not match the actual number of columns (%d) of index '%s'",
     kErrValidationTargetKeysRemoteCountParams, 3, false},
    {196, "ErrValidationSourceKeysRemoteColNotExist", "Source key column '%s' is not part of index '%s'",
     kErrValidationSourceKeysRemoteColNotExistParams, 2, false},
    {197, "ErrValidationTargetKeysRemoteColNotExist", "Target key column '%s' is not part of index '%s'",
     kErrValidationTargetKeysRemoteColNotExistParams, 2, false},
    {198, "ErrValidationSourceKeysRemoteColDatatype",
     "The datatype of source key column '%s' (%s) does not match the datatype of the same column in index '%s' (%s)",
     kErrValidationSourceKeysRemoteColDatatypeParams, 4, false},
    {199, "ErrValidationTargetKeysRemoteColDatatype",
     "The datatype of target key column '%s' (%s) does not match the datatype of the same column in index '%s' (%s)",
     kErrValidationTargetKeysRemoteColDatatypeParams, 4, false},
    {200, "ErrValidationKeysMappingErrorSizeMismatch",
     "The number of source keys columns is different than the number of target key columns", nullptr, 0, false},
    {201, "ErrValidationKeysMappingErrorDatatypeMismatch",
     "The datatype of source key column '%s' (%s) does not match the datatype of target key column '%s' (%s)",
     kErrValidationKeysMappingErrorDatatypeMismatchParams, 4, false},
    {202, "ErrValidationKeysMappingEmpty", "Index validation failed because there were no mappable columns.", nullptr,
     0, false},
    {203, "ErrEnscribeWithUserKeysSortServer",
     "Enscribe compare pair '%s' cannot be executed because it has user defined keys and sorting is not done in the "
     "server.",
     kErrEnscribeWithUserKeysSortServerParams, 1, false},
    {204, "ErrEnscribeWithUserKeysDoCoosStep",
     "Enscribe compare pair '%s' cannot be executed because the Confirm Out Of Sync step is on.",
     kErrEnscribeWithUserKeysDoCoosStepParams, 1, false},
    {205, "PhraseUserPrefsHomeGeneralViews", "Views", nullptr, 0, true},
    {206, "PhraseUserPrefsHomeGeneralViewsFinishedJobs", "Finished Jobs", nullptr, 0, true},
    {207, "PhraseUserPrefsHomeGeneralViewsRunningJobs", "Running Jobs", nullptr, 0, true},
    {208, "PhraseUserPrefsHomeGeneralViewsByJob", "By Job", nullptr, 0, true},
    {209, "PhraseUserPrefsHomeGeneralViewsByGroup", "By Group", nullptr, 0, true},
    {210, "PhraseUserPrefsHomeGeneralViewsByComparePair", "By Compare Pair", nullptr, 0, true},
    {211, "PhraseUserPrefsHomeGeneralShowCharts", "Show Charts", nullptr, 0, true},
    {212, "ErrDeltaProcessingSortServer",
     "NSK compare pair '%s' cannot be executed because it has delta processing enabled and sorting is not done in the "
     "server.",
     kErrDeltaProcessingSortServerParams, 1, false},
    {213, "PhraseProfileSortingRetryLimit", "Retry Limit", nullptr, 0, true},
    {214, "PhraseProfileSortingRetryInterval", "Retry Interval", nullptr, 0, true},
    {215, "ErrEnscribeServerSortWithPredicate",
     "NSK Enscribe compare pair '%s' cannot be executed because it has starting/ending key range(s) when sorting is "
     "done in the server.",
     kErrEnscribeServerSortWithPredicateParams, 1, false},
    {216, "ErrSQLMPServerSortWithPredicate",
     "NSK SQL/MP compare pair '%s' cannot be executed because it has SQL predicate(s) when sorting is done in the "
     "server.",
     kErrSQLMPServerSortWithPredicateParams, 1, false},
    {217, "ErrValidationColsMappingFormatMismatch",
     "The comparison format of source column '%s' (%s) cannot convert to the comparison of target column '%s' (%s).",
     kErrValidationColsMappingFormatMismatchParams, 4, false},
    {218, "ErrValidationRemoteFormatNotSupported",
     "%s column '%s': Agent does not support a comparison format %sfor datatype '%s'.",
     kErrValidationRemoteFormatNotSupportedParams, 4, false},
    {219, "ErrValidationFormatAttrIntTooBig", "%s column '%s': %s of %d is greater than the max %s of %d.",
     kErrValidationFormatAttrIntTooBigParams, 6, false},
    {220, "ErrValidationFormatAttrNotSupported", "%s column '%s': Agent format '%s' does not support '%s'.",
     kErrValidationFormatAttrNotSupportedParams, 4, false},
    {221, "ErrValidationFormatAttrIntMismatch",
     "Source column '%s' and target column '%s': '%s' is mismatched (%d and %d).",
     kErrValidationFormatAttrIntMismatchParams, 5, false},
    {222, "ErrValidationKeysMappingFormatMismatch",
     "The comparison format of source key column '%s' (%s) cannot convert to the comparison format of target key "
     "column '%s' (%s).",
     kErrValidationKeysMappingFormatMismatchParams, 4, false},
    {223, "ErrTableInfoAttributeMissing", "The %s table info is missing the '%s' attribute.",
     kErrTableInfoAttributeMissingParams, 2, false},
    {224, "ErrValidationRemoteIndexColumnOrder", "%s column '%s' is at the wrong position within index '%s'.",
     kErrValidationRemoteIndexColumnOrderParams, 3, false},
    {225, "ErrNoKeyColumns", "Compare pair '%s' has empty user defined key columns.", kErrNoKeyColumnsParams, 1, false},
    {226, "ErrColumnNotValidated", "Column was not validated.", nullptr, 0, false},
    {227, "ErrColumnValidationOk", "Column mapping is valid.", nullptr, 0, false},
    {228, "ErrCannotChangeConnectionDBType", "The connection type of '%s' cannot be changed to '%s'.",
     kErrCannotChangeConnectionDBTypeParams, 2, false},
    {229, "ErrCannotChangeGroupDBType", "The %s connection type of group '%s' cannot be changed to '%s'.",
     kErrCannotChangeGroupDBTypeParams, 3, false},
    {230, "ErrCannotChangeJobDBType",
     "The %s connection type of job '%s' must match the %s connection types of all included groups.",
     kErrCannotChangeJobDBTypeParams, 3, false},
    {231, "ErrAgentVersion", "Manager at %s:%d is not supported because: %s.", kErrAgentVersionParams, 3, false},
    {232, "ErrRunJobModifyFailed", "Internal Error: RunJobModify failed with: %s", kErrRunJobModifyFailedParams, 1,
     false},
};

} // namespace

// Returns the first element of the static table, which lives for the whole program. The array has
// no end marker, so callers bound their walk with errorCodeEntryCount.
const ErrorCodeEntry* errorCodeEntries()
{
    return kEntries;
}

// std::size reads the length from the array's type at compile time, so adding or removing an entry
// needs no change here. Because codes 140 to 142 are absent, the count, 229, is below the highest
// code, 232.
std::size_t errorCodeEntryCount()
{
    return std::size(kEntries);
}

// Binary search by code over the sorted table, returning the entry with exactly that code or
// nullptr. Example: 141 lands on entry 143, whose code differs, so nullptr; 233 runs off the end,
// also nullptr; 0 lands on entry 1, again nullptr.
const ErrorCodeEntry* findErrorCodeEntry(int code)
{
    // One past the last entry, the end of the range that lower_bound searches.
    const ErrorCodeEntry* end = kEntries + std::size(kEntries);
    // The comparator takes the element first and the searched code second, the argument order
    // lower_bound uses. It yields the first entry whose code is not below the key.
    const ErrorCodeEntry* it =
        std::lower_bound(kEntries, end, code, [](const ErrorCodeEntry& e, int c) { return e.code < c; });
    // lower_bound only finds a position, so both checks are needed: the end test avoids reading
    // past the table, and the code test rejects the next larger code.
    return (it != end && it->code == code) ? it : nullptr;
}
