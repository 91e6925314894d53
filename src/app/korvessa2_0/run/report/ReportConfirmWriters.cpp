/*
 * Writes the confirm step's report sections: the located column values of an out-of-sync row, the
 * agent's information items, and the step's summary of time, rate and row counts by kind. Each
 * writer that prints several lines holds a PairReportBlock for all of its output. writeRowValues
 * calls writeSideValues once for each requested side, and that calls writeColumnTable for every
 * value line.
 */
#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/korvessa/colcmp.h"
#include "app/korvessa2_0/agent/reply/AgentInfo.h"
#include "app/korvessa2_0/compare/HashColumns.h"
#include "app/korvessa2_0/compare/PairReportBlock.h"
#include "app/korvessa2_0/compare/RowComparator.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/stats/handles/ComparePairStatsCounters.h"
#include "app/korvessa2_0/run/oosxml/FloatValueText.h"
#include "platform/kit/RWDateTime.h"
#include "app/korvessa2_0/run/report/Report.h"

namespace {

// Prints the located values of one side; answers whether any was printed.
bool writeSideValues(Report& report, const char* sideName, const TableInfo& table, const C_ColumnLocator& locator,
                     const C_ColumnValue* values, const HashColumns* hash)
{
    // A side without a value array prints nothing and answers false, so the caller can fall back
    // to the deleted-rows line.
    if (!values)
        return false;
    const std::vector<ColumnInfo>& columns = table.getColumns();
    int number = 0;
    // number counts printed lines only. Slots holding COLCMP_NO_VALUE are skipped without using a
    // number, so numbers stay consecutive, and the side's heading goes out just before its first
    // printed value.
    for (int p = 0; p < locator.count; ++p) {
        const C_ColumnValue& value = values[p];
        if (value.length == COLCMP_NO_VALUE)
            continue;
        if (number == 0)
            report.printf("\n  %s row values:\n\n", sideName);
        // The row-hash slot is named QVROWHASH and printed with type 0 instead of its compare
        // type. Other slots take their name from the table's columns by index, or an empty name
        // when the index is negative or past the end.
        const bool isRowHash = p == locator.rowHashSlot;
        std::string name = "QVROWHASH";
        if (!isRowHash)
            name = value.column >= 0 && size_t(value.column) < columns.size() ? columns[size_t(value.column)].getName()
                                                                              : std::string();
        // The last located slot is never marked K, whatever its isKey says.
        const char* marker = p != locator.count - 1 && value.isKey ? "K" : " ";
        const int type = isRowHash ? 0 : locator.compareTypes[p];
        report.writeColumnTable(name, marker, number, type, value.data, value.length);
        ++number;
    }
    // Hash-column lines follow only when the side printed at least one located value, and they
    // continue its numbering. A null entry or one without a value is skipped.
    if (number > 0 && hash) {
        for (size_t i = 0; i < hash->size(); ++i) {
            const C_ColumnValue* value = hash->getValue(i);
            if (!value || value->length == COLCMP_NO_VALUE)
                continue;
            report.writeColumnTable(hash->getName(i), "H", number, hash->getCompareType(i), value->data, value->length);
            ++number;
        }
    }
    return number > 0;
}

} // namespace

void Report::writeRowValues(const TableInfo& sourceTable, const TableInfo& targetTable, int sides,
                            const RowComparator& comparator, const HashColumns* sourceHash,
                            const HashColumns* targetHash)
{
    // The block keeps the headings, both sides' values and the closing blank line together against
    // other threads' prints.
    PairReportBlock block(*this);
    bool printed = false;
    // Bit 1 of sides asks for the source and bit 2 for the target, so sides 3 prints both, source
    // first. A comparator without a locator prints no values.
    if (const C_ColumnLocator* locator = comparator.getLocator()) {
        if (sides & 1)
            printed |= writeSideValues(*this, "source", sourceTable, *locator, locator->sourceValues, sourceHash);
        if (sides & 2)
            printed |= writeSideValues(*this, "target", targetTable, *locator, locator->targetValues, targetHash);
    }
    // Reached when no requested side printed anything, which includes a missing locator and sides
    // 0.
    if (!printed)
        printf("  Source and target rows have been deleted.\n");
    printf("\n");
}

