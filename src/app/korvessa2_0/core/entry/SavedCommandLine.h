#pragma once

#include <string>

// The program's command line, copied at entry for the server main to read:
// argc texts and a null entry after them.
class SavedCommandLine {
public:
    static void save(int argc, char** argv);
    static int argc();
    static char** argv();
    // Replaces one saved argument (0 <= index < argc).
    static void replace(int index, const std::string& text);
};
