// Reading the GLOBALS settings file. The record is initialised once per
// process, so each case runs in a child process of its own, in a temporary
// working directory; this program never touches the record itself.
#include <gtest/gtest.h>

#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "RaisedMessages.h"
#include "ChildRun.h"
#include "TempDir.h"
#include "qvlib/qvstd/config.h"

namespace {

// What the record holds after the first accessor call (and a later
// qvSetUserName("x")), and the numbers of the messages raised, as
// "manager|user|charset|strict|numbers".
std::string settingsFor(const std::string* globals, std::string* messageTexts)
{
    // GLOBALS is read from the working directory, so each call prepares a fresh TempDir holding
    // the given text, or no file when globals is null.
    TempDir dir;
    if (globals != nullptr)
        dir.write("GLOBALS", *globals);
    // Forking lets the once-per-process read of GLOBALS happen afresh in every case.
    const ChildResult child = runInChild([&] {
        std::string out;
        if (chdir(dir.path().c_str()) == 0) {
            RaisedMessages raised;
            // The first accessor call reads GLOBALS; calling qvSetUserName("x") afterwards shows
            // whether the file fixed the user name, since a schema from GLOBALS keeps it.
            const std::string manager = qvGetManagerName();
            qvSetUserName("x");
            const qvGlobalSettings* s = qvGetGlobalSettings();
            out = manager + "|" + s->userName + "|" + std::to_string(s->charsetId) + "|" +
                  std::to_string(s->strictCharset) + "|";
            // Numbers end with a comma each, then a newline; message texts with a nonzero first
            // field follow on later lines.
            for (int n : raised.numbers())
                out += std::to_string(n) + ",";
            out += "\n";
            for (const auto& m : raised.all())
                if (m.first != 0)
                    out += m.second + "\n";
        }
        // The child passes its result back on stdout: the first line is the summary and the rest
        // the message texts.
        std::fwrite(out.data(), 1, out.size(), stdout);
        return 0;
    });
    const std::string out = child.output;
    const size_t line = out.find('\n');
    if (messageTexts != nullptr)
        *messageTexts = line == std::string::npos ? "" : out.substr(line + 1);
    return out.substr(0, line);
}

TEST(GlobalsFile, WithoutAFileTheDefaultsStand)
{
    EXPECT_EQ(settingsFor(nullptr, nullptr), "QVSMGR|x|-1|1|");
}

TEST(GlobalsFile, KeywordsAndValues)
{
    const struct {
        const char* globals;
        const char* expected;
    } cases[] = {
        {"mgrservname \"abc\" def\n", "abc|x|-1|1|"},
        {"MGRSERVNAME abc def\n", "abc def|x|-1|1|"},
        {"MGRSERVNAME \"abc\n", "QVSMGR|x|-1|1|387,"},
        {"CHARSET windows-1250, REPLACEBADCHAR\n", "QVSMGR|x|7|0|"},
        {"CHARSET REPLACEBADCHAR\n", "QVSMGR|x|-1|0|"},
        {"CHARSET UTF-8 windows-1252\n", "QVSMGR|x|9|1|"},
        {"CHARSET nosuch\n", "QVSMGR|x|-3|1|213,"},
        {"QVSCHEMA\n", "QVSMGR|QVSUSER|-1|1|386,"},
        {"QVSCHEMA 'SALES'\n", "QVSMGR|SALES|-1|1|"},
        {"CHECKPOINTTABLE\nMGRSERVNAME m1; MGRSERVNAME m2\n", "m2|x|-1|1|385,"},
        {"-- settings\nINCLUDE GLOBALS\nMGRSERVNAME again\n", "again|x|-1|1|288,"},
    };
    // Keywords match in any case; a quoted value ends at its closing quote, an unquoted one keeps
    // the rest of the line, a later statement after ';' wins, and a line starting with "--" is
    // skipped.
    for (const auto& c : cases) {
        const std::string globals = c.globals;
        EXPECT_EQ(settingsFor(&globals, nullptr), c.expected) << c.globals;
    }
}

TEST(GlobalsFile, UnknownKeywordAndOverlongValue)
{
    std::string texts;
    const std::string unknown = "FOO 1\n";
    // An unknown keyword leaves the defaults and raises message 14, whose text names the keyword.
    EXPECT_EQ(settingsFor(&unknown, &texts), "QVSMGR|x|-1|1|14,");
    EXPECT_NE(texts.find("FOO"), std::string::npos) << texts;

    const std::string overlong = "MGRSERVNAME " + std::string(1000, 'm') + "\n";
    // A 1000-character value is rejected, keeping the default, and its message text holds both the
    // keyword and 256.
    EXPECT_EQ(settingsFor(&overlong, &texts), "QVSMGR|x|-1|1|290,");
    EXPECT_NE(texts.find("MGRSERVNAME"), std::string::npos) << texts;
    EXPECT_NE(texts.find("256"), std::string::npos) << texts;
}

} // namespace
