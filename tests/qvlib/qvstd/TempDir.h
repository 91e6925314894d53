// A temporary folder for one test, removed with everything in it.
#ifndef TESTS_QVLIB_QVSTD_TEMPDIR_H
#define TESTS_QVLIB_QVSTD_TEMPDIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// Creates a uniquely named folder under the system temporary directory and deletes it, with
// everything in it, when the object is destroyed.
class TempDir {
public:
    TempDir()
    {
        std::string templ = (std::filesystem::temp_directory_path() / "qvtest.XXXXXX").string();
        // mkdtemp rewrites the trailing XXXXXX in place, so it needs the writable buffer of a
        // local string; if it fails, path_ stays empty.
        char *made = mkdtemp(&templ[0]);
        path_ = made != nullptr ? made : "";
        char cwd[4096];
        // The starting directory is saved so the destructor can leave the folder before removing
        // it; if getcwd fails, "/" is used instead.
        old_ = getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : "/";
    }
    ~TempDir()
    {
        if (entered_ && chdir(old_.c_str()) != 0) {
        }
        std::error_code ec;
        // The error_code overload keeps remove_all from throwing inside a destructor, and a failed
        // removal is ignored.
        std::filesystem::remove_all(path_, ec);
    }
    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    void write(const std::string &name, const std::string &content) const
    {
        std::ofstream(file(name), std::ios::binary) << content;
    }
    bool exists(const std::string &name) const { return std::filesystem::exists(file(name)); }
    std::string read(const std::string &name) const
    {
        std::ifstream in(file(name), std::ios::binary);
        // A missing file leaves the stream failed, so the result is an empty string.
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    // Makes the folder the current directory until the end of the test.
    void enter()
    {
        entered_ = chdir(path_.c_str()) == 0;
    }

private:
    std::string path_;
    std::string old_;
    bool entered_ = false;
};

#endif
