#pragma once

#include <string>

// The options the program entry acts on. Each argument is compared with the
// option words in turn; the argument after -name, -display_name and -root is
// their value and is still examined as an option itself. Other arguments are
// left to the server main.
struct EntryOptions {
    bool installService = false;
    bool uninstallService = false;
    bool startService = false;
    bool manualStart = false;
    // -version was seen: nothing else is acted on.
    bool version = false;
    bool haveName = false;
    bool haveDisplayName = false;
    bool haveRoot = false;
    std::string name;
    std::string displayName;
    std::string root;

    static EntryOptions scan(int argc, char** argv);
};

// A relative path made absolute against the current directory, lexically
// (links are kept, "." and ".." steps removed, no trailing "/"); an absolute
// one is only tidied the same way. Empty stays empty.
std::string absoluteFromCurrentDirectory(const std::string& path);
