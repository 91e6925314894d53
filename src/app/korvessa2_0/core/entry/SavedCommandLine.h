#pragma once

// The program's command line, copied at entry for the server main to read:
// argc texts and a null entry after them.
class SavedCommandLine {
public:
    static void save(int argc, char** argv);
    static int argc();
    static char** argv();
};
