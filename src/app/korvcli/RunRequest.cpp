/*
 * Holds the setters that fill a RunRequest from single command-line flags. Each setter treats its
 * field's initial value (empty text, -1, 0 or false) as not given. It refuses a repeat or a clash
 * with fields already set by printing a message and returning false; otherwise it stores the
 * value. The partition setters share one rule table and the partitionField accessor, and both are
 * indexed by the order of PartitionOption, so the enum, the table and the field list must stay in
 * step.
 */
#include "app/korvcli/RunRequest.h"

#include <cstdio>

#include "app/korvcli/NumberText.h"

namespace {

// Prints the message exactly as given, adding no line end, and returns false so a setter can
// refuse in one statement.
bool refuse(const char* message)
{
    printf("%s", message);
    return false;
}

// A field counts as set once it holds text; a null text stores an empty string, which leaves the
// field unset so a later call is still accepted.
bool setOnce(std::string& field, const char* text, const char* alreadyMessage)
{
    if (!field.empty())
        return refuse(alreadyMessage);
    field = text ? text : "";
    return true;
}

// One partition option: its flag, its field's neighbours that exclude it, and
// its "not allowed" message.
struct PartitionRule {
    // The flag as typed, used only in the "already specified" message.
    const char* flag;
    // Options whose non-empty fields block this one; only the first excludeCount entries are read.
    PartitionOption excludes[4];
    int excludeCount;
    const char* notAllowed;
};

using P = PartitionOption;

// Indexed by PartitionOption, so entry i must describe option i; for example, entry 2 is -pSA1 for
// SourceAsciiStart. A key option excludes its side's name and predicate and both keys of the other
// encoding. ASCII and hex keys of one side therefore never mix, while a start and an end key of
// the same encoding may.
const PartitionRule kPartitionRules[] = {
    {"-pS", {P::SourcePredicate}, 1, "-pS not allowed with -pSq, -pSA1, -pSA2, -pSH1, -pSH2, or -pq\n"},
    {"-pSq", {P::SourceName}, 1, "-pSq not allowed with -pS, -pSA1, -pSA2, -pSH1, -pSH2, or -pq\n"},
    {"-pSA1",
     {P::SourceName, P::SourcePredicate, P::SourceHexStart, P::SourceHexEnd},
     4,
     "-pSA1 not allowed with -pS, -pSq, -pSH1, -pSH2, or -pq\n"},
    {"-pSA2",
     {P::SourceName, P::SourcePredicate, P::SourceHexStart, P::SourceHexEnd},
     4,
     "-pSA2 not allowed with -pS, -pSq, -pSH1, -pSH2, or -pq\n"},
    {"-pSH1",
     {P::SourceName, P::SourcePredicate, P::SourceAsciiStart, P::SourceAsciiEnd},
     4,
     "-pSH1 not allowed with -pS, -pSq, -pSA1, -pSA2, or -pq\n"},
    {"-pSH2",
     {P::SourceName, P::SourcePredicate, P::SourceAsciiStart, P::SourceAsciiEnd},
     4,
     "-pSH2 not allowed with -pS, -pSq, -pSA1, -pSA2, or -pq\n"},
    {"-pT", {P::TargetPredicate}, 1, "-pT not allowed with -pTq, -pTA1, -pTA2, -pTH1, -pTH2, or -pq\n"},
    {"-pTq", {P::TargetName}, 1, "-pTq not allowed with -pT, -pTA1, -pTA2, -pTH1, -pTH2, or -pq\n"},
    {"-pTA1",
     {P::TargetName, P::TargetPredicate, P::TargetHexStart, P::TargetHexEnd},
     4,
     "-pTA1 not allowed with -pT, -pTq, -pTH1, -pTH2, or -pq\n"},
    {"-pTA2",
     {P::TargetName, P::TargetPredicate, P::TargetHexStart, P::TargetHexEnd},
     4,
     "-pTA2 not allowed with -pT, -pTq, -pTH1, -pTH2, or -pq\n"},
    {"-pTH1",
     {P::TargetName, P::TargetPredicate, P::TargetAsciiStart, P::TargetAsciiEnd},
     4,
     "-pTH1 not allowed with -pT, -pTq, -pTA1, -pTA2, or -pq\n"},
    {"-pTH2",
     {P::TargetName, P::TargetPredicate, P::TargetAsciiStart, P::TargetAsciiEnd},
     4,
     "-pTH2 not allowed with -pT, -pTq, -pTA1, -pTA2, or -pq\n"},
};

// True for the eight key options; the name and predicate options are the four it excludes.
bool isKeyOption(PartitionOption option)
{
    return option != P::SourceName && option != P::SourcePredicate && option != P::TargetName &&
           option != P::TargetPredicate;
}

// Relies on the six source options coming first in the enum: values 0 to 5 are below TargetName's
// 6.
bool isSource(PartitionOption option)
{
    return static_cast<int>(option) < static_cast<int>(P::TargetName);
}

} // namespace

