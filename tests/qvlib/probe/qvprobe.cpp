// qvprobe: runs one company-library base function from the shell and prints
// its results, so that behaviour can be checked without writing C++.
//
//   qvprobe list                      the functions it knows
//   qvprobe <function> [arguments]
//
// Text arguments understand \t, \n, \r, \\ and \xNN; "hex:41 00 42" gives bytes.
#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "qvlib/qvapp/pcsutl.h"
#include "qvlib/qvapp/tabutl.h"
#include "qvlib/qvlog/CDataItem.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvstd/fileutl.h"
#include "qvlib/qvstd/lecnv.h"
#include "qvlib/qvstd/memutl.h"
#include "qvlib/qvstd/strutl.h"
#include "qvlib/qvstd/tdebug.h"
#include "qvlib/qvstd/timecnv.h"
#include "qvlib/qvstd/timeutl.h"

namespace {

// Arguments after the function name, already passed through unescape by main.
typedef std::vector<std::string> Args;

std::string unescape(const std::string& s)
{
    if (s.rfind("hex:", 0) == 0) {
        std::string out;
        std::string digits;
        for (char c : s.substr(4))
            if (std::isxdigit(static_cast<unsigned char>(c)))
                digits += c;
        for (size_t i = 0; i + 1 < digits.size(); i += 2)
            out += static_cast<char>(std::stoi(digits.substr(i, 2), nullptr, 16));
        return out;
    }
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        char c = s[++i];
        if (c == 't')
            out += '\t';
        else if (c == 'n')
            out += '\n';
        else if (c == 'r')
            out += '\r';
        else if (c == 'x' && i + 2 < s.size() && std::isxdigit(static_cast<unsigned char>(s[i + 1])) &&
                 std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            // Reached only when two hex digits follow the x; otherwise the final else writes a
            // plain x, so "\x4" yields "x4".
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            // Leaves i on the second digit; the loop's own increment then moves past it.
            i += 2;
        } else
            out += c;
    }
    return out;
}

