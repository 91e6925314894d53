// The company library's process-wide settings record, filled with its defaults
// on first use of any accessor.
#ifndef QVLIB_QVSTD_CONFIG_H
#define QVLIB_QVSTD_CONFIG_H

#include <cstdint>
#include <cstdio>

// State of the simple parameter-file reader; this system uses only the OBEY
// flag and stream at its end.
struct qvParameterFileState {
    int32_t reserved[4];
    int32_t obeyActive;
    FILE* obeyFile;
};

struct qvColumnOutputOptions {
    int8_t code;
    int16_t width;
    int32_t optionA;
    int32_t optionB;
    int32_t optionC;
};

struct qvGlobalSettings {
    int16_t abendStatus;
    int32_t pauseBeforeExit;
    char programName[264];
    int32_t caseSensitive;
    qvParameterFileState parameterFileState;
    qvColumnOutputOptions columnOutputOptions;
    char ddlTable[778];
    FILE* reportFile;
    char managerName[257];
    char checkpointTable[256];
    char markerTable[778];
    char dumpDdlObjects[778];
    char dumpDdlColumns[778];
    char dumpDdlLogGroups[778];
    char dumpDdlPartitions[778];
    char dumpDdlPrimaryKeys[778];
    char userName[259];
    int32_t schemaFromGlobals;
    int8_t allowWildcardSchemas;
    int32_t charsetId;
    int8_t strictCharset;
    int8_t useAllKeyColumns;
    int32_t settingsFlagA;
    int32_t settingsFlagB;
    // Settings of other programs of the library.
    int32_t otherSettingA;
    int32_t otherSettingB;
    int32_t otherSettingC;
    int32_t otherSettingD;
    int32_t otherSettingE;
    int32_t otherSettingF;
    int8_t otherSettingG;
    int32_t otherSettingH;
    int32_t otherSettingI;
    int32_t otherSettingJ;
    int32_t otherSettingK;
    int32_t otherSettingL;
    int32_t otherSetting32;
    unsigned char otherRecord28[28];
    int32_t initialised;
};

// Zero-fills the record, sets the defaults, marks it initialised and reads the
// GLOBALS file of the working directory.
void qvInitGlobalSettings();
qvGlobalSettings* qvGetGlobalSettings();
char* qvGetProgramName();
FILE** qvGetReportFile();
const char* qvGetManagerName();
const char* qvGetCheckpointTable();
qvParameterFileState* qvGetParameterFileState();
qvColumnOutputOptions* qvGetColumnOutputOptions();
int32_t* qvGetOtherSetting32();
unsigned char* qvGetOtherRecord28();
void qvSetUserName(const char* name);
void qvSetSettingsFlagA();
void qvSetSettingsFlagB();
// Reads GLOBALS; the keyword set comes with the command-file interpreter.
void readGlobalConfigFile();

#endif
