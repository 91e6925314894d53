#include "qvlib/qvstd/config.h"

#include <cstring>
#include <mutex>

namespace {

qvGlobalSettings settings;
std::once_flag settingsOnce;

// Called with the user name after GLOBALS was read; nothing listens here.
void userNameHook(const char*) {}

void ensureInitialised() {
  std::call_once(settingsOnce, [] {
    if (!settings.initialised) qvInitGlobalSettings();
  });
}

}  // namespace

void qvInitGlobalSettings() {
  std::memset(&settings, 0, sizeof(settings));
  settings.columnOutputOptions.optionA = 1;
  settings.columnOutputOptions.optionB = 1;
  settings.columnOutputOptions.optionC = 1;
  std::strncpy(settings.managerName, "QVSMGR", 256);
  std::strncpy(settings.userName, "QVSUSER", sizeof(settings.userName) - 1);
  settings.charsetId = -1;
  settings.strictCharset = 1;
  settings.otherSettingA = 1;
  settings.otherSettingB = 20000000;
  settings.otherSettingC = 3600;
  settings.otherSettingD = 300;
  settings.otherSettingE = 1;
  settings.otherSettingF = 1;
  settings.otherSettingG = 1;
  settings.otherSettingH = 10;
  settings.otherSettingI = 10;
  settings.otherSettingJ = 1;
  settings.otherSettingK = 1;
  settings.otherSettingL = 1;
  settings.initialised = 1;
  readGlobalConfigFile();
}

qvGlobalSettings* qvGetGlobalSettings() {
  ensureInitialised();
  return &settings;
}

char* qvGetProgramName() {
  ensureInitialised();
  return settings.programName;
}

FILE** qvGetReportFile() {
  ensureInitialised();
  return &settings.reportFile;
}

const char* qvGetManagerName() {
  ensureInitialised();
  return settings.managerName;
}

const char* qvGetCheckpointTable() {
  ensureInitialised();
  return settings.checkpointTable;
}

qvParameterFileState* qvGetParameterFileState() {
  ensureInitialised();
  return &settings.parameterFileState;
}

qvColumnOutputOptions* qvGetColumnOutputOptions() {
  ensureInitialised();
  return &settings.columnOutputOptions;
}

int32_t* qvGetOtherSetting32() {
  ensureInitialised();
  return &settings.otherSetting32;
}

unsigned char* qvGetOtherRecord28() {
  ensureInitialised();
  return settings.otherRecord28;
}

void qvSetUserName(const char* name) {
  ensureInitialised();
  if (settings.schemaFromGlobals || !name) return;
  std::strncpy(settings.userName, name, sizeof(settings.userName) - 1);
  settings.userName[sizeof(settings.userName) - 1] = '\0';
  userNameHook(settings.userName);
}

void qvSetSettingsFlagA() {
  ensureInitialised();
  settings.settingsFlagA = 1;
}

void qvSetSettingsFlagB() {
  ensureInitialised();
  settings.settingsFlagB = 1;
}

void readGlobalConfigFile() {
  if (!settings.initialised) ensureInitialised();
  userNameHook(settings.userName);
}