// Shows a text with its control bytes escaped.
std::string show(const std::string& s)
{
    std::string out;
    // Reading bytes as unsigned char makes those above 127 compare high, so they print as \xNN
    // like other control bytes, while newline and tab get their short forms.
    for (unsigned char c : s) {
        if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c < 32 || c >= 127) {
            // Eight bytes hold the four-character escape and its terminator.
            char b[8];
            std::snprintf(b, sizeof(b), "\\x%02X", c);
            out += b;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// Base 0 accepts decimal, 0x hexadecimal and leading-zero octal, so "010" gives 8; text that is
// not a number gives 0 with no error reported.
int64_t num(const std::string& s)
{
    return std::strtoll(s.c_str(), nullptr, 0);
}

// Copies the text into a writable array followed by extra zero bytes, one terminator by default. A
// C function reading it stops at the first zero, including one that came from hex: input.
std::vector<char> buffer(const std::string& s, size_t extra = 1)
{
    std::vector<char> v(s.begin(), s.end());
    v.resize(s.size() + extra, '\0');
    return v;
}

// Milliseconds and microseconds are each padded to three digits and joined, so 5 ms and 7 us print
// as .005007.
void printElements(const time_elements& t)
{
    std::printf("%d-%02d-%02d %02d:%02d:%02d.%03d%03d\n", t.year, t.month, t.day, t.hour, t.minute, t.second,
                t.millisecond, t.microsecond);
}

// Asks the error context for message text with -1, prints it when not null, then clears the
// messages. Returns 0 so a command can use it as its exit status.
int printKeptMessages()
{
    CErrorContext* ec = CErrorContext::GetErrorContext();
    const char* text = ec->GetMessageText(-1);
    if (text != nullptr)
        std::printf("error context: %s\n", text);
    ec->ClearMessages();
    return 0;
}

// One probe function: its usage text, the least number of arguments main requires before calling
// run, and the body, whose return value becomes the process exit status.
struct Command {
    const char* usage;
    size_t minArgs;
    std::function<int(const Args&)> run;
};

typedef char* (*InPlace)(char*);

// Wraps an in-place string function as a one-argument command. The argument is copied into a
// writable buffer with one terminator, the function runs on it, and the pointer it returns is
// printed in brackets with control bytes escaped, so leading or trailing blanks stay visible.
Command inPlace(const char* usage, InPlace fn)
{
    return {usage, 1, [fn](const Args& a) {
                std::vector<char> b = buffer(a[0]);
                std::printf("[%s]\n", show(fn(b.data())).c_str());
                return 0;
            }};
}

// Builds the table of probe functions by name. std::map keeps names sorted, which is the order
// list prints. Each body receives unescaped arguments already counted against minArgs, so it
// indexes the required ones without checks and reads optional ones only after testing a.size().
std::map<std::string, Command> commands()
{
    std::map<std::string, Command> c;
    // Memory
    c["memdump"] = {"TEXT PER-LINE [OFFSETS=1]", 2, [](const Args& a) {
                        std::string d = a[0];
                        int per = static_cast<int>(num(a[1]));
                        // A zero or negative width is refused with status 2 before any buffer is
                        // sized.
                        if (per <= 0) {
                            std::fprintf(stderr, "bytes per line must be positive\n");
                            return 2;
                        }
                        // The buffer is sized by qvMemDumpSize from the length and width before
                        // qvMemDump fills it. The optional third argument defaults to 1, and the
                        // count qvMemDump returns is printed after the text.
                        std::vector<char> out(qvMemDumpSize(static_cast<int32_t>(d.size()), per));
                        int n = qvMemDump(out.data(), d.data(), static_cast<int32_t>(d.size()), per,
                                          a.size() > 2 ? static_cast<int>(num(a[2])) : 1);
                        std::printf("%s\n(%d characters)\n", out.data(), n);
                        return 0;
                    }};
    c["memdumpsize"] = {
        "LENGTH PER-LINE", 2, [](const Args& a) {
            std::printf("%d\n", qvMemDumpSize(static_cast<int32_t>(num(a[0])), static_cast<int32_t>(num(a[1]))));
            return 0;
        }};
    // Strings
    c["strcasecmp"] = {"A B", 2, [](const Args& a) {
                           std::printf("%d\n", qvStrCaseCmp(a[0].c_str(), a[1].c_str()));
                           return 0;
                       }};
    c["strncasecmp"] = {"A B N", 3, [](const Args& a) {
                            std::printf("%d\n",
                                        qvStrNCaseCmp(a[0].c_str(), a[1].c_str(), static_cast<size_t>(num(a[2]))));
                            return 0;
                        }};
    c["strcasestr"] = {"TEXT PATTERN", 2, [](const Args& a) {
                           // A match is printed as its offset from the start of TEXT, computed
                           // from the returned pointer; no match prints none.
                           const char* p = qvStrCaseStr(a[0].c_str(), a[1].c_str());
                           if (p == nullptr)
                               std::printf("none\n");
                           else
                               std::printf("%ld\n", static_cast<long>(p - a[0].c_str()));
                           return 0;
                       }};
    // These commands differ only in the function handed to inPlace; each prints whatever string
    // that function returns.
    c["upshiftnotquoted"] = inPlace("TEXT", qvUpshiftNotQuoted);
    c["upshiftnotquotednotdir"] = inPlace("TEXT", qvUpshiftNotQuotedNotDir);
    c["trimwhitespace"] = inPlace("TEXT", qvTrimWhiteSpace);
    c["trimtrailing"] = inPlace("TEXT", qvTrimTrailing);
    c["stripleadingblanks"] = inPlace("TEXT", qvStripLeadingBlanks);
    c["striptrailingblanks"] = inPlace("TEXT", qvStripTrailingBlanks);
    c["stripblanks"] = inPlace("TEXT", qvStripBlanks);
    c["striptrailingzeros"] = inPlace("TEXT", qvStripTrailingZeros);
    c["newlinestoblanks"] = inPlace("TEXT", qvNewlinesToBlanks);
    c["blanknonprintable"] = inPlace("TEXT", qvBlankNonPrintable);
    c["upshift"] = inPlace("TEXT", qvUpshift);
    c["downshift"] = inPlace("TEXT", qvDownshift);
    c["trimmedcopy"] = {"TEXT LENGTH", 2, [](const Args& a) {
                            size_t n = static_cast<size_t>(num(a[1]));
                            std::string src = a[0];
                            // TEXT is padded with blanks to at least LENGTH so the source holds
                            // that many characters; "ab" with length 5 becomes "ab   " before the
                            // call, and a longer TEXT is left whole.
                            src.resize(std::max(src.size(), n), ' ');
                            std::printf("[%s]\n", show(qvTrimmedCopy(src.c_str(), n)).c_str());
                            return 0;
                        }};
    c["strncopy"] = {"TEXT N", 2, [](const Args& a) {
                         size_t n = static_cast<size_t>(num(a[1]));
                         // Sizes above 100000 are refused with status 2 before allocating; the
                         // target then has N+1 bytes, one more than the count passed.
                         if (n > 100000)
                             return 2;
                         std::vector<char> out(n + 1);
                         std::printf("[%s]\n", show(qvStrnCopy(out.data(), a[0].c_str(), n)).c_str());
                         return 0;
                     }};
    c["chopchar"] = {"TEXT CHARACTERS", 2, [](const Args& a) {
                         std::vector<char> b = buffer(a[0]);
                         int r = qvChopChar(b.data(), a[1].c_str());
                         // Prints the function's integer result and then the buffer as it stands
                         // after the call.
                         std::printf("%d [%s]\n", r, show(b.data()).c_str());
                         return 0;
                     }};
    c["replaceall"] = {"TEXT OLD NEW CAPACITY", 4, [](const Args& a) {
                           size_t cap = static_cast<size_t>(num(a[3]));
                           // The buffer holds CAPACITY bytes when that exceeds the text length,
                           // otherwise the text plus one terminator: "abc" with capacity 10 gets
                           // extra 7, so 3 + 7 = 10 bytes. The same capacity goes to qvReplaceAll,
                           // and a null return prints does not fit.
                           std::vector<char> b = buffer(a[0], cap > a[0].size() ? cap - a[0].size() : 1);
                           char* r = qvReplaceAll(b.data(), cap, a[1].c_str(), a[2].c_str());
                           std::printf("%s [%s]\n", r ? "replaced" : "does not fit", show(b.data()).c_str());
                           return 0;
                       }};
    c["escapepercent"] = {"TEXT TARGET-SIZE", 2, [](const Args& a) {
                              size_t n = static_cast<size_t>(num(a[1]));
                              // The target has TARGET-SIZE plus one bytes and starts zeroed, so it
                              // reads as a terminated string even if nothing is written.
                              std::vector<char> out(n + 1, '\0');
                              qvEscapePercent(a[0].c_str(), out.data(), n);
                              std::printf("[%s]\n", show(out.data()).c_str());
                              return 0;
                          }};
    c["snprintf"] = {"SIZE TEXT   (formats \"%s\" with TEXT)", 2, [](const Args& a) {
                         size_t n = static_cast<size_t>(num(a[0]));
                         if (n > 100000)
                             return 2;
                         // SIZE+8 bytes are filled with #, only SIZE is offered to qvSnprintf, and
                         // all SIZE+8 are printed, so a write past the limit would replace a # and
                         // show. With size 4 and abcdef the test expects -1 and abcd followed by
                         // eight #, so four characters are written and no zero byte, which would
                         // show as \x00.
                         std::vector<char> out(n + 8, '#');
                         int r = qvSnprintf(out.data(), n, "%s", a[1].c_str());
                         std::printf("%d [%s]\n", r, show(std::string(out.data(), n + 8)).c_str());
                         return 0;
                     }};
    c["wildcard"] = {"PATTERN TEXT", 2, [](const Args& a) {
                         std::printf("%d\n", qvWildcardMatch(a[0].c_str(), a[1].c_str()));
                         return 0;
                     }};
    c["wildcardnocase"] = {"TEXT PATTERN", 2, [](const Args& a) {
                               // Arguments reach the function in command-line order, which the
                               // usage gives as TEXT then PATTERN, the reverse of wildcard.
                               std::printf("%d\n", qvWildcardMatchNoCase(a[0].c_str(), a[1].c_str()));
                               return 0;
                           }};
    c["nexttoken"] = {"TEXT   (prints every token)", 1, [](const Args& a) {
                          std::vector<char> b = buffer(a[0]);
                          char* cur = b.data();
                          int end = 0;
                          // qvNextToken advances cur through its address; the loop stops once end
                          // becomes nonzero, and the token returned by that last call is still
                          // printed.
                          while (!end)
                              std::printf("[%s]\n", show(qvNextToken(&cur, &end)).c_str());
                          return 0;
                      }};
    c["nextquotedtoken"] = {"TEXT QUOTE", 2, [](const Args& a) {
                                std::vector<char> b = buffer(a[0]);
                                char* cur = b.data();
                                int end = 0;
                                char* token = nullptr;
                                char error[256];
                                // An empty QUOTE falls back to the double quote; otherwise only
                                // its first character is used.
                                int r = qvNextQuotedToken(&cur, &end, a[1].empty() ? '"' : a[1][0], &token, error);
                                std::printf("%d [%s] rest [%s] end %d error [%s]\n", r, show(token).c_str(),
                                            show(cur).c_str(), end, error);
                                return 0;
                            }};
    // Time
    c["elapsed"] = {"SECONDS", 1, [](const Args& a) {
                        std::printf("%s\n", qvElapsedText(num(a[0]), 0));
                        return 0;
                    }};
    c["duration"] = {"MICROSECONDS [FORCE]", 1, [](const Args& a) {
                         // FORCE is optional and defaults to 0; the middle argument is fixed at 0.
                         std::printf("%s\n",
                                     qvDurationText(num(a[0]), 0, a.size() > 1 ? static_cast<int>(num(a[1])) : 0));
                         return 0;
                     }};
    c["gettimeofday"] = {"", 0, [](const Args&) {
                             qvTimeval tv;
                             qvGetTimeOfDay(&tv);
                             std::printf("%d %d\n", tv.tv_sec, tv.tv_usec);
                             return 0;
                         }};
    c["jtsnow"] = {"", 0, [](const Args&) {
                       std::printf("%" PRId64 "\n", TIMECNV_current_jts());
                       return 0;
                   }};
    c["ctime2jts"] = {"UNIX-SECONDS", 1, [](const Args& a) {
                          std::printf("%" PRId64 "\n", TIMECNV_ctime_to_jts(num(a[0])));
                          return 0;
                      }};
    c["jts2ctime"] = {"JTS", 1, [](const Args& a) {
                          std::printf("%" PRId64 "\n", TIMECNV_jts_to_ctime(num(a[0])));
                          return 0;
                      }};
    c["jts2elements"] = {"JTS   (GMT calendar fields and day number)", 1, [](const Args& a) {
                             // All fields start at zero so any the conversion leaves unset print
                             // as zeros; the returned day number is printed before the date.
                             time_elements t = {0, 0, 0, 0, 0, 0, 0, 0};
                             int32_t day = TIMECNV_jts_to_elements(num(a[0]), &t);
                             std::printf("day %d: ", day);
                             printElements(t);
                             return 0;
                         }};
    c["elements2jts"] = {"Y M D [H MI S MS US]", 3, [](const Args& a) {
                             int16_t f[8] = {0, 0, 0, 0, 0, 0, 0, 0};
                             // Up to eight arguments fill the fields of time_elements in
                             // declaration order; missing ones stay 0, any beyond eight are
                             // ignored, and each is cut to 16 bits.
                             for (size_t i = 0; i < a.size() && i < 8; ++i)
                                 f[i] = static_cast<int16_t>(num(a[i]));
                             time_elements t = {f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]};
                             int16_t err = 0;
                             int64_t j = TIMECNV_elements_to_jts(&t, &err);
                             // err is printed through uint16_t as four hex digits, so -1 prints
                             // 0xFFFF.
                             std::printf("%" PRId64 " flags 0x%04X\n", j,
                                         static_cast<unsigned>(static_cast<uint16_t>(err)));
                             return 0;
                         }};
    c["jts2text"] = {"JTS   (local time)", 1, [](const Args& a) {
                         char b[64];
                         // The 64-byte array is given as the output area, and the pointer the
                         // function returns is printed.
                         std::printf("%s\n", TIMECNV_jts_to_text(num(a[0]), b));
                         return 0;
                     }};
    c["text2jts"] = {"\"YYYY-MM-DD HH:MI:SS.FFFFFF\"   (local time)", 1, [](const Args& a) {
                         int64_t j = 0;
                         // Prints the converted value, still 0 if nothing was stored, and the
                         // count TIMECNV_text_to_jts returns.
                         int n = TIMECNV_text_to_jts(a[0].c_str(), &j);
                         std::printf("%" PRId64 " (%d items)\n", j, n);
                         return 0;
                     }};
    c["julianday"] = {"Y M D", 3, [](const Args& a) {
                          std::printf("%d\n",
                                      date_to_julian_day(static_cast<int>(num(a[0])), static_cast<int>(num(a[1])),
                                                         static_cast<int>(num(a[2]))));
                          return 0;
                      }};
    c["u64text"] = {"VALUE", 1, [](const Args& a) {
                        char b[32];
                        // Parsed with strtoull instead of num, so values above the int64_t range
                        // are accepted.
                        std::printf("%s\n", TIMECNV_u64_to_text(std::strtoull(a[0].c_str(), nullptr, 0), b));
                        return 0;
                    }};
    // Files
    c["filesequence"] = {"NAME", 1, [](const Args& a) {
                             std::printf("%d\n", qvFileSequence(a[0].c_str()));
                             return 0;
                         }};
    c["stripsequence"] = {"NAME", 1, [](const Args& a) {
                              // Output sized to the name plus its terminator.
                              std::vector<char> out(a[0].size() + 1);
                              std::printf("%s\n", qvStripSequence(a[0].c_str(), out.data()));
                              return 0;
                          }};
    c["splitpath"] = {"NAME", 1, [](const Args& a) {
                          char d[QV_MAX_PATH], b[QV_MAX_PATH], e[QV_MAX_PATH];
                          qvSplitPath(a[0].c_str(), d, b, e);
                          std::printf("directory [%s] base [%s] extension [%s]\n", d, b, e);
                          return 0;
                      }};
    c["splitfullpath"] = {"NAME", 1, [](const Args& a) {
                              // These buffers start empty, unlike splitpath's, so parts the
                              // function does not write print as empty brackets.
                              char d[QV_MAX_PATH] = "", b[QV_MAX_PATH] = "", e[QV_MAX_PATH] = "";
                              int r = qvSplitFullPath(a[0].c_str(), d, b, e);
                              std::printf("%d directory [%s] base [%s] extension [%s]\n", r, d, b, e);
                              return 0;
                          }};
    c["fullpath"] = {"NAME", 1, [](const Args& a) {
                         char buf[4096];
                         char* part = nullptr;
                         size_t n = qvFullPathName(a[0].c_str(), sizeof(buf), buf, &part);
                         // The path is printed only when the returned length is nonzero and below
                         // the buffer size; otherwise, and for a null file part, empty brackets
                         // are shown.
                         std::printf("%zu [%s] file part [%s]\n", n, n && n < sizeof(buf) ? buf : "", part ? part : "");
                         return 0;
                     }};
    c["listfiles"] = {"PATTERN [name|sequence]", 1, [](const Args& a) {
                          qvFileEntry* list = nullptr;
                          int count = 0;
                          qvFileCompare cmp = nullptr;
                          // Without a second argument cmp stays null; sequence selects
                          // qvCompareFileSequences and any other word qvCompareFileNames.
                          if (a.size() > 1)
                              cmp = a[1] == "sequence" ? qvCompareFileSequences : qvCompareFileNames;
                          qvListFiles(a[0].c_str(), &list, &count, cmp);
                          for (int i = 0; i < count; ++i) {
                              char t[64];
                              std::printf("%s size %" PRId64 " sequence %d written %s\n", list[i].path, list[i].size,
                                          list[i].sequence, TIMECNV_jts_to_text(list[i].lastWrite, t));
                          }
                          std::printf("%d entries\n", count);
                          // The list is released with the same count after printing.
                          qvFreeFileList(&list, count);
                          return 0;
                      }};
    c["agefiles"] = {"NAME COUNT [DOT=1]", 2, [](const Args& a) {
                         char err[QV_ERROR_TEXT_SIZE] = "";
                         int r = qvAgeFiles(a[0].c_str(), static_cast<short>(num(a[1])), err,
                                            a.size() > 2 ? static_cast<int>(num(a[2])) : 1);
                         std::printf("%d %s\n", r, err);
                         // Exit status is 0 when the library returns nonzero and 1 otherwise, the
                         // reverse of the printed number, so the shell sees success as 0.
                         return r ? 0 : 1;
                     }};
    c["agefilesnumbered"] = {"NAME COUNT", 2, [](const Args& a) {
                                 char err[QV_ERROR_TEXT_SIZE] = "";
                                 int moved = 0;
                                 int r = qvAgeFilesNumbered(a[0].c_str(), static_cast<int>(num(a[1])), &moved, err);
                                 std::printf("%d moved %d %s\n", r, moved, err);
                                 return r ? 0 : 1;
                             }};
    c["copyfile"] = {"FROM TO", 2, [](const Args& a) {
                         char err[QV_ERROR_TEXT_SIZE] = "";
                         bool r = qvCopyFile(a[0].c_str(), a[1].c_str(), err);
                         std::printf("%d %s\n", r ? 1 : 0, err);
                         return r ? 0 : 1;
                     }};
    c["hexdump"] = {"TEXT [START-OFFSET]", 1, [](const Args& a) {
                        // The optional START-OFFSET defaults to 0 and is passed before the byte
                        // count.
                        qvHexDump(stdout, a[0].data(), a.size() > 1 ? static_cast<long>(num(a[1])) : 0,
                                  static_cast<long>(a[0].size()));
                        return 0;
                    }};
    c["isfile"] = {"PATH", 1, [](const Args& a) {
                       std::printf("%d\n", qvIsFile(a[0].c_str()));
                       return 0;
                   }};
    c["isdirectory"] = {"PATH", 1, [](const Args& a) {
                            std::printf("%d\n", qvIsDirectory(a[0].c_str()));
                            return 0;
                        }};
    // Processes
    c["groupfilename"] = {"GROUP TYPE SUBDIR", 3, [](const Args& a) {
                              char d[QV_MAX_PATH], f[QV_MAX_PATH];
                              int de = 0, fe = 0;
                              qvGetGroupFileName(a[0].c_str(), a[1].c_str(), static_cast<int>(num(a[2])), d, &de, f,
                                                 &fe);
                              std::printf("directory %s (exists %d)\nfile %s (exists %d)\n", d, de, f, fe);
                              return 0;
                          }};
    c["processstatus"] = {"TYPE GROUP SUBDIR", 3, [](const Args& a) {
                              char status[8], line[200] = "";
                              // TYPE comes before GROUP here, the reverse of groupfilename; both
                              // pass arguments in command-line order.
                              int r = qvGetProcessStatus(a[0].c_str(), a[1].c_str(), static_cast<int>(num(a[2])),
                                                         status, line);
                              std::printf("%d %s [%s]\n", r, status, show(line).c_str());
                              return 0;
                          }};
    c["paramstr"] = {"TEXT NAME   (tab-separated fields: use \\t)", 2, [](const Args& a) {
                         // The value buffer is as long as TEXT plus one. In the test, fields A, 1,
                         // B, 2 separated by tabs with name B print 1 [2].
                         std::vector<char> v(a[0].size() + 1);
                         int r = qvGetProcessParamStr(a[0].c_str(), a[1].c_str(), v.data());
                         std::printf("%d [%s]\n", r, r ? v.data() : "");
                         return 0;
                     }};
    c["hostname"] = {"", 0, [](const Args&) {
                         char h[256];
                         int r = qvGetHostName(h, sizeof(h));
                         std::printf("%d %s\n", r, h);
                         return 0;
                     }};
    c["processid"] = {"", 0, [](const Args&) {
                          std::printf("%s\n", qvGetProcessID());
                          return 0;
                      }};
    c["startprocess"] = {"PROGRAM ARGUMENTS [CHECK-DELAY] [WAIT]", 2, [](const Args& a) {
                             qvProcessStartupParams p;
                             // A failed setup exits with 1 before anything is printed; CHECK-DELAY
                             // and WAIT are applied only when given.
                             if (!qvInitProcessStartupParams(&p, a[0].c_str(), a[1].c_str()))
                                 return 1;
                             if (a.size() > 2)
                                 qvSetProcessCheckDelay(&p, static_cast<int>(num(a[2])));
                             if (a.size() > 3)
                                 qvSetWaitForChildCompletion(&p, static_cast<int>(num(a[3])));
                             int32_t pid = qvStartProcess(&p);
                             std::printf("pid %d exit code %d command [%s]\n", pid, qvGetChildExitCode(&p), p.cmdLine);
                             // Error-context text left by the start is printed and cleared, and
                             // the status is 0 either way.
                             return printKeptMessages();
                         }};
    // Byte order, arrays, data items, assertions
    c["reversebytes"] = {"BYTES", 1, [](const Args& a) {
                             std::string b = a[0];
                             // Works on a copy whose size counts embedded zero bytes from hex:
                             // input, so they are reversed too.
                             qvReverseBytes(&b[0], b.size());
                             std::printf("[%s]\n", show(b).c_str());
                             return 0;
                         }};
    c["tabarray"] = {"ELEMENT-SIZE PER-BLOCK COUNT", 3, [](const Args& a) {
                         // The middle argument to create is fixed at 0. COUNT elements are added
                         // with a null second argument, then the struct's fields are read directly
                         // before the array is disposed.
                         TABUTL_array* arr =
                             TABUTL_arrayCreate(static_cast<uint32_t>(num(a[0])), 0, static_cast<uint32_t>(num(a[1])));
                         if (arr == nullptr)
                             return 1;
                         for (int64_t i = 0; i < num(a[2]); ++i)
                             TABUTL_arrayNewElement(arr, nullptr);
                         std::printf("count %u capacity %u blocks %u stride %u\n", arr->count, arr->capacity,
                                     arr->blockCount, arr->stride);
                         TABUTL_arrayDispose(arr);
                         return 0;
                     }};
    c["dataitem"] = {"int32|uint32|int64|uint64|bool VALUE", 2, [](const Args& a) {
                         CDataItem item;
                         // The type word picks the constructor overload; uint32 and uint64 use
                         // unsigned parsing, bool is any nonzero number, and an unknown word
                         // returns 2 with no output.
                         if (a[0] == "int32")
                             item = CDataItem(static_cast<int32_t>(num(a[1])));
                         else if (a[0] == "uint32")
                             item = CDataItem(static_cast<uint32_t>(std::strtoul(a[1].c_str(), nullptr, 0)));
                         else if (a[0] == "int64")
                             item = CDataItem(static_cast<int64_t>(num(a[1])));
                         else if (a[0] == "uint64")
                             item = CDataItem(static_cast<uint64_t>(std::strtoull(a[1].c_str(), nullptr, 0)));
                         else if (a[0] == "bool")
                             item = CDataItem(num(a[1]) != 0);
                         else
                             return 2;
                         // Every getter is called on the same item, showing how a value stored as
                         // one type reads back as the others.
                         std::printf("int32 %d uint32 %u int64 %" PRId64 " uint64 %" PRIu64 " boolean %d\n",
                                     item.GetInt32(), item.GetUInt32(), item.GetInt64(), item.GetUInt64(),
                                     item.GetBoolean() ? 1 : 0);
                         return 0;
                     }};
    c["assert"] = {"EXPRESSION FILE LINE [TIMES]", 3, [](const Args& a) {
                       int times = a.size() > 3 ? static_cast<int>(num(a[3])) : 1;
                       // TIMES defaults to one call; printing returned means every call came back.
                       for (int i = 0; i < times; ++i)
                           TDEBUG_assert(a[0].c_str(), a[1].c_str(), static_cast<long>(num(a[2])));
                       std::printf("returned\n");
                       return 0;
                   }};
    return c;
}

} // namespace

// No argument prints the list and exits 2, while list or --help prints it and exits 0. An unknown
// name exits 2, as do too few arguments after unescaping, with usage on stderr. Otherwise the
// command's return value is the exit status.
int main(int argc, char** argv)
{
    std::map<std::string, Command> all = commands();
    if (argc < 2 || std::strcmp(argv[1], "list") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::printf("usage: qvprobe <function> [arguments]\n");
        for (const auto& e : all)
            std::printf("  %-24s %s\n", e.first.c_str(), e.second.usage);
        return argc < 2 ? 2 : 0;
    }
    auto it = all.find(argv[1]);
    if (it == all.end()) {
        std::fprintf(stderr, "qvprobe: unknown function %s (try: qvprobe list)\n", argv[1]);
        return 2;
    }
    Args args;
    // Arguments are unescaped before counting, so hex: and backslash forms reach the command as
    // bytes.
    for (int i = 2; i < argc; ++i)
        args.push_back(unescape(argv[i]));
    if (args.size() < it->second.minArgs) {
        std::fprintf(stderr, "usage: qvprobe %s %s\n", argv[1], it->second.usage);
        return 2;
    }
    return it->second.run(args);
}
