// Process utilities: group file names, process status files, process id and
// host name, tab-separated process parameters, debugger hooks and the start
// of child processes that inherit a descriptor.
#ifndef QVLIB_QVAPP_PCSUTL_H
#define QVLIB_QVAPP_PCSUTL_H

#include <cstddef>
#include <cstdint>

struct qvProcessStartupParams {
    char execPath[261];
    char cmdLine[1000];
    int32_t keepHandle; // -1 none: a descriptor the child inherits
    char keepHandleOption[1000]; // the option that announces it
    int32_t waitForChild;
    int32_t checkDelay; // hundredths of a second
    int32_t inheritedHandle; // -1 none: the child's copy
    int32_t childHandle; // the child's process id, -1 none
    int32_t childPid; // -1 after a failure
    int32_t childExitCode;
};

// Outputs are buffers of QV_MAX_PATH characters, or null when not wanted.
void qvGetGroupFileName(const char* group, const char* fileType, int subdirectory, char* directory,
                        int* directoryExists, char* filePath, int* fileExists);
void qvGetProcessExt(const char* processType, char* extension);
const char* qvGetProcessID();
int qvRegisterProcess(const char* processType, const char* group, int subdirectory, const char* statusLine,
                      int* descriptor, char* path);
int processCreateStatus(const char* path, int* descriptor);
int processUpdateStatus(const char* path, int descriptor, const char* line);
int processCloseFile(int descriptor);
int processOpenFileShared(const char* path, int* descriptor);
int qvDeregisterProcess(const char* path, int* descriptor);
int qvGetProcessStatus(const char* processType, const char* group, int subdirectory, char* statusText,
                       char* lineBuffer);
// value holds at least as many characters as text.
int qvGetProcessParamStr(const char* text, const char* name, char* value);
void qvHandleSignals();
int qvGetHostName(char* buffer, size_t size);
void qvForceDebug();
void qvDebugCode();

int qvInitProcessStartupParams(qvProcessStartupParams* params, const char* execPath, const char* cmdLine);
void qvSetWaitForChildCompletion(qvProcessStartupParams* params, int flag);
int qvSetFileDescToKeep(qvProcessStartupParams* params, int handle, const char* fileDescOptionStr);
int qvSetProcessCheckDelay(qvProcessStartupParams* params, int delay);
int32_t qvGetChildHandle(const qvProcessStartupParams* params);
int32_t qvGetChildPid(const qvProcessStartupParams* params);
int32_t qvGetChildExitCode(const qvProcessStartupParams* params);
int32_t qvStartProcess(qvProcessStartupParams* params);

class CMessage;
class CSourceContext;

// Message wrappers other modules raise through: 1091 a file cannot be
// created or opened, 1096 a file cannot be written, 1072 a text exceeds its
// field (the limit and the length).
CMessage* qvRaisePcsMessage1091(CSourceContext* source, const char* path, int mode);
CMessage* qvRaisePcsMessage1096(CSourceContext* source, const char* path, int mode);
CMessage* qvRaisePcsMessage1072(CSourceContext* source, int32_t limit, int32_t length, int mode);

#endif
