// The reader of the compare-pair document that heads an out-of-sync file.
#include <cstring>
#include <string>

#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/agent/reply/MetaResultImp.h"
#include "app/korvessa2_0/agent/reply/ReplyXml.h"
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"

using replyxml::attr;
using replyxml::isElement;

namespace {

// Reads one column list of one side. The first side read appends a pair per
// column; the second fills the same pairs. count receives the number of
// columns not omitted.
bool readColumnList(const char* name, bool required, QVColumnPairs& pairs, bool isSource, xmlNodePtr tableInfo,
                    size_t& count, bool first, std::string& error)
{
    // A copy of the list name, used to build error texts such as "/keycols/col/@omit attribute is
    // missing".
    const std::string list = name;
    // Reset first so that a missing optional list reports 0 columns, which the caller then
    // compares across the two sides.
    count = 0;
    xmlNodePtr node = replyxml::child(tableInfo, name);
    if (node == nullptr) {
        if (!required)
            return true;
        error = "/" + list + " node is missing";
        return false;
    }
    // i counts only the columns that are not omitted, so it is both the pair position and, at the
    // end, the count.
    size_t i = 0;
    for (xmlNodePtr col = node->children; col != nullptr; col = col->next) {
        if (!isElement(col, "col"))
            continue;
        const char* omit = attr(col, "omit");
        if (omit == nullptr) {
            error = "/" + list + "/col/@omit attribute is missing";
            return false;
        }
        // Only the exact text "true" omits a column; any other value keeps it.
        if (std::strcmp(omit, "true") == 0)
            continue;
        const char* columnName = attr(col, "name");
        if (columnName == nullptr) {
            error = "/" + list + "/col/@name attribute is missing";
            return false;
        }
        // The first side creates the pairs, and the second may only fill existing ones. For
        // example, source keycols a and b (with c omitted) make 2 pairs. Target columns x and y
        // then fill pairs 0 and 1, and a third non-omitted target column fails here.
        if (first) {
            pairs.append(QVColumnPair());
        } else if (i >= pairs.size()) {
            error = "/" + list + " has more target columns than source columns";
            return false;
        }
        QVColumnPair& pair = pairs.at(i);
        // Source and target write to different halves of the same pair, so either host may come
        // first in the document.
        QVColumn& column = isSource ? pair.getSrc() : pair.getTarg();
        column.setName(columnName);
        if (const char* format = attr(col, "comp-fmt")) {
            const QVFormat::Format value = formatFromName(format);
            if (value == QVFormat::None) {
                Logger::log(logger, Logger::Error, 0,
                            "getComparePairColumns(). '/%s/col[@format]', '%s' is not recognized", name, format);
                error = "/" + list + "/col[@format=" + format + "]: format not recognized";
                return false;
            }
            column.setFormat(value);
        }
        int32_t number = 0;
        // Precision and scale are applied only when they are present and decimal. Any other text
        // fails the whole read.
        if (const char* precision = attr(col, "precision")) {
            if (!MetaResultObjectElement::isDecimal(precision, &number)) {
                error = "/" + list + "/col[@precision=" + precision + "]: is not a decimal number";
                return false;
            }
            column.setPrecision(number);
        }
        if (const char* scale = attr(col, "scale")) {
            if (!MetaResultObjectElement::isDecimal(scale, &number)) {
                error = "/" + list + "/col[@scale=" + scale + "]: is not a decimal number";
                return false;
            }
            column.setScale(number);
        }
        if (const char* timezone = attr(col, "timezone"))
            column.setTimezone(timezone);
        ++i;
    }
    count = i;
    return true;
}

} // namespace

bool MetaResult::getComparePairColumns(QVColumnPairs& keycols, QVColumnPairs& comparecols, QVColumnPairs& hashcols,
                                       std::string& error)
{
    // The lists are cleared first. On failure they keep whatever was read before the error, and
    // error gives the reason.
    keycols = QVColumnPairs();
    comparecols = QVColumnPairs();
    hashcols = QVColumnPairs();
    error.clear();
    xmlNodePtr comparePair = XMLUTL_findChild(imp().root(), "/compare-pair");
    if (comparePair == nullptr) {
        error = "/compare-pair node missing";
        return false;
    }
    // sides counts the table-info elements read so far, and firstSide remembers the host of the
    // first one. A second element with the same host fails, as does a third element with any host.
    int sides = 0;
    int firstSide = -1;
    size_t compareCount = 0, keyCount = 0, hashCount = 0;
    for (xmlNodePtr node = comparePair->children; node != nullptr; node = node->next) {
        if (!isElement(node, "table-info"))
            continue;
        const char* host = attr(node, "host");
        if (host == nullptr) {
            error = "table-info/@host attribute missing";
            return false;
        }
        int side;
        if (std::strcmp(host, "source") == 0)
            side = 0;
        else if (std::strcmp(host, "target") == 0)
            side = 1;
        else {
            error = "table-info/@host not source or target";
            return false;
        }
        if (sides == 2) {
            error = "Multiple table-info nodes";
            return false;
        }
        if (sides == 1 && side == firstSide) {
            error = "Multiple table-info nodes with same @host";
            return false;
        }
        const bool first = sides == 0;
        const bool isSource = side == 0;
        size_t compares = 0, keys = 0, hashes = 0;
        // The lists are read in the order comparecols, keycols, hashcols, and the first failure
        // stops with its error. Only keycols is required.
        if (!readColumnList("comparecols", false, comparecols, isSource, node, compares, first, error) ||
            !readColumnList("keycols", true, keycols, isSource, node, keys, first, error) ||
            !readColumnList("hashcols", false, hashcols, isSource, node, hashes, first, error))
            return false;
        // The first side sets the expected counts, and the second must match each of them. A
        // target that lacks an optional list reports 0 and fails if the source had columns there.
        if (first) {
            firstSide = side;
            compareCount = compares;
            keyCount = keys;
            hashCount = hashes;
        } else if (compares != compareCount) {
            error = "/comparecols/col count different between souce and target sides";
            return false;
        } else if (keys != keyCount) {
            error = "/keycols/col count different between souce and target sides";
            return false;
        } else if (hashes != hashCount) {
            error = "/hashcols/col count different between souce and target sides";
            return false;
        }
        ++sides;
    }
    // A single table-info also answers true, and fills only that side's half of each pair.
    return true;
}
