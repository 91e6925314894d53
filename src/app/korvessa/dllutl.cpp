// Dynamic library loading (component "korvessa.dll").
#include "app/korvessa/dllutl.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

#include "platform/os/ProgramFile.h"

void* DLLUTL_loadLibrary(const char* fileName, char* errorText)
{
    if (!fileName || !*fileName) {
        if (errorText)
            snprintf(errorText, DLLUTL_ERROR_TEXT_SIZE, "%s", "no library name given");
        return nullptr;
    }
    // A bare name is looked for beside the program first, then along the
    // system's search path; a name with a path is used as it is.
    if (!strchr(fileName, '/')) {
        const std::string folder = programDirectory();
        std::string beside = folder.empty() ? std::string() : (folder == "/" ? folder : folder + "/") + fileName;
        if (!beside.empty() && access(beside.c_str(), F_OK) == 0) {
            void* h = dlopen(beside.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (h)
                return h;
            if (errorText)
                DLLUTL_getErrorText(errorText);
            return nullptr;
        }
    }
    void* h = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!h && errorText)
        DLLUTL_getErrorText(errorText);
    return h;
}

void* DLLUTL_getSymbol(void* module, const char* name, char* errorText)
{
    if (!module)
        return nullptr;
    dlerror(); // a symbol may legitimately be null: clear the last error first
    void* p = dlsym(module, name);
    if (!p && errorText)
        DLLUTL_getErrorText(errorText);
    return p;
}

void DLLUTL_getErrorText(char* errorText)
{
    const char* text = dlerror();
    snprintf(errorText, DLLUTL_ERROR_TEXT_SIZE, "%s", text && *text ? text : "unknown error");
}
