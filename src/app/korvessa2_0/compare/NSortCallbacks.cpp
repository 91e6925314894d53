#include "app/korvessa2_0/compare/NSortCallbacks.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "app/korvessa2_0/compare/ComparisonFunction.h"
#include "app/korvessa2_0/compare/NSortImp.h"
#include "app/korvessa2_0/compare/rowhash/HeapQBufferBase.h"
#include "app/korvessa2_0/core/exception/CaughtException.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/stats/handles/StatsHandleLock.h"
#include "platform/kit/RWThreadId.h"
#include "qvlib/qvstd/dynbuf.h"
#include "qvlib/qvlog/msgContext.h"
#include "qvlib/qvlog/qvmsg.h"

namespace {

const char* const kComponent = "nsort";
const char* const kVersion = "NSortCallbacks.cpp 1.0";

// Raises a numbered message and keeps it in the error context, where the
// failing call's caller reads it as the last message.
template <class... Args> void keepMessage(const char* function, uint32_t number, Args... args)
{
    CMessageFactory* factory = CMessageFactory::GetDefault();
    if (!factory)
        return;
    CMessage* message =
        factory->CreateMessage(new CSourceContext(kComponent, kVersion, function, __LINE__), number, args...);
    if (message)
        CErrorContext::GetErrorContext()->AddMessage(message);
}

void markShortage(BigSortDefinition* definition)
{
    if (definition && definition->compareSlot)
        static_cast<ComparisonFunction*>(definition->compareSlot)->memoryShortage = 1;
}

// The longest row image a sort record can carry (its length is 16-bit signed).
const uint32_t MAX_RECORD_ROW = 32767;

struct RunIdFields {
    int run = 0, group = 0, pair = 0;
};

RunIdFields runIdOf(const NSortImp* sort)
{
    RunIdFields fields;
    if (sort) {
        const RunID& id = sort->getWorkItem().getRunId();
        fields = {static_cast<int>(id.getRunId()), static_cast<int>(id.getGroupNum()),
                  static_cast<int>(id.getComparePairNum())};
    }
    return fields;
}

// One line "<function> (side=%s) ((threadId=%lu), runId=(%d, %d, %d)) <text>";
// without a sort the side is "unknown" and the run (0, 0, 0).
void logSort(const NSortImp* sort, const char* function, const char* text)
{
    RunIdFields id = runIdOf(sort);
    Logger::log(logger, Logger::Info, 0, "%s (side=%s) ((threadId=%lu), runId=(%d, %d, %d)) %s", function,
                sort ? sort->getSideName() : "unknown", static_cast<unsigned long>(rwThreadId().hash()), id.run,
                id.group, id.pair, text);
}

// The sort that owns the definition's slot, or null after one log line.
NSortImp* checkedOwner(BigSortDefinition* definition, const char* function)
{
    ComparisonFunction* slot = definition ? static_cast<ComparisonFunction*>(definition->compareSlot) : nullptr;
    if (!definition) {
        logSort(nullptr, function,
                strcmp(function, "NSortPutCallback()") == 0 ? "sirt)dbuf is NULL\n" : "sort_dbuf is NULL\n");
        return nullptr;
    }
    if (!slot) {
        logSort(nullptr, function, "comparison function is NULL\n");
        return nullptr;
    }
    if (!slot->owner) {
        logSort(nullptr, function, "nsort_imp is NULL\n");
        return nullptr;
    }
    return slot->owner;
}

// Called inside a catch handler: one line naming what was caught.
void logCaught(const NSortImp& sort, const char* function)
{
    const CaughtException caught = describeCurrentException();
    std::string text;
    switch (caught.kind) {
    case CaughtException::Kind::Cancellation:
        text = "Caught RWCancellation";
        break;
    case CaughtException::Kind::Korvessa:
        text = "Caught (" + caught.name + "::" + caught.message + ")";
        break;
    case CaughtException::Kind::Unknown:
        text = "Caught (... exception)";
        break;
    default:
        text = "Caught (" + caught.message + ")";
    }
    logSort(&sort, function, (text + ", returning FALSE\n").c_str());
}

uint32_t bigEndian32(const char* at)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(at);
    return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
}

