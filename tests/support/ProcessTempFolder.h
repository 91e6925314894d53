#pragma once
// A temporary folder for the whole test program: made on first use, removed
// with everything in it when the program ends. Only the process that made it
// removes it, so a forked child that ends normally leaves it alone.
//
//   setenv("QVSERRLOG", (processTempFolder() + "/errors.log").c_str(), 1);

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

inline const std::string& processTempFolder()
{
    struct Folder {
        std::string path;
        pid_t owner = getpid();
        Folder()
        {
            std::string pattern = (std::filesystem::temp_directory_path() / "korv-test-XXXXXX").string();
            if (!mkdtemp(&pattern[0]))
                throw std::runtime_error("cannot make a temporary folder");
            path = pattern;
        }
        ~Folder()
        {
            if (getpid() != owner)
                return;
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    };
    static const Folder folder;
    return folder.path;
}
