/*
 * Keeps an editable heap copy of the command line, null-terminated like main's argv.
 */
#include "app/korvessa2_0/core/entry/SavedCommandLine.h"

#include <cstdlib>
#include <cstring>

namespace {

int savedCount = 0;
char** savedArguments = nullptr;

} // namespace

void SavedCommandLine::save(int argc, char** argv)
{
    char** copy = new char*[argc + 1];
    // Null arguments are stored as empty strings.
    for (int i = 0; i < argc; ++i)
        copy[i] = strdup(argv[i] ? argv[i] : "");
    copy[argc] = nullptr;
    savedArguments = copy;
    savedCount = argc;
}

int SavedCommandLine::argc()
{
    return savedCount;
}

char** SavedCommandLine::argv()
{
    return savedArguments;
}

void SavedCommandLine::replace(int index, const std::string& text)
{
    if (index < 0 || index >= savedCount)
        return;
    // Pointers taken earlier to this argument are no longer valid once it is freed.
    std::free(savedArguments[index]);
    savedArguments[index] = strdup(text.c_str());
}