// Fills the record buffer from the next block that holds rows; an end-of-
// stream block leaves it empty (the end of the input). Blocks with no rows
// are passed over, since an empty buffer would end the input early.
bool fillRecords(BigSortDefinition* definition, NSortImp& sort)
{
    DYNBUF* records = reinterpret_cast<DYNBUF*>(&definition->records);
    records->length = 0;
    records->cursor = 0;
    RowComparator& comparator = sort.getComparator();
    while (records->length == 0) {
        QBufferBase block = sort.getInputQueue().read();
        if (block.isEOF())
            break;
        const char* data = block.getData();
        const uint32_t size = static_cast<uint32_t>(block.getSize());
        // Each row shrinks from 4 + L to 2 + L bytes: one reservation covers the block.
        if (size > 0 && !DYNBUF_reserve(records, static_cast<int32_t>(size)))
            throw std::bad_alloc();
        uint64_t rows = 0;
        for (uint32_t at = 0; at < size;) {
            if (size - at < 4 || bigEndian32(data + at) > size - at - 4) {
                logSort(&sort, "NSortGetCallback()", "Malformed row-hash block, returning FALSE\n");
                return false;
            }
            const uint32_t length = bigEndian32(data + at);
            if (length > MAX_RECORD_ROW) {
                char text[128];
                snprintf(text, sizeof text, "Row image of %u bytes is longer than a sort record, returning FALSE\n",
                         length);
                logSort(&sort, "NSortGetCallback()", text);
                return false;
            }
            // A row the comparator cannot read would compare equal to every
            // other and break the sort's order: refuse it here, once per row.
            if (!comparator.loadRows(data + at + 4, static_cast<int>(length), data + at + 4, static_cast<int>(length),
                                     COLCMP_SOURCE)) {
                logSort(&sort, "NSortGetCallback()", "Malformed row image, returning FALSE\n");
                return false;
            }
            int16_t recordLength = static_cast<int16_t>(length);
            memcpy(records->data + records->length, &recordLength, sizeof recordLength);
            memcpy(records->data + records->length + 2, data + at + 4, length);
            records->length += static_cast<int32_t>(2 + length);
            at += 4 + length;
            ++rows;
        }
        definition->recordCount += rows;
        if (rows > 0) {
            RunningComparePairStatsHandle& stats = sort.getWorkItem().getStatsHandle();
            StatsHandleLock lock(stats);
            if (sort.getSide() == 0) {
                stats.stats()->rowsIntoSourceSort += rows;
                stats.stats()->bytesIntoSourceSort += size;
            } else {
                stats.stats()->rowsIntoTargetSort += rows;
                stats.stats()->bytesIntoTargetSort += size;
            }
        }
    }
    if (records->length == 0)
        logSort(&sort, "NSortGetCallback()", "Returning EOF");
    return true;
}

