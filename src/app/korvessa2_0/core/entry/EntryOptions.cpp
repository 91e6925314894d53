/*
 * Reads the entry options from the command line and makes paths absolute. scan compares each
 * argument from argv[1] on with the option words; a value option takes the following argument
 * without skipping it, and a later -auto_start or -manual_start overrides an earlier one.
 */
#include "app/korvessa2_0/core/entry/EntryOptions.h"

#include <cstring>
#include <filesystem>
#include <system_error>

EntryOptions EntryOptions::scan(int argc, char** argv)
{
    EntryOptions options;
    // Example: "-name -root /k" sets name to "-root" and, as "-root" is still examined, root to
    // "/k".
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        // An option that takes a value but ends the command line is not given.
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (std::strcmp(arg, "-install_service") == 0) {
            options.installService = true;
        } else if (std::strcmp(arg, "-uninstall_service") == 0) {
            options.uninstallService = true;
        } else if (std::strcmp(arg, "-name") == 0) {
            if (next) {
                options.haveName = true;
                options.name = next;
            }
        } else if (std::strcmp(arg, "-display_name") == 0) {
            if (next) {
                options.haveDisplayName = true;
                options.displayName = next;
            }
        } else if (std::strcmp(arg, "-root") == 0) {
            if (next) {
                options.haveRoot = true;
                options.root = next;
            }
        } else if (std::strcmp(arg, "-auto_start") == 0) {
            options.manualStart = false;
        } else if (std::strcmp(arg, "-manual_start") == 0) {
            options.manualStart = true;
        } else if (std::strcmp(arg, "-start_service") == 0) {
            options.startService = true;
        } else if (std::strcmp(arg, "-version") == 0) {
            // Returning here leaves later arguments unread; options seen before -version stay set.
            options.version = true;
            return options;
        }
    }
    return options;
}

std::string absoluteFromCurrentDirectory(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code error;
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    // On failure the path is returned as given, untouched.
    if (error)
        return path;
    std::string text = absolute.lexically_normal().string();
    // Example: "a/b/" in /srv normalizes to "/srv/a/b/" and loses the slash; a lone "/" is kept.
    while (text.size() > 1 && text.back() == '/')
        text.pop_back();
    return text;
}
