#pragma once
// The memory image (core file) that a crash leaves beside its text dump.
//
// Linux writes the image itself when the process ends by its fatal signal, as
// /proc/sys/kernel/core_pattern says and only when the core size limit allows
// one. The crash handlers lift the limit and the text dump names where the
// image goes, so that the two can be found together.
#include <string>

#include <sys/types.h>

// Raises the soft core size limit to the hard one; true when a core file may
// now be written (the limit is not 0).
bool allowMemoryImage();

// Where the system puts the memory image of process pid, from the kernel's
// core_pattern and core_uses_pid and the program's name: "core.4711 in the
// current directory", "/var/crash/core.korvessa.4711", or "handed to the
// system's crash handler (|/usr/lib/...)". Specifiers that need the moment
// of the crash (time, signal) stay as they are written.
std::string memoryImagePlace(const std::string& corePattern, bool coreUsesPid, pid_t pid,
                             const std::string& programName);

// memoryImagePlace for this process, as the system is set now.
std::string currentMemoryImagePlace();
