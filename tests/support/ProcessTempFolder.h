#pragma once
// A temporary folder for the whole test program: made on first use, removed
// with everything in it when the program ends. Only the process that made it
// removes it, so a forked child that ends normally leaves it alone; a child
// program started from it (a death test run again in its own process) finds
// the folder in the environment and uses it instead of making its own, which
// it might never get to remove.
//
//   setenv("QVSERRLOG", (processTempFolder() + "/errors.log").c_str(), 1);

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

inline const std::string& processTempFolder()
{
    static constexpr const char* kVariable = "KORV_TEST_PROCESS_TEMP_FOLDER";
    struct Folder {
        std::string path;
        pid_t owner = getpid();
        Folder()
        {
            if (const char* inherited = std::getenv(kVariable)) {
                std::error_code ignored;
                if (std::filesystem::is_directory(inherited, ignored)) {
                    path = inherited;
                    owner = 0;
                    return;
                }
            }
            std::string pattern = (std::filesystem::temp_directory_path() / "korv-test-XXXXXX").string();
            if (!mkdtemp(&pattern[0]))
                throw std::runtime_error("cannot make a temporary folder");
            path = pattern;
            setenv(kVariable, path.c_str(), 1);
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