void Report::writeColumnTable(const std::string& name, const char* marker, int number, int type,
                              const unsigned char* bytes, int length)
{
    // A null value prints the word null in the length column and no value text.
    if (length == COLCMP_NULL_LENGTH) {
        printf("%20s  %s  %4d %5s\n", name.c_str(), marker, number, "null");
        return;
    }
    char text[100];
    // The float text is cut to 99 characters by the buffer.
    if (type == COLCMP_TYPE_BINARY_FLOAT) {
        std::snprintf(text, sizeof text, "%s", formatFloatValue(bytes, length).c_str());
    } else {
        // At most 40 bytes are examined, and a negative length counts as 0; for a length of 55, n
        // is 40.
        const int n = length < 40 ? (length > 0 ? length : 0) : 40;
        bool printable = true;
        // The value prints as text only when every examined byte is printable; a single other byte
        // switches the whole value to hex.
        for (int i = 0; i < n && bytes; ++i)
            printable = printable && std::isprint(bytes[i]);
        if (!bytes) {
            text[0] = '\0';
        } else if (printable) {
            // n is at most 40, so the text and its terminator fit in the 100-byte buffer.
            std::memcpy(text, bytes, size_t(n));
            text[n] = '\0';
        } else {
            static const char digits[] = "0123456789ABCDEF";
            char* out = text;
            *out++ = '0';
            *out++ = 'x';
            // Hex shows only the first 20 bytes, two digits each with the high nibble first, so
            // byte 0x3A gives 3A. With the 0x prefix and the terminator that is 43 characters at
            // most.
            for (int i = 0; i < n && i < 20; ++i) {
                *out++ = digits[bytes[i] >> 4];
                *out++ = digits[bytes[i] & 0xF];
            }
            *out = '\0';
        }
    }
    // The length column shows the value's full length even when the text shows fewer bytes.
    printf("%20s  %s  %4d %5d  %s\n", name.c_str(), marker, number, length, text);
}

void Report::writeAgentInfo(const std::string& prefix, const AgentInfo& info)
{
    PairReportBlock block(*this);
    printf("\n%s\n", (prefix + " Agent Information:").c_str());
    for (const auto& item : info.getItems())
        printf("    %30s : %s\n", item.first.c_str(), item.second.c_str());
    printf("\n");
}

void Report::writeConfirmOOSSummary(const RWDateTime& start, const RWDateTime& stop, uint64_t confirmed,
                                    uint64_t errorRows, const ComparePairStatsCounters& counts)
{
    // Unless both times are valid, the summary shows the current time and zero elapsed. A stop
    // that is not after start also gives zero elapsed.
    RWDateTime printed = RWDateTime::now();
    int64_t elapsedMs = 0;
    if (start.isValid() && stop.isValid()) {
        printed = stop;
        if (start.milliSeconds() < stop.milliSeconds())
            elapsedMs = stop.milliSeconds() - start.milliSeconds();
    }
    // Example: 3725000 ms gives 3725 s, printed as 01:02:05.
    const int64_t seconds = elapsedMs / 1000;
    PairReportBlock whole(*this);
    printf("\n\n*** Summarizing Confirm Out-of-Sync Step ***\n\n");
    printf("%30s: %04d-%02d-%02d %02d:%02d:%02d.\n", "Time", printed.year(), printed.month(), printed.dayOfMonth(),
           printed.hour(), printed.minute(), printed.second());
    printf("%30s: %02ld:%02ld:%02ld\n", "Elapsed Time", long(seconds / 3600), long((seconds / 60) % 60),
           long(seconds % 60));
    printf("%30s: %" PRIu64 "\n", "Rows confirmed", confirmed);
    // Over the elapsed milliseconds, as the initial compare's rate: whole
    // seconds would make 1.9 s count as 1.
    printf("%30s: %" PRIu64 "\n", "Rows per second",
           elapsedMs != 0 ? confirmed * 1000 / uint64_t(elapsedMs) : confirmed);
    // Only a nonzero count of unconfirmed rows gets a line.
    if (errorRows != 0)
        printf("%30s: %" PRIu64 "\n", "Rows not confirmed", errorRows);

    const ComparePairStatsCounters& c = counts;
    // Each kind's block prints its title, then the sum of inserts, updates and deletes as its
    // total, then the three counts; inserts 2, updates 5 and deletes 1 give a total of 8.
    auto block = [this](const char* title, const char* total, uint64_t inserts, uint64_t updates, uint64_t deletes) {
        printf("%s", title);
        printf("%30s: %" PRIu64 "\n", total, inserts + updates + deletes);
        printf("%30s: %" PRIu64 "\n", "inserts", inserts);
        printf("%30s: %" PRIu64 "\n", "updates", updates);
        printf("%30s: %" PRIu64 "\n", "deletes", deletes);
    };
    block("\n*** Summarizing Persistently Out-of-Sync Rows ***\n\n", "Rows out-of-sync", c.insertsOOS, c.updatesOOS,
          c.deletesOOS);
    block("\n*** Summarizing In-Sync-after-In-Flight Rows ***\n\n", "Rows in-sync-after-in-flight",
          c.insertsInSyncAfterInFlight, c.updatesInSyncAfterInFlight, c.deletesInSyncAfterInFlight);
    block("\n*** Summarizing Still-Changing Rows ***\n\n\n", "Rows in-flight", c.insertsStillChanging,
          c.updatesStillChanging, c.deletesStillChanging);
    printf("\n\n");
}
