/*
 * Builds output paths below the data directory through a handle whose body holds the parts of the
 * path. The constructor makes the levels and the file name file-safe, turns the run id into an
 * eight-digit level, and shortens a long file name against the full path length. The getters
 * rebuild the directory from the current data directory on each call. createDirectories makes the
 * levels in the same order as the path.
 */
#include "app/korvessa2_0/core/config/Hierarchy.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/korvessa2_0/core/config/HierarchyImp.h"
#include "app/korvessa2_0/core/config/ServerConfig.h"

namespace {

// Bytes that never appear in a name: control characters, blank, '!', the
// separators, '$', '*', '<', '>', '|' and DEL. Built once, shared by all threads.
struct UnsafeSet {
    bool unsafe[256];
    UnsafeSet()
    {
        // Bytes up to 0x21 cover every control character, the blank and '!'.
        for (int c = 0; c < 256; ++c)
            unsafe[c] = c <= 0x21 || c == 0x7F;
        for (unsigned char c : {'\\', '/', '$', '*', '>', '<', '|'})
            unsafe[c] = true;
    }
};

const UnsafeSet& unsafeSet()
{
    static const UnsafeSet set;
    return set;
}

std::string runLevelOf(const RunID& runId)
{
    if (runId.getRunId() == 0)
        return std::string();
    char buf[16];
    // The job run id is written as a 32-bit signed number.
    std::snprintf(buf, sizeof buf, "%.8d", static_cast<int32_t>(runId.getRunId()));
    return buf;
}

std::string dataDirectory()
{
    ServerConfig* cfg = ServerConfig::getInstance();
    // Empty while no ServerConfig instance exists.
    return cfg ? cfg->getDataDirectory() : std::string();
}

bool exists(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

} // namespace

std::string Hierarchy::makeFileSafe(const std::string& text)
{
    // Only these two names get special treatment; "a/b c" becomes "a_b_c" by the per-byte
    // replacement below.
    if (text == "." || text == "..")
        return std::string(text.size(), '_');
    const UnsafeSet& set = unsafeSet();
    std::string out = text;
    for (char& c : out)
        if (set.unsafe[static_cast<unsigned char>(c)])
            c = '_';
    return out;
}

Hierarchy::Hierarchy(const std::string& level1, const std::string& level2, const RunID& runId,
                     const std::string& level3, const std::string& fileName, const std::string& extension,
                     int32_t number)
    : RWHandleBase(new HierarchyImp())
{
    HierarchyImp& h = imp();
    h.level1 = level1;
    h.level2 = makeFileSafe(level2);
    h.level3 = makeFileSafe(level3);
    h.fileName = makeFileSafe(fileName);
    h.extension = extension;
    h.number = number;
    h.runLevel = runLevelOf(runId);

    // Cut a long file name so that the whole path stays within the limit; the
    // number keeps cut names apart. A directory that leaves less room than
    // the number needs leaves the name alone.
    long ext = extension.empty() ? 0 : static_cast<long>(extension.size()) + 1;
    // getDirectory already sees the run level and the file-safe levels set above, so the room
    // counts the real directory. Example: a 230-character directory and extension "txt" leave 254
    // - 230 - 4 = 20; a 30-character name keeps its first 15 characters plus number 7 as "00007".
    long room = MAX_PATH_LENGTH - static_cast<long>(getDirectory().size()) - ext;
    if (room >= 5 && static_cast<long>(h.fileName.size()) > room) {
        char num[16];
        std::snprintf(num, sizeof num, "%.5d", number);
        h.fileName = h.fileName.substr(0, static_cast<size_t>(room - 5)) + num;
    }
}

Hierarchy::~Hierarchy() = default;

HierarchyImp& Hierarchy::imp() const
{
    return static_cast<HierarchyImp&>(body());
}

std::string Hierarchy::getDirectory() const
{
    const HierarchyImp& h = imp();
    std::string dir = dataDirectory();
    if (h.level1.empty())
        return dir;
    dir += "/" + h.level1 + "/" + h.level2 + "/" + h.runLevel;
    if (!h.level3.empty())
        dir += "/" + h.level3;
    return dir;
}

std::string Hierarchy::getFilePath() const
{
    const HierarchyImp& h = imp();
    if (h.fileName.empty())
        return std::string();
    std::string path = getDirectory() + "/" + h.fileName;
    if (!h.extension.empty())
        path += "." + h.extension;
    return path;
}

std::string Hierarchy::getFileName() const
{
    return imp().fileName;
}
std::string Hierarchy::getLastError() const
{
    return imp().lastError;
}

void Hierarchy::setLevel3(const std::string& level3)
{
    imp().level3 = makeFileSafe(level3);
}
void Hierarchy::setFileName(const std::string& fileName)
{
    imp().fileName = makeFileSafe(fileName);
}
void Hierarchy::setExtension(const std::string& extension)
{
    imp().extension = extension;
}

void Hierarchy::setRunId(const RunID& runId)
{
    if (runId.getRunId() != 0)
        imp().runLevel = runLevelOf(runId);
}

bool Hierarchy::createDirectories()
{
    HierarchyImp& h = imp();
    std::string path = dataDirectory();
    auto fail = [&h]() {
        h.lastError = std::strerror(errno);
        return false;
    };
    // Each level is made only when stat finds nothing there; mkdir's mode is still cut by the
    // process umask.
    if (!exists(path) && ::mkdir(path.c_str(), 0777) != 0)
        return fail();
    for (const std::string* level : {&h.level1, &h.level2, &h.runLevel, &h.level3}) {
        // The first empty level ends the walk with success, so the levels after it are not made.
        if (level->empty())
            return true;
        path += "/" + *level;
        if (!exists(path) && ::mkdir(path.c_str(), 0777) != 0)
            return fail();
    }
    return true;
}
