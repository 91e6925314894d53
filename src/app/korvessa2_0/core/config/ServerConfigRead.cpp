// Reading korvessa.cfg: lines into an entry map, then each key with its typed
// getter, numbers with automatic base and, for sizes, a K, M or G letter.

#include "app/korvessa2_0/core/config/ServerConfig.h"
#include "app/korvessa2_0/core/handles/HandleValue.h"

#include <cerrno>
#include <cstdarg>
#include <cinttypes>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "app/korvessa2_0/core/config/ConfigLine.h"
#include "app/korvessa2_0/core/config/ConfigLog.h"
#include "qvlib/qvlog/msgContext.h"

namespace {

// Both spellings name the comparison thread count. getInt32 maps this one onto
// KEY_COMPARISON_THREADS, and when both appear the latter wins.
const char* const KEY_COMPARISION_THREADS = "server.max_concurrent_comparision_threads";
const char* const KEY_COMPARISON_THREADS = "server.max_concurrent_comparison_threads";

// Formats into at most 200 characters, as the error texts are kept.
std::string format200(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string format200(const char* format, ...)
{
    // vsnprintf stops at 199 characters plus the terminating NUL, so a longer message is cut short
    // rather than overflowing.
    char buf[200];
    va_list ap;
    va_start(ap, format);
    std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return buf;
}

// True when the first non-blank character of the text is a minus sign.
bool isNegative(const char* text)
{
    // The *text test comes first because strchr would match the terminating NUL itself. The set of
    // characters is the C-locale white space that strtoull also skips.
    while (*text && std::strchr(" \t\n\v\f\r", *text))
        ++text;
    // Needed because strtoull accepts a leading minus and quietly returns the negated value, so
    // the sign has to be found separately.
    return *text == '-';
}

std::string osText(int err)
{
    return CErrorContext::GetErrorContext()->GetOSErrorText(static_cast<uint32_t>(err));
}

// Takes the entry at `it` out of the map for the four number getters: 0 when
// there is none; else 1, or -1 when the value does not parse. A value of
// "default", where accepted, leaves *out as it was.
template <typename T>
int takeNumber(ServerConfig& config, ServerConfig::EntryMap& map, ServerConfig::EntryMap::iterator it, T* out,
               bool acceptsDefault, bool allowsLetter,
               bool (ServerConfig::*parse)(const ServerConfig::EntryMap::value_type&, T*, bool))
{
    // The entry is looked up by the caller, which lets getInt32 substitute the other spelling of a
    // key.
    if (it == map.end())
        return 0;
    int result = 1;
    if (!(acceptsDefault && it->second.second == "default")) {
        // Parsing goes into a temporary, so *out keeps its earlier value when the text does not
        // parse.
        T v = 0;
        if ((config.*parse)(*it, &v, allowsLetter))
            *out = v;
        else
            result = -1;
    }
    // Erased in every case, parsed or not, so whatever is left in the map afterwards is only keys
    // that no getter asked for.
    map.erase(it);
    return result;
}

} // namespace

// Builds a map from key to (line number, value). On a NUL byte or an overlong line, *ok is cleared
// and the entries read so far are returned.
ServerConfig::EntryMap ServerConfig::readLines(FILE* file, const std::string& prefix, const std::string& fileName,
                                               bool* ok)
{
    EntryMap map;
    *ok = true;
    std::string line;
    int lineNumber = 0;
    // Cleared so that the errno read after ferror belongs to the reading loop.
    errno = 0;
    for (;;) {
        // One line, line feed dropped. A line the reader's buffer cannot hold
        // or one with a NUL byte is refused: read in pieces or cut at the NUL,
        // its tail would be taken for a line of its own or silently dropped.
        line.clear();
        int c = EOF;
        bool any = false;
        while ((c = std::getc(file)) != EOF && c != '\n') {
            any = true;
            // A line of exactly LINE_MAX_CHARACTERS followed by a line feed is accepted. Only one
            // more character triggers the break, leaving c as that character.
            if (c == '\0' || line.size() == LINE_MAX_CHARACTERS)
                break;
            line += static_cast<char>(c);
        }
        // A last line without a line feed still counts, since any is true. Only an EOF with
        // nothing read ends the loop.
        if (!any && c == EOF)
            break;
        ++lineNumber;
        if (c == '\0') {
            setErrorText(format200("File %s, Line %d: Line holds a NUL byte", fileName.c_str(), lineNumber));
            *ok = false;
            return map;
        }
        // Here c is neither EOF nor a line feed only when the loop broke on the length limit.
        if (c != EOF && c != '\n') {
            setErrorText(format200("File %s, Line %d: Line longer than %d characters", fileName.c_str(), lineNumber,
                                   static_cast<int>(LINE_MAX_CHARACTERS)));
            *ok = false;
            return map;
        }
        std::string key, value;
        // Lines that splitConfigLine does not split into a key and a value are skipped.
        if (!splitConfigLine(line, &key, &value))
            continue;
        // An empty prefix keeps every key. With "server." a key such as "client.x" is dropped
        // without an error.
        if (!prefix.empty() && key.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The first occurrence counts; a later one is most likely a mistake.
        auto known = map.find(key);
        if (known != map.end()) {
            configLog(Logger::Warning,
                      "File %s, Line %d: '%s' was given before on line %d; the value of line %d is kept",
                      fileName.c_str(), lineNumber, key.c_str(), known->second.first, known->second.first);
            continue;
        }
        map.emplace(key, std::make_pair(lineNumber, value));
    }
    // ferror tells a read error apart from a normal end of file, which both end the loop.
    if (std::ferror(file)) {
        int err = errno;
        setErrorText(format200("Line %d: Error processing parameters\n\tError (%s)", lineNumber, osText(err).c_str()));
    }
    return map;
}

// A null out still consumes the entry. The result is 1 even when "default" leaves *out untouched.
int ServerConfig::getString(EntryMap& map, const std::string& key, std::string* out, bool acceptsDefault)
{
    auto it = map.find(key);
    if (it == map.end())
        return 0;
    if (!(acceptsDefault && it->second.second == "default") && out)
        *out = it->second.second;
    map.erase(it);
    return 1;
}

int ServerConfig::getInt32(EntryMap& map, const std::string& key, int32_t* out, bool acceptsDefault, bool allowsLetter)
{
    // A null out returns 0 without consuming anything, so the entry stays in the map.
    if (!out)
        return 0;
    auto it = map.find(key);
    // The alias applies only when the misspelled key is asked for. If both spellings are present,
    // the misspelled entry is erased and the other is read. If only one is present, that one is
    // read.
    if (key == KEY_COMPARISION_THREADS) {
        auto correct = map.find(KEY_COMPARISON_THREADS);
        if (correct != map.end()) {
            if (it != map.end()) {
                configLog(Logger::Info, "Found both %s and %s in korvessa.cfg.", KEY_COMPARISION_THREADS,
                          KEY_COMPARISON_THREADS);
                configLog(Logger::Info, "%s will take precedence.", KEY_COMPARISON_THREADS);
                map.erase(it);
            }
            it = correct;
        }
    }
    return takeNumber(*this, map, it, out, acceptsDefault, allowsLetter, &ServerConfig::parseInt32);
}

int ServerConfig::getUInt32(EntryMap& map, const std::string& key, uint32_t* out, bool acceptsDefault,
                            bool allowsLetter)
{
    if (!out)
        return 0;
    return takeNumber(*this, map, map.find(key), out, acceptsDefault, allowsLetter, &ServerConfig::parseUInt32);
}

int ServerConfig::getInt64(EntryMap& map, const std::string& key, int64_t* out, bool acceptsDefault, bool allowsLetter)
{
    if (!out)
        return 0;
    return takeNumber(*this, map, map.find(key), out, acceptsDefault, allowsLetter, &ServerConfig::parseInt64);
}

int ServerConfig::getUInt64(EntryMap& map, const std::string& key, uint64_t* out, bool acceptsDefault,
                            bool allowsLetter)
{
    if (!out)
        return 0;
    return takeNumber(*this, map, map.find(key), out, acceptsDefault, allowsLetter, &ServerConfig::parseUInt64);
}

// The four parsers convert with automatic base and then let readNumber judge
// what follows the digits. The 32-bit ones keep the range of a 32-bit long:
// out of range is a failed conversion; unsigned ones take a minus sign and
// negate modulo 2^32.
bool ServerConfig::parseInt32(const EntryMap::value_type& entry, int32_t* out, bool allowsLetter)
{
    const char* text = entry.second.second.c_str();
    char* end = nullptr;
    errno = 0;
    // Base 0 means "0x10" gives 16, "010" gives 8, and "10" gives 10.
    long long v = std::strtoll(text, &end, 0);
    // The range is checked here because strtoll's own overflow check is against long long, not 32
    // bits.
    bool failed = errno != 0 || v < INT32_MIN || v > INT32_MAX;
    uint64_t mult = 1;
    if (!readNumber(entry, failed, allowsLetter, end, &mult))
        return false;
    *out = static_cast<int32_t>(static_cast<uint32_t>(v) * static_cast<uint32_t>(mult));
    return true;
}

bool ServerConfig::parseUInt32(const EntryMap::value_type& entry, uint32_t* out, bool allowsLetter)
{
    const char* text = entry.second.second.c_str();
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 0);
    bool failed = errno != 0;
    if (!failed) {
        bool negative = isNegative(text);
        unsigned long long magnitude = negative ? 0ULL - v : v;
        if (magnitude > UINT32_MAX)
            failed = true;
        else
            v = negative ? static_cast<uint32_t>(0U - static_cast<uint32_t>(magnitude)) : magnitude;
    }
    uint64_t mult = 1;
    if (!readNumber(entry, failed, allowsLetter, end, &mult))
        return false;
    *out = static_cast<uint32_t>(v) * static_cast<uint32_t>(mult);
    return true;
}

bool ServerConfig::parseInt64(const EntryMap::value_type& entry, int64_t* out, bool allowsLetter)
{
    const char* text = entry.second.second.c_str();
    char* end = nullptr;
    errno = 0;
    // A value beyond the 64-bit signed range sets ERANGE and counts as a failed conversion.
    long long v = std::strtoll(text, &end, 0);
    bool failed = errno != 0;
    uint64_t mult = 1;
    if (!readNumber(entry, failed, allowsLetter, end, &mult))
        return false;
    *out = static_cast<int64_t>(static_cast<uint64_t>(v) * mult);
    return true;
}

bool ServerConfig::parseUInt64(const EntryMap::value_type& entry, uint64_t* out, bool allowsLetter)
{
    const char* text = entry.second.second.c_str();
    char* end = nullptr;
    errno = 0;
    // No sign check is made here, so "-1" is read as 18446744073709551615.
    unsigned long long v = std::strtoull(text, &end, 0);
    bool failed = errno != 0;
    uint64_t mult = 1;
    if (!readNumber(entry, failed, allowsLetter, end, &mult))
        return false;
    *out = static_cast<uint64_t>(v) * mult;
    return true;
}

bool ServerConfig::readNumber(const EntryMap::value_type& entry, bool conversionFailed, bool allowsLetter,
                              const char* endOfDigits, uint64_t* multiplier)
{
    const std::string& value = entry.second.second;
    const char* start = value.c_str();
    const char* valueEnd = start + value.size();
    const char* p = endOfDigits;
    *multiplier = 1;
    bool sizeFailed = false;
    // A size letter is read only after a good conversion, with letters allowed, with at least one
    // digit consumed, and with characters left over.
    if (!conversionFailed && allowsLetter && p > start && p < valueEnd) {
        if (readSize(multiplier, entry.second.first, value, p, valueEnd))
            ++p;
        else
            sizeFailed = true;
    }
    if (conversionFailed || p < valueEnd) {
        // When readSize failed, its more specific error text is kept.
        if (!sizeFailed)
            setErrorText(format200("Line %d: Error reading number '%s'", entry.second.first, value.c_str()));
        return false;
    }
    return true;
}

// The multipliers are 2^10, 2^20 and 2^30, in either case. With nothing left, the multiplier is 1.
bool ServerConfig::readSize(uint64_t* multiplier, int line, const std::string& value, const char* at, const char* end)
{
    if (at >= end) {
        *multiplier = 1;
        return true;
    }
    switch (*at) {
    case 'k':
    case 'K':
        *multiplier = 1024ULL;
        return true;
    case 'm':
    case 'M':
        *multiplier = 1048576ULL;
        return true;
    case 'g':
    case 'G':
        *multiplier = 1073741824ULL;
        return true;
    default:
        setErrorText(format200("Line %d: Error reading size specifier '%s', got '%c'", line, value.c_str(), *at));
        return false;
    }
}

bool ServerConfig::readFile()
{
    // The whole read runs under mutex_, so a concurrent setValue waits for it.
    RWMutexLock::LockGuard guard(mutex_);
    bool ok = readFileLocked();
    if (!ok) {
        configLog(Logger::Error, "Could not initialize configuration.");
        configLog(Logger::Error, "%s", errorText_.c_str());
    }
    return ok;
}

bool ServerConfig::readFileLocked()
{
    // Resetting the thread and sort-memory fields to defaults first means each read starts from
    // values fitted to memory. sizeResources later compares against them.
    computeDefaults();
    if (!locateDirectories())
        return false;

    FILE* file = std::fopen(configFilePath_.c_str(), "r");
    if (!file) {
        int err = errno;
        setErrorText("Could not open config file.\n'" + configFilePath_ + "' could not be opened. Error (" +
                     osText(err) + ")");
        return false;
    }
    bool linesOk = true;
    EntryMap map = readLines(file, "server.", configFilePath_, &linesOk);
    std::fclose(file);
    if (!linesOk)
        return false;
    // The port is checked here, where its line is still known.
    const auto portEntry = map.find("server.listen_port");
    const bool portGiven = portEntry != map.end();
    const int portLine = portGiven ? portEntry->second.first : 0;
    const std::string portText = portGiven ? portEntry->second.second : std::string();
    // So are the handle-table sizes: a slot must fit the 16 bits a handle keeps for it.
    std::vector<std::pair<std::string, int>> tableSizeLines;
    for (const char* key : {"server.number_authorization_handles", "server.number_meta_session_handles"}) {
        const auto entry = map.find(key);
        if (entry != map.end())
            tableSizeLines.emplace_back(key, entry->second.first);
    }

    // These six are the values setValue may also change. They are read into locals, and keep
    // copies them back whether or not the chain succeeds.
    int32_t jobs = maxConcurrentJobs_, threads = maxComparisonThreads_, waiting = nsortWaitingThreshold_;
    uint32_t trace = traceFlags_;
    uint64_t sortMemory = maxNsortMemory_, comparisonSortMemory = maxComparisonNsortMemory_;
    // Values read before a failure stay in the fields.
    auto keep = [&]() {
        maxConcurrentJobs_ = jobs;
        maxComparisonThreads_ = threads;
        nsortWaitingThreshold_ = waiting;
        traceFlags_ = trace;
        maxNsortMemory_ = sortMemory;
        maxComparisonNsortMemory_ = comparisonSortMemory;
    };
    // The && chain stops at the first getter returning -1, which leaves later keys unread. A
    // missing key returns 0 and still passes.
    bool ok =
        getInt32(map, "server.listen_port", &listenPort_, false, false) >= 0 &&
        getString(map, "server.korvessa_data", &dataDirectory_, false) >= 0 &&
        getString(map, "server.persistence_db_type", &dbType_, false) >= 0 &&
        getString(map, "server.persistence_db_instance", &dbInstance_, false) >= 0 &&
        getString(map, "server.persistence_db_username", &dbUsername_, false) >= 0 &&
        getString(map, "server.persistence_db_password", &dbPassword_, false) >= 0 &&
        getString(map, "server.persistence_db_name", &dbName_, false) >= 0 &&
        getString(map, "server.persistence_db_port", &dbPort_, false) >= 0 &&
        getString(map, "server.persistence.sarvex.kvn_admin", &kvnAdmin_, false) >= 0 &&
        getInt32(map, "server.number_authorization_handles", &numberAuthorizationHandles_, false, false) >= 0 &&
        getInt32(map, "server.authorization_handle_timeout", &authorizationHandleTimeout_, false, false) >= 0 &&
        getInt32(map, "server.number_meta_session_handles", &numberMetaSessionHandles_, false, false) >= 0 &&
        getInt32(map, "server.meta_session_handle_timeout", &metaSessionHandleTimeout_, false, false) >= 0 &&
        getInt32(map, "server.max_concurrent_jobs", &jobs, false, false) >= 0 &&
        getInt32(map, KEY_COMPARISION_THREADS, &threads, true, false) >= 0 &&
        getUInt32(map, "server.worker_stack_size", &workerStackSize_, false, false) >= 0 &&
        getUInt32(map, "server.runner_stack_size", &runnerStackSize_, false, false) >= 0 &&
        getUInt32(map, "server.rowhash_stack_size", &rowhashStackSize_, false, false) >= 0 &&
        getUInt32(map, "server.nsort_stack_size", &nsortStackSize_, false, false) >= 0 &&
        getUInt32(map, "server.coos_stack_size", &coosStackSize_, false, false) >= 0 &&
        getUInt32(map, "server.trace_flags", &trace, false, false) >= 0 &&
        getUInt64(map, "server.max_nsort_memory", &sortMemory, true, true) >= 0 &&
        getUInt64(map, "server.max_comparison_nsort_memory", &comparisonSortMemory, true, true) >= 0 &&
        getInt32(map, "server.nsort_waiting_threshold", &waiting, true, false) >= 0 &&
        getInt32(map, "server.nsort_compare_function_pool_size", &nsortCompareFunctionPoolSize_, true, false) >= 0;
    keep();
    if (!ok)
        return false;
    // A port outside the TCP range would wrap to another port at bind time.
    if (portGiven && (listenPort_ < 0 || listenPort_ > 65535)) {
        setErrorText(format200("File %s, Line %d: Port '%s' is outside 0 to 65535", configFilePath_.c_str(), portLine,
                               portText.c_str()));
        return false;
    }

    // Only tables whose keys were in the file are checked. A size taken from elsewhere is not
    // tested here.
    for (const auto& sized : tableSizeLines) {
        const int32_t size = sized.first == "server.number_authorization_handles" ? numberAuthorizationHandles_
                                                                                  : numberMetaSessionHandles_;
        if (size > kMaxHandleTableSize) {
            setErrorText(format200("File %s, Line %d: '%s' is %d, more than the %d handles a table holds",
                                   configFilePath_.c_str(), sized.second, sized.first.c_str(), size,
                                   kMaxHandleTableSize));
            return false;
        }
    }

    // What remains are "server." keys that no getter took, such as typos.
    if (!map.empty()) {
        for (const auto& entry : map)
            setErrorText(format200("File %s, Line %d: Unrecognized option '%s'", configFilePath_.c_str(),
                                   entry.second.first, entry.first.c_str()));
        return false;
    }

    // Runs only after every value is in, because it works on the thread count and sort memory
    // compared with their defaults.
    if (!sizeResources())
        return false;

    // With a root of "." the default becomes "./data". A given data directory is normalized, while
    // the default is taken as built.
    if (dataDirectory_.empty())
        dataDirectory_ = rootDirectory_ + "/" + "data";
    else
        normalizePath(dataDirectory_);
    if (!kvnAdmin_.empty())
        normalizePath(kvnAdmin_);
    return true;
}
