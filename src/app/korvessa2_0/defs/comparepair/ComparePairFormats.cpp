// Fixing the comparison formats of a compare pair's column pairs against the
// two managers' datatype catalogues and the two connections' type mappings.
#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/defs/comparepair/ConnectionDatatypesSource.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePairImp.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"

namespace {

// Clears on the column what the catalogue's description of the format says
// does not apply to it.
void clearInapplicable(QVColumn& column, const QVConnectionDatatypes& catalogue, QVFormat::Format format)
{
    // A column whose datatype name is not among the catalogue's datatype numbers keeps its
    // precision, scale and timezone as they are; only catalogued datatypes are cleared.
    if (catalogue.getDatatypeNumbers().count(column.getDatatype()) == 0)
        return;
    // The catalogue's description of the chosen format says which of precision, scale and timezone
    // that format carries. Each one it lacks is reset: precision and scale to -1, timezone to an
    // empty string.
    const QVFormat description = catalogue.getFormat(format);
    if (!description.hasPrecision())
        column.setPrecision(-1);
    if (!description.hasScale())
        column.setScale(-1);
    if (!description.hasTimezone())
        column.setTimezone(std::string());
}

} // namespace

// The connection's own datatype mapping is asked first and wins whenever it yields a format.
// Otherwise the catalogue maps the datatype name to a number, and that number's default format is
// used. None means that neither of them knows the datatype.
QVFormat::Format QVComparePairImp::resolveColumnFormat(const QVConnection& connection,
                                                       const QVConnectionDatatypes& catalogue, const QVColumn& column)
{
    const QVFormat mapped = connection.getDatatypeFormat(column.getDatatype());
    if (mapped.getFormat() != QVFormat::None)
        return mapped.getFormat();
    const QVConnectionDatatypes::DatatypeNumbers& numbers = catalogue.getDatatypeNumbers();
    QVConnectionDatatypes::DatatypeNumbers::const_iterator found = numbers.find(column.getDatatype());
    if (found == numbers.end())
        return QVFormat::None;
    return catalogue.getDefaultFormat(found->second);
}

// Returns true either when both sides already carry a format, which is left untouched, or when a
// common format was found and written to both sides. Returns false when a side resolves to None or
// no conversion exists. On false neither column is changed, because formats are written only at
// the end.
bool QVComparePairImp::fixColumnPair(const QVConnection& srcConnection, const QVConnection& targConnection,
                                     const QVConnectionDatatypes& srcCatalogue,
                                     const QVConnectionDatatypes& targCatalogue, QVColumn& src, QVColumn& targ,
                                     bool isKey)
{
    QVFormat::Format fs = src.getFormat();
    QVFormat::Format ft = targ.getFormat();
    if (fs != QVFormat::None && ft != QVFormat::None)
        return true; // chosen by the client
    // The target is resolved first, so a target that cannot be resolved ends the call before the
    // source is looked up.
    if (ft == QVFormat::None)
        ft = resolveColumnFormat(targConnection, targCatalogue, targ);
    if (ft == QVFormat::None)
        return false;
    if (fs == QVFormat::None)
        fs = resolveColumnFormat(srcConnection, srcCatalogue, src);
    if (fs == QVFormat::None)
        return false;
    // Only differing formats go through the source catalogue's conversion table. That table picks
    // the format to compare in from the target format, and isKey lets key columns be converted
    // differently. When fs equals ft, both sides simply keep that format.
    if (fs != ft)
        fs = srcCatalogue.getConversion(fs).getConversionFormat(ft, isKey);
    if (fs == QVFormat::None)
        return false;

    // Both sides store fs, the possibly converted format. The target's inapplicable fields are
    // still cleared against ft, its own resolved format, while the source is cleared against fs.
    src.setFormat(fs);
    targ.setFormat(fs);
    clearInapplicable(src, srcCatalogue, fs);
    clearInapplicable(targ, targCatalogue, ft);
    return true;
}

// Each connection's catalogue is built once and reused for every pair; fetch is passed straight to
// connectionDatatypes.
bool QVComparePair::fixFormats(const QVConnection& source, const QVConnection& target, bool fetch)
{
    const QVConnectionDatatypes srcCatalogue = connectionDatatypes(source, fetch);
    const QVConnectionDatatypes targCatalogue = connectionDatatypes(target, fetch);

    struct List {
        QVColumnPairs& pairs;
        bool isKey;
        const char* message;
    } lists[] = {
        {getKeyColumnPairs(), true,
         "Could not fix format for source key column '%s' with datatype '%s' and target key column '%s' with "
         "datatype '%s'"},
        {getHashColumnPairs(), false,
         "Could not fix format for source hash column '%s' with datatype '%s' and target hash column '%s' with "
         "datatype '%s'"},
        {getLiteralColumnPairs(), false,
         "Could not fix format for source literal column '%s' with datatype '%s' and target literal column '%s' "
         "with datatype '%s'"},
    };
    // Every pair of every list is tried, even after a failure. Each failure is logged with both
    // column names and datatypes, and the overall result becomes false.
    bool fixed = true;
    for (List& list : lists) {
        for (QVColumnPair& pair : list.pairs) {
            QVColumn& src = pair.getSrc();
            QVColumn& targ = pair.getTarg();
            if (QVComparePairImp::fixColumnPair(source, target, srcCatalogue, targCatalogue, src, targ, list.isKey))
                continue;
            Logger::log(logger, Logger::Error, 0, list.message, src.getName().c_str(), src.getDatatype().c_str(),
                        targ.getName().c_str(), targ.getDatatype().c_str());
            fixed = false;
        }
    }
    return fixed;
}
