// Finding and checking the catalog: a missing catalog, one of another identity
// and one without an identity are refused with their texts. Each case runs in
// a child process, since a process loads its catalog once.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <unicode/putil.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "TempDir.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"

namespace {

// Version text passed in the source context of the raised message.
const char* const kVersion = "CatalogTest.cpp 1.0";

void useApplication(const char* name)
{
    // Sets the application item of the application context; the cases show it decides which
    // catalog the next load looks for.
    CAppContext::GetAppContext().FindItem(BuildApplication)->SetString(name);
}

void raiseOne()
{
    // The first raise in a process loads the catalog, so a bad catalog ends the process at this
    // call.
    qvRaiseMessage(QV_SOURCE_CONTEXT("qvtest", kVersion, "raiseOne"), 1072, QV_MSG_KEEP, 1, 2);
}

class Catalog : public ::testing::Test {
protected:
    // The threadsafe style runs each death test in a freshly started copy of the test program, so
    // the child has not yet loaded a catalog even when this process has.
    void SetUp() override { ::testing::FLAGS_gtest_death_test_style = "threadsafe"; }
};

TEST_F(Catalog, AbsentCatalogEndsTheFirstRaise)
{
    // A missing catalog ends the process with exit code 3 and the load error on stderr.
    EXPECT_EXIT(
        {
            useApplication("qvlog-no-such-application");
            raiseOne();
        },
        ::testing::ExitedWithCode(3), "Cannot load ICU resource bundle 'qvMessage', error code 2 - ");
}

TEST_F(Catalog, WrongIdentityEndsTheFirstRaise)
{
    EXPECT_EXIT(
        {
            useApplication("wrongid");
            raiseOne();
        },
        ::testing::ExitedWithCode(3),
        "The ICU resource bundle, 'qvMessage', is the wrong version.  Expecting "
        "'abe4ac6e-9669-3d42-abfe-de51a46741ac' but received '00000000-1111-2222-3333-444444444444'.");
}

TEST_F(Catalog, MissingIdentityIsReported)
{
    EXPECT_EXIT(
        {
            useApplication("noid");
            raiseOne();
        },
        ::testing::ExitedWithCode(3),
        "The ICU resource bundle, 'qvMessage', is the wrong version.  Expecting "
        "'abe4ac6e-9669-3d42-abfe-de51a46741ac' but received '<Not Found>'.");
}

TEST_F(Catalog, CheckReportsABadCatalogWithoutEndingTheProcess)
{
    // The check reports the bad catalog and returns false instead of exiting; exit code 5 and the
    // printed result set this path apart from the exit code 3 of a raise, and the pattern lets
    // newlines separate the report from the print.
    EXPECT_EXIT(
        {
            useApplication("wrongid");
            bool loaded = qvCheckMessageCatalog();
            std::fprintf(stderr, "check gave %d\n", loaded ? 1 : 0);
            std::exit(loaded ? 0 : 5);
        },
        ::testing::ExitedWithCode(5), "wrong version(.|\n)*check gave 0");
}

TEST_F(Catalog, PackageFileInTheWorkingDirectoryBecomesTheDataDirectory)
{
    // ICU_DATA is cleared and a copy of the package file named qvMessage.dat is placed in a
    // temporary working directory; loading must succeed and set ICU's data directory to that
    // directory, otherwise the child exits with 6.
    EXPECT_EXIT(
        {
            unsetenv("ICU_DATA");
            useApplication("qvlog-no-such-application");
            int code = 0;
            {
                TempDir dir("qvlogdata");
                {
                    std::ifstream in("korvessa.dat", std::ios::binary);
                    std::ofstream out(dir.file("qvMessage.dat"), std::ios::binary);
                    out << in.rdbuf();
                }
                dir.enter();
                bool loaded = qvCheckMessageCatalog();
                const char* dataDir = u_getDataDirectory();
                std::fprintf(stderr, "loaded %d data directory %s\n", loaded ? 1 : 0, dataDir);
                code = loaded && dir.path() == dataDir ? 0 : 6;
            }
            std::exit(code);
        },
        ::testing::ExitedWithCode(0), "loaded 1 data directory /tmp/qvlogdata");
}

TEST_F(Catalog, CheckAcceptsTheInstalledCatalog)
{
    // Runs in this process and loads the installed catalog into the default factory.
    EXPECT_TRUE(qvCheckMessageCatalog());
    EXPECT_NE(CMessageFactory::GetDefault(), nullptr);
    EXPECT_TRUE(CMessageFactory::GetDefault()->IsLoaded());
}

TEST_F(Catalog, SecondLoadOfOneFactoryIsRefused)
{
    // Expects the default factory to be loaded already, as the preceding test leaves it, so
    // loading a bundle again fails.
    EXPECT_FALSE(CMessageFactory::GetDefault()->LoadBundle("qvMessage"));
}

class TempDirs : public ::testing::Test {
protected:
    // Members initialise in declaration order, so dir_ exists before root, first and second are
    // built from it.
    TempDir dir_{"qvlogcat"};
    std::string root = dir_.path();
    std::string first = dir_.makeDir("first");
    std::string second = dir_.makeDir("second");
    // Creates an empty file, or truncates one that exists.
    void touch(const std::string& path)
    {
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fclose(f);
    }
};

TEST_F(TempDirs, FindCatalogFilePrefersTheFirstDirectory)
{
    const char* dirs[2] = {first.c_str(), second.c_str()};
    std::string path = "stale";
    // The result is the index of the directory holding app.dat, or the directory count, 2, when
    // none does; the path is cleared on a miss, and the first directory wins when both hold the
    // file.
    EXPECT_EQ(findCatalogFile("app", 2, dirs, path), 2);
    EXPECT_EQ(path, "");
    touch(second + "/app.dat");
    EXPECT_EQ(findCatalogFile("app", 2, dirs, path), 1);
    EXPECT_EQ(path, second + "/app.dat");
    touch(first + "/app.dat");
    EXPECT_EQ(findCatalogFile("app", 2, dirs, path), 0);
    EXPECT_EQ(path, first + "/app.dat");
}

TEST_F(TempDirs, ReadDataFileNeedsTheWholeFile)
{
    CMessageFactory factory;
    // Absent and empty files are both refused; four bytes of content are enough to read.
    EXPECT_FALSE(factory.ReadDataFile((first + "/absent.dat").c_str()));
    touch(first + "/app.dat");
    EXPECT_FALSE(factory.ReadDataFile((first + "/app.dat").c_str())); // empty
    FILE* f = std::fopen((first + "/app.dat").c_str(), "w");
    std::fputs("data", f);
    std::fclose(f);
    EXPECT_TRUE(factory.ReadDataFile((first + "/app.dat").c_str()));
}

} // namespace