// The array follows the enum order, so the enum value indexes the matching member; callers pass
// one of the twelve declared options.
std::string& RunRequest::partitionField(PartitionOption option)
{
    std::string* fields[] = {&sourcePartitionName, &sourcePredicate,   &sourceAsciiStartKey, &sourceAsciiEndKey,
                             &sourceHexStartKey,   &sourceHexEndKey,   &targetPartitionName, &targetPredicate,
                             &targetAsciiStartKey, &targetAsciiEndKey, &targetHexStartKey,   &targetHexEndKey};
    return *fields[static_cast<int>(option)];
}

bool RunRequest::setJob(const char* name)
{
    return setOnce(jobName, name, "-job or -j already specified.\n");
}
bool RunRequest::setGroup(const char* name)
{
    return setOnce(groupName, name, "-g already specified.\n");
}
bool RunRequest::setComparePair(const char* name)
{
    return setOnce(comparePairName, name, "-c already specified.\n");
}
bool RunRequest::setProfile(const char* name)
{
    return setOnce(profileName, name, "-rP already specified.\n");
}

// The two flags exclude each other, and the clash check comes before the repeat check.
bool RunRequest::setOosXmlOnly()
{
    if (reviewOos)
        return refuse("-rR cannot be specified with -rO\n");
    if (oosXmlOnly)
        return refuse("-rO already specified\n");
    oosXmlOnly = true;
    return true;
}

bool RunRequest::setReviewOos()
{
    if (oosXmlOnly)
        return refuse("-rO cannot be specified with -rR\n");
    if (reviewOos)
        return refuse("-rR already specified\n");
    reviewOos = true;
    return true;
}

// -1 marks the count as not given, so buildRunOptions sends nothing for it.
bool RunRequest::setThreadCount(const char* text)
{
    if (threadCount != -1)
        return refuse("-rN already specified\n");
    int value = 0;
    if (!parseSignedNumber(text, value))
        return refuse("-rN requires a number\n");
    threadCount = value;
    if (value <= 0)
        return refuse("-rN requires a number greater than 0\n");
    return true;
}

// Any parsed number is kept, including zero or a negative; -1 itself reads as not given when the
// options are built.
bool RunRequest::setCoosDelay(const char* text)
{
    if (coosDelay != -1)
        return refuse("-rD already specified\n");
    int value = 0;
    if (!parseSignedNumber(text, value))
        return refuse("-rD requires a number\n");
    coosDelay = value;
    return true;
}

// Sets delta mode to -1, which startJob counts as a delta flag needing -c and which submitRun
// sends as false; repeats are accepted.
bool RunRequest::setNoDeltaBase()
{
    deltaMode = -1;
    return true;
}

// Repeats overwrite the earlier value; a value of 0 leaves the field as if no id was given.
bool RunRequest::setDeltaRunId(const char* text)
{
    uint32_t value = 0;
    if (!parseUnsignedNumber(text, value))
        return refuse("-rdN requires a number\n");
    deltaRunId = value;
    return true;
}

// Maps on to 1 and off to -1, leaving 0 for a run where the profile decides; the last call wins.
bool RunRequest::setCoosMode(bool on)
{
    coosMode = on ? 1 : -1;
    return true;
}

