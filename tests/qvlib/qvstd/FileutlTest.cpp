/*
 * Exercises the file utilities: sequence numbers in file names, splitting and expanding paths
 * against the working directory, existence and directory checks, listing and sorting files, aging
 * copies of a log, copying, hex dumps, stream and descriptor wrappers, shared opens and error
 * reporting. Cases that touch the file system work inside a TempDir, and those that pass relative
 * names enter it first so the current directory is known and can be compared. Errors come back in
 * a caller's QV_ERROR_TEXT_SIZE buffer, or for a failed open as a message in the log that
 * QVSERRLOG names.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "TempDir.h"
#include "qvlib/qvstd/fileutl.h"
#include "qvlib/qvstd/timecnv.h"

TEST(Fileutl, Sequences)
{
    struct Case {
        const char* name;
        int32_t sequence;
        const char* stripped;
    };
    // Only a trailing run of digits counts as a sequence: "aa000123" gives 123 and strips to "aa",
    // "aa00012x" ends in a letter so it gives -1 and stays whole, and an all-digit name strips to
    // "".
    const Case cases[] = {
        {"aa000123", 123, "aa"}, {"aa00012x", -1, "aa00012x"},       {"abc", -1, "abc"},
        {"000007", 7, ""},       {"/d/log999999", 999999, "/d/log"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(qvFileSequence(c.name), c.sequence) << c.name;
        char out[64];
        EXPECT_STREQ(qvStripSequence(c.name, out), c.stripped) << c.name;
    }
}

TEST(Fileutl, SplitPath)
{
    struct Case {
        const char *name, *dir, *base, *ext;
    };
    // Both '/' and '\\' separate directories, a dot inside a directory name is not taken as the
    // extension, and with several dots this call keeps the last part as the extension and the
    // middle one as the base.
    const Case cases[] = {
        {"/data/trail.dat", "/data/", "trail", "dat"},
        {"D:\\data\\trail.dat", "D:\\data\\", "trail", "dat"},
        {"/data/x.y.z", "/data/", "y", "z"},
        {"/data.d/noext", "/data.d/", "noext", ""},
        {"rel/a.b", "rel/", "a", "b"},
    };
    for (const Case& c : cases) {
        char dir[QV_MAX_PATH], base[QV_MAX_PATH], ext[QV_MAX_PATH];
        qvSplitPath(c.name, dir, base, ext);
        EXPECT_STREQ(dir, c.dir) << c.name;
        EXPECT_STREQ(base, c.base) << c.name;
        EXPECT_STREQ(ext, c.ext) << c.name;
    }
    // A bare name is split against the current directory, so the test enters a known directory and
    // builds the expected result from qvGetCwd.
    TempDir tmp;
    tmp.enter();
    char cwd[QV_MAX_PATH];
    char sep = 0;
    ASSERT_NE(qvGetCwd(cwd, sizeof(cwd), &sep), nullptr);
    EXPECT_EQ(sep, '/');
    char dir[QV_MAX_PATH], base[QV_MAX_PATH], ext[QV_MAX_PATH];
    qvSplitPath("trail.dat", dir, base, ext);
    EXPECT_EQ(std::string(dir), std::string(cwd) + "/");
    EXPECT_STREQ(base, "trail");
    EXPECT_STREQ(ext, "dat");

    // Unlike qvSplitPath above, qvSplitFullPath splits "x.y.z" at the first dot, giving base "x"
    // and extension "y.z"; it returns 1 on success.
    ASSERT_EQ(qvSplitFullPath("x.y.z", dir, base, ext), 1);
    EXPECT_EQ(std::string(dir), std::string(cwd) + "/");
    EXPECT_STREQ(base, "x");
    EXPECT_STREQ(ext, "y.z");
    // Null directory and extension buffers are accepted, and "sub/../k" is normalised before the
    // split, leaving base "k".
    ASSERT_EQ(qvSplitFullPath("sub/../k", nullptr, base, nullptr), 1);
    EXPECT_STREQ(base, "k");
    std::string huge(400, 'a');
    // A 400-character name is refused with 0.
    EXPECT_EQ(qvSplitFullPath(huge.c_str(), dir, base, ext), 0);

    // A plain name gets the working directory in front, while a wildcard pattern comes back
    // unchanged.
    EXPECT_EQ(std::string(qvExpandFileName("a.log")), std::string(cwd) + "/a.log");
    EXPECT_STREQ(qvExpandFileName("*.log"), "*.log");
}

TEST(Fileutl, FullPathName)
{
    char buf[QV_MAX_PATH];
    char* file = nullptr;
    // "/./" and "b/.." are removed, giving "/a/c.txt", and the result 8 is its length without the
    // terminator; file points at the last component.
    EXPECT_EQ(qvFullPathName("/a/./b/../c.txt", sizeof(buf), buf, &file), 8u);
    EXPECT_STREQ(buf, "/a/c.txt");
    EXPECT_STREQ(file, "c.txt");
    char tiny[4];
    // With a 4-byte buffer the call returns the size it needs: "/abcdef" has 7 characters plus the
    // terminator, 8.
    EXPECT_EQ(qvFullPathName("/abcdef", sizeof(tiny), tiny, &file), 8u); // size needed
}

TEST(Fileutl, TestsAndDirectories)
{
    TempDir tmp;
    tmp.write("f.txt", "x");
    EXPECT_EQ(qvIsFile(tmp.file("f.txt").c_str()), 1);
    EXPECT_EQ(qvIsFile(tmp.path().c_str()), 0);
    EXPECT_EQ(qvIsDirectory(tmp.path().c_str()), 1);
    EXPECT_EQ(qvIsDirectory(tmp.file("missing").c_str()), 0);
    EXPECT_EQ(qvIsWritableDir(tmp.path().c_str()), 1);
    EXPECT_EQ(qvFileReadable(tmp.file("f.txt").c_str()), 1);
    EXPECT_EQ(qvFileReadable(tmp.file("missing").c_str()), 0);
    char err[QV_ERROR_TEXT_SIZE] = "";
    EXPECT_EQ(qvMakeDir(tmp.file("sub").c_str(), err), 1);
    EXPECT_EQ(qvMakeDir(tmp.file("sub").c_str(), err), 0);
    // The second qvMakeDir of the same path fails with 0 and fills err with text that begins with
    // the system error number.
    EXPECT_EQ(std::string(err).rfind("error 17 (", 0), 0u) << err;

    tmp.enter();
    // A name with no directory part returns 0.
    EXPECT_EQ(qvChdirToFile("nosep.txt"), 0);
    // Changes into the directory that holds the named file, which the cwd check confirms by its
    // "/sub" ending; a missing directory returns -1.
    EXPECT_EQ(qvChdirToFile((tmp.file("sub") + "/file.txt").c_str()), 0);
    char cwd[QV_MAX_PATH];
    ASSERT_NE(qvGetCwd(cwd, sizeof(cwd), nullptr), nullptr);
    EXPECT_EQ(std::string(cwd).substr(std::string(cwd).size() - 4), "/sub");
    EXPECT_EQ(qvChdirToFile((tmp.file("none") + "/file.txt").c_str()), -1);
}

TEST(Fileutl, ListFilesInATempFolder)
{
    TempDir tmp;
    tmp.write("log000002", "22");
    tmp.write("log000010", "1");
    tmp.write("log000001", "333");
    tmp.write("other.txt", "");
    qvFileEntry* list = nullptr;
    int count = -1;
    std::string pattern = tmp.file("log*");
    // Three of the four files match "log*", and qvCompareFileSequences orders them by number, so
    // log000010 comes after log000002 and sits at index 2; size is the byte count written, 3 for
    // "333".
    EXPECT_EQ(qvListFiles(pattern.c_str(), &list, &count, qvCompareFileSequences), 3);
    ASSERT_EQ(count, 3);
    EXPECT_EQ(std::string(list[0].path), tmp.file("log000001"));
    EXPECT_EQ(list[0].sequence, 1);
    EXPECT_EQ(list[0].size, 3);
    EXPECT_EQ(list[2].sequence, 10);
    EXPECT_GT(list[0].lastWrite, TIMECNV_JTS_1970);
    // Pins the entry layout at 32 bytes.
    EXPECT_EQ(sizeof(qvFileEntry), 32u);
    // qvFreeFileList also clears the caller's pointer.
    qvFreeFileList(&list, count);
    EXPECT_EQ(list, nullptr);

    pattern = tmp.file("*");
    // Sorted by name, other.txt follows the three log files and lands at index 3.
    qvListFiles(pattern.c_str(), &list, &count, qvCompareFileNames);
    ASSERT_EQ(count, 4);
    EXPECT_EQ(std::string(list[3].path), tmp.file("other.txt"));
    qvFreeFileList(&list, count);

    pattern = tmp.file("nothing*");
    // With no match the call returns 0 and leaves list null and count 0; a null comparer is
    // accepted.
    EXPECT_EQ(qvListFiles(pattern.c_str(), &list, &count, nullptr), 0);
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
}

TEST(Fileutl, AgeFilesWithDots)
{
    TempDir tmp;
    tmp.write("app.log", "now");
    char err[QV_ERROR_TEXT_SIZE] = "stale";
    std::string name = tmp.file("app.log");
    // With the last argument 1 the number goes before the extension, so app.log becomes app.0.log;
    // err, primed with "stale", is cleared on success.
    EXPECT_EQ(qvAgeFiles(name.c_str(), 3, err, 1), 1);
    EXPECT_STREQ(err, "");
    EXPECT_FALSE(tmp.exists("app.log"));
    EXPECT_EQ(tmp.read("app.0.log"), "now");

    // A full set: the oldest copy is deleted, each other moves up by one.
    tmp.write("app.log", "new");
    tmp.write("app.1.log", "older");
    tmp.write("app.2.log", "oldest");
    // With a count of 3 the copies run 0 to 2: app.2.log is dropped, app.1.log moves to 2,
    // app.0.log to 1 and app.log to 0, and no app.3.log appears.
    EXPECT_EQ(qvAgeFiles(name.c_str(), 3, err, 1), 1);
    EXPECT_EQ(tmp.read("app.0.log"), "new");
    EXPECT_EQ(tmp.read("app.1.log"), "now");
    EXPECT_EQ(tmp.read("app.2.log"), "older");
    EXPECT_FALSE(tmp.exists("app.3.log"));

    tmp.write("trace", "t");
    std::string plain = tmp.file("trace");
    // With 0 the number is appended to the whole name, giving trace0.
    EXPECT_EQ(qvAgeFiles(plain.c_str(), 2, err, 0), 1);
    EXPECT_EQ(tmp.read("trace0"), "t");
}

TEST(Fileutl, AgeFilesNumbered)
{
    TempDir tmp;
    tmp.write("app.log", "a");
    tmp.write("app.log.0", "b");
    char err[QV_ERROR_TEXT_SIZE] = "untouched";
    int moved = -1;
    std::string name = tmp.file("app.log");
    // The numbered form appends ".N" after the full name; moved reports the 2 files renamed, and
    // err keeps its text on success rather than being cleared.
    EXPECT_EQ(qvAgeFilesNumbered(name.c_str(), 2, &moved, err), 1);
    EXPECT_EQ(moved, 2);
    EXPECT_STREQ(err, "untouched");
    EXPECT_EQ(tmp.read("app.log.0"), "a");
    EXPECT_EQ(tmp.read("app.log.1"), "b");
    EXPECT_FALSE(tmp.exists("app.log"));
}

TEST(Fileutl, AgeFailureIsReported)
{
    TempDir tmp;
    // A directory in place of the oldest copy cannot be deleted with remove()
    // while it holds a file.
    ASSERT_EQ(mkdir(tmp.file("app.1.log").c_str(), 0777), 0);
    tmp.write("app.1.log/keep", "k");
    tmp.write("app.log", "x");
    char err[QV_ERROR_TEXT_SIZE] = "";
    std::string name = tmp.file("app.log");
    // With a count of 2 app.1.log is the oldest copy; when it cannot be deleted the call returns 0
    // and err names the path and the error, and app.log is not renamed.
    EXPECT_EQ(qvAgeFiles(name.c_str(), 2, err, 1), 0);
    EXPECT_EQ(std::string(err).rfind("Error aging files: could not delete " + tmp.file("app.1.log") + ", error ", 0),
              0u)
        << err;
    EXPECT_TRUE(tmp.exists("app.log")); // nothing lost
}

TEST(Fileutl, CopyFile)
{
    TempDir tmp;
    tmp.write("in.txt", "line 1\nline 2\n");
    char err[QV_ERROR_TEXT_SIZE] = "";
    // The copy matches the input byte for byte; a missing input and an unopenable output give
    // different err prefixes, and each failing call overwrites err.
    EXPECT_TRUE(qvCopyFile(tmp.file("in.txt").c_str(), tmp.file("out.txt").c_str(), err));
    EXPECT_EQ(tmp.read("out.txt"), "line 1\nline 2\n");
    EXPECT_FALSE(qvCopyFile(tmp.file("missing").c_str(), tmp.file("o2").c_str(), err));
    EXPECT_EQ(std::string(err).rfind("Error copying files: could not open input file ", 0), 0u);
    EXPECT_FALSE(qvCopyFile(tmp.file("in.txt").c_str(), tmp.file("no/dir").c_str(), err));
    EXPECT_EQ(std::string(err).rfind("Error copying files: could not open output file ", 0), 0u);
}

TEST(Fileutl, HexDump)
{
    TempDir tmp;
    FILE* f = std::fopen(tmp.file("dump").c_str(), "w");
    ASSERT_NE(f, nullptr);
    const char data[] = "ABCDEFGHIJKLMNO%\x01";
    qvHexDump(f, data, 0, 17);
    std::fclose(f);
    // 17 bytes give a full 16-byte line and a 1-byte line: the offset right-aligned in a
    // 9-character field, hex in groups of two bytes, then the printable text with '%' written
    // doubled and 0x01 shown as '.', followed by two blank lines.
    std::string expected = "        0: 4142 4344 4546 4748 494A 4B4C 4D4E 4F25        ABCDEFGHIJKLMNO%%\n"
                           "       16: 01                                             .\n\n\n";
    EXPECT_EQ(tmp.read("dump"), expected);
}

TEST(Fileutl, EscapePercent)
{
    char out[16];
    // Returns true only when a '%' was doubled, and writes the output in both cases.
    EXPECT_TRUE(qvEscapePercent("100%", out));
    EXPECT_STREQ(out, "100%%");
    EXPECT_FALSE(qvEscapePercent("100", out));
    EXPECT_STREQ(out, "100");
}

TEST(Fileutl, StreamsAndDescriptors)
{
    TempDir tmp;
    std::string p = tmp.file("s.bin");
    FILE* f = qvOpenFile(p.c_str(), "w+");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(qvFwrite("abcdef", 1, 6, f), 6u);
    EXPECT_EQ(qvCommit(f), 0);
    EXPECT_EQ(qvFileSizeFd(fileno(f)), 6);
    // qvTruncateStream may give the stream back through &f, so f is checked again; the file is
    // then empty.
    EXPECT_EQ(qvTruncateStream(&f, p.c_str()), 0);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(qvFileSizeFd(fileno(f)), 0);
    std::fputs("one\ntwo\n", f);
    qvFflush(f);
    std::rewind(f);
    char line[16];
    EXPECT_STREQ(qvFgets(line, sizeof(line), f), "one\n");
    // qvFclose returns null, also when handed null.
    EXPECT_EQ(qvFclose(f), nullptr);
    EXPECT_EQ(qvFclose(nullptr), nullptr);

    int error = -1;
    // QV_CREATE_NEW fails with EEXIST in error because the file already exists, while
    // QV_OPEN_EXISTING then opens it.
    int h = qvCreateFile(p.c_str(), QV_CREATE_NEW, &error);
    EXPECT_EQ(h, -1);
    EXPECT_EQ(error, EEXIST);
    h = qvCreateFile(p.c_str(), QV_OPEN_EXISTING, &error);
    ASSERT_GE(h, 0);
    // qvSetFileSize returns 1 and extends the 6-byte file to 1000 bytes.
    EXPECT_EQ(qvSetFileSize(h, 1000, &error), 1);
    EXPECT_EQ(qvFileSizeFd(h), 1000);
    qvCloseHandle(h);
    EXPECT_EQ(qvClose(-5), -1);
    EXPECT_EQ(qvFileSizeFd(-1), -1);
}

TEST(Fileutl, SharedOpenDeniesASecondWriter)
{
    TempDir tmp;
    tmp.write("status", "x");
    std::string p = tmp.file("status");
    int first = qvOpenShared(p.c_str());
    ASSERT_GE(first, 0);
    // While the first shared descriptor is open a second shared open of the same path fails with
    // -1.
    EXPECT_EQ(qvOpenShared(p.c_str()), -1);
    int reader = open(p.c_str(), O_RDONLY);
    EXPECT_GE(reader, 0); // plain readers are not denied
    close(reader);
    // Once the first descriptor is closed the path can be opened shared again.
    EXPECT_EQ(qvClose(first), -1);
    int again = qvOpenShared(p.c_str());
    EXPECT_GE(again, 0);
    qvClose(again);
}

TEST(Fileutl, FailedOpenRaisesMessage1091)
{
    TempDir tmp;
    std::string missing = tmp.file("no/such/file");
    // A failed qvOpenFile returns null and writes a message with number 1091 and the path to the
    // log that QVSERRLOG names.
    EXPECT_EQ(qvOpenFile(missing.c_str(), "r"), nullptr);
    const char* log = std::getenv("QVSERRLOG");
    ASSERT_NE(log, nullptr);
    std::ifstream in(log);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("1091"), std::string::npos) << text;
    EXPECT_NE(text.find(missing), std::string::npos) << text;
}
