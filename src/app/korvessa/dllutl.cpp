// Dynamic library loading (component "korvessa.dll").
#include "app/korvessa/dllutl.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace {

// The directory of the running program, with a trailing "/", or "".
std::string programDirectory() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    path[n] = '\0';
    char* slash = strrchr(path, '/');
    if (!slash) return "";
    slash[1] = '\0';
    return path;
}

}  // namespace

void* DLLUTL_loadLibrary(const char* fileName, char* errorText) {
    if (!fileName || !*fileName) {
        if (errorText) snprintf(errorText, DLLUTL_ERROR_TEXT_SIZE, "%s", "no library name given");
        return nullptr;
    }
    // A bare name is looked for beside the program first, then along the
    // system's search path; a name with a path is used as it is.
    if (!strchr(fileName, '/')) {
        std::string beside = programDirectory() + fileName;
        if (access(beside.c_str(), F_OK) == 0) {
            void* h = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (h) return h;
            if (errorText) DLLUTL_getErrorText(errorText);
            return nullptr;
        }
    }
    void* h = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!h && errorText) DLLUTL_getErrorText(errorText);
    return h;
}

void* DLLUTL_getSymbol(void* module, const char* name, char* errorText) {
    if (!module) return nullptr;
    dlerror();  // a symbol may legitimately be null: clear the last error first
    void* p = dlsym(module, name);
    if (!p && errorText) DLLUTL_getErrorText(errorText);
    return p;
}

void DLLUTL_getErrorText(char* errorText) {
    const char* text = dlerror();
    snprintf(errorText, DLLUTL_ERROR_TEXT_SIZE, "%s", text && *text ? text : "unknown error");
}