// Each letter maps to a format code from 1 to 4; for example, 'x' gives 2, which buildRunOptions
// sends as "xml". Any second format letter is refused with the new letter's message, even the same
// letter. An unknown letter is refused before that check.
bool RunRequest::setOosFormat(char letter)
{
    int format = 0;
    const char* message = nullptr;
    switch (letter) {
    case 'b':
        format = 1;
        message = "-rOb cannot be specified with -rOx, -rO2, or -rO0\n";
        break;
    case 'x':
        format = 2;
        message = "-rOx cannot be specified with -rOb, -rO2, or -rO0\n";
        break;
    case '2':
        format = 3;
        message = "-rO2 cannot be specified with -rOb, -rOx, or -rO0\n";
        break;
    case '0':
        format = 4;
        message = "-rO0 cannot be specified with -rOb, -rOx, or -rO2\n";
        break;
    default:
        printf("Unrecognized flag -rO%c\n", letter);
        return false;
    }
    if (oosFormat != 0)
        return refuse(message);
    oosFormat = format;
    return true;
}

// -1 marks the size as not given; any other parsed number, zero included, is sent as the chunk
// size.
bool RunRequest::setOosXmlChunkRows(const char* text)
{
    if (oosXmlChunkRows != -1)
        return refuse("-rOs already specified\n");
    int value = 0;
    if (!parseSignedNumber(text, value))
        return refuse("-rOs requires a number\n");
    oosXmlChunkRows = value;
    return true;
}

bool RunRequest::setTraceRowHash()
{
    traceRowHash = true;
    return true;
}

bool RunRequest::setTraceCoos()
{
    traceCoos = true;
    return true;
}

// Repeats overwrite; 0 means nothing is sent, since buildRunOptions only sends non-zero flags.
bool RunRequest::setServerTrace(const char* text)
{
    uint32_t value = 0;
    if (!parseUnsignedNumber(text, value))
        return refuse("-rTs requires a number\n");
    serverTraceFlags = value;
    return true;
}

// A repeat of the same option is refused first, then any clash from the rule table; the text is
// stored only when neither applies.
bool RunRequest::setPartition(PartitionOption option, const char* text)
{
    const PartitionRule& rule = kPartitionRules[static_cast<int>(option)];
    std::string& field = partitionField(option);
    if (!field.empty()) {
        printf("%s already specified\n", rule.flag);
        return false;
    }
    // A named partition and a predicate also exclude every key of their side.
    bool blocked = false;
    for (int i = 0; i < rule.excludeCount; ++i)
        blocked = blocked || !partitionField(rule.excludes[i]).empty();
    if (!isKeyOption(option)) {
        // The four keys follow AsciiStart in enum order, so adding 0 to 3 reaches ASCII start,
        // ASCII end, hex start and hex end.
        PartitionOption first = isSource(option) ? P::SourceAsciiStart : P::TargetAsciiStart;
        for (int k = 0; k < 4; ++k)
            blocked = blocked || !partitionField(static_cast<PartitionOption>(static_cast<int>(first) + k)).empty();
    }
    if (blocked)
        return refuse(rule.notAllowed);
    field = text ? text : "";
    return true;
}

// -pq sets both predicates to the same text and needs both sides free of names, predicates and
// keys. Afterwards a -pS or -pSq is refused by setPartition, because the predicates are no longer
// empty.
bool RunRequest::setPredicateBoth(const char* text)
{
    if (!sourcePredicate.empty() || !targetPredicate.empty() || !sourcePartitionName.empty() ||
        !targetPartitionName.empty())
        return refuse("-pq, -pS, -pSq, -PT or -Ptq already specified\n");
    for (PartitionOption key : {P::SourceAsciiStart, P::SourceAsciiEnd, P::SourceHexStart, P::SourceHexEnd,
                                P::TargetAsciiStart, P::TargetAsciiEnd, P::TargetHexStart, P::TargetHexEnd}) {
        if (!partitionField(key).empty())
            return refuse("-pq not allowed with -pSA1, -pSA2, -pSH1, -pSH2, -pTA1, -pTa2, -pTH1, or -pTH2\n");
    }
    sourcePredicate = text ? text : "";
    targetPredicate = sourcePredicate;
    return true;
}

// A parsed -1 also means startJob will not wait; zero and other negatives wait with no pause
// between polls. The default 60 is in the milliseconds that waitForRun sleeps.
bool RunRequest::setPollInterval(const char* text)
{
    if (!text) {
        pollInterval = 60;
        return true;
    }
    int value = 0;
    if (!parseSignedNumber(text, value))
        return refuse("-wp requires a number\n");
    pollInterval = value;
    return true;
}
