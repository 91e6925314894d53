#pragma once
// A temporary folder for one test (or one fixture), removed with everything in
// it when the object ends; a forked child that ends leaves it to the process
// that made it. Files are named relative to it.
//
//   TempDir dir;
//   dir.write("korvessa.cfg", "LogLevel 3\n");
//   run(dir.file("korvessa.cfg"));

#include <sys/types.h>

#include <string>

class TempDir {
public:
    // The folder is made under the system's temporary folder, its name
    // starting with prefix.
    explicit TempDir(const std::string& prefix = "korv-test");
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes (replaces) a file in the folder, making the folders on its way;
    // its path.
    std::string write(const std::string& name, const std::string& content) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Makes a sub-folder (and its parents); its path.
    std::string makeDir(const std::string& name) const;
    // Makes the folder the current directory until the object ends.
    void enter();

private:
    std::string path_;
    std::string previous_;
    bool entered_ = false;
    pid_t owner_;
};