// Writes the records of the buffer as one block (4-byte big-endian length
// before each row image) into the output queue, or the end-of-stream block
// for an empty buffer.
bool deliverRecords(BigSortDefinition* definition, NSortImp& sort)
{
    DYNBUF* records = reinterpret_cast<DYNBUF*>(&definition->records);
    const bool endOfOutput = records->length == 0;
    if (sort.isCancelled() || sort.getRunState().setState(RunState::state_running) == RunState::answerStop) {
        sort.getOutputQueue().drain(false);
        return true;
    }
    if (!endOfOutput) {
        // First pass: check every length against the buffer and size the block.
        int64_t total = 0;
        for (int32_t at = 0; at < records->length;) {
            int16_t length;
            if (records->length - at < 2)
                return logSort(&sort, "NSortPutCallback()", "Malformed record buffer, returning FALSE\n"), false;
            memcpy(&length, records->data + at, sizeof length);
            if (length < 0 || length > records->length - at - 2)
                return logSort(&sort, "NSortPutCallback()", "Malformed record buffer, returning FALSE\n"), false;
            total += 4 + length;
            at += 2 + length;
        }
        HeapQBufferBase block(static_cast<int32_t>(total), false);
        char* out = block.getWritableData();
        for (int32_t at = 0; at < records->length;) {
            int16_t length;
            memcpy(&length, records->data + at, sizeof length);
            const uint32_t bytes = static_cast<uint32_t>(length);
            out[0] = static_cast<char>(bytes >> 24);
            out[1] = static_cast<char>(bytes >> 16);
            out[2] = static_cast<char>(bytes >> 8);
            out[3] = static_cast<char>(bytes);
            memcpy(out + 4, records->data + at + 2, bytes);
            out += 4 + bytes;
            at += 2 + length;
        }
        records->cursor = records->length;
        sort.getOutputQueue().write(block);
        return true;
    }
    sort.getOutputQueue().write(HeapQBufferBase(0, true));
    const std::string stats = sort.stats();
    RunIdFields id = runIdOf(&sort);
    Logger::log(logger, Logger::Info, 0,
                "sorter() (side=%s) ((threadId=%lu), runId=(%d, %d, %d)) NSORT statistics:\n%s\n", sort.getSideName(),
                static_cast<unsigned long>(rwThreadId().hash()), id.run, id.group, id.pair, stats.c_str());
    sort.getWorkItem().getReport().printf("NSORT statistics:\n%s\n", stats.c_str());
    return true;
}

} // namespace

bool isMemoryShortage(int code, const char* text)
{
    return code == -90 && text && strstr(text, "process rss space");
}

extern "C" {

// The record source: the next block of the side's input queue, translated
// into records (2-byte host-order length, then the row image).
int NSortGetCallback(BigSortDefinition* definition)
{
    NSortImp* sort = checkedOwner(definition, "NSortGetCallback()");
    if (!sort)
        return 0;
    try {
        return fillRecords(definition, *sort) ? 1 : 0;
    } catch (...) {
        logCaught(*sort, "NSortGetCallback()");
        return 0;
    }
}

// The record sink: the sorted records of one fill, as one block of the
// side's output queue; an empty buffer ends the output.
int NSortPutCallback(BigSortDefinition* definition)
{
    NSortImp* sort = checkedOwner(definition, "NSortPutCallback()");
    if (!sort)
        return 0;
    try {
        return deliverRecords(definition, *sort) ? 1 : 0;
    } catch (...) {
        logCaught(*sort, "NSortPutCallback()");
        return 0;
    }
}

// Runs for every comparison the library makes, on any of its threads: no
// allocation after a thread's first call, no lock, no log.
int NSortCompareFunction(const void* first, const void* second, int secondLength, int firstLength, void* slot)
{
    ComparisonFunction* function = static_cast<ComparisonFunction*>(slot);
    if (!function || !function->owner)
        return 0;
    try {
        RowComparator& comparator = function->owner->getComparator();
        if (!comparator.loadRows(first, firstLength, second, secondLength, COLCMP_BOTH))
            return 0;
        return comparator.compareRows(nullptr, function->nullsHigh != 0);
    } catch (...) {
        return 0;
    }
}

int NSortApiCallFailedCallback(BigSortDefinition* definition, int code1, int code2, const char* text)
{
    keepMessage("NSortApiCallFailedCallback", 1130, static_cast<int32_t>(code1), static_cast<int32_t>(code2),
                text ? text : "");
    if (isMemoryShortage(code2, text)) {
        markShortage(definition);
        return 1;
    }
    return 0;
}

void NSortFileOpenErrorCallback(void*, const char* path)
{
    keepMessage("NSortFileOpenErrorCallback", 1091, path ? path : "");
}

void NSortErrorCallback(BigSortDefinition* definition, int code, const char* text)
{
    keepMessage("NSortErrorCallback", 1129, static_cast<int32_t>(code), text ? text : "");
    if (isMemoryShortage(code, text))
        markShortage(definition);
}

void* NSortAllocate(void*, size_t size)
{
    return calloc(1, size);
}

void NSortFree(void*, void* address)
{
    free(address);
}

} // extern "C"
