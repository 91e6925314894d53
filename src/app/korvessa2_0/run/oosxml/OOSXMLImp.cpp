// The export's steps, the chunk files and the control file. The element
// forms of the columns are in OOSXMLColumns.cpp.
#include "app/korvessa2_0/run/oosxml/OOSXMLImp.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>

#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/agent/xml/IpcXml.h"
#include "app/korvessa2_0/compare/oos/COOSFileInput.h"
#include "app/korvessa2_0/run/oosxml/OOSXMLText.h"

namespace {

// Starts each chunk file and the control file.
const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n";

// Parses one header document as the agent replies are read: wrapped in an
// "IPC" root, so that its own root is the element the readers look for.
MetaResult headerDocument(const std::string& text)
{
    IpcXml document;
    document.parse(("<IPC>" + text + "</IPC>").c_str());
    return MetaResult(document);
}

std::string u64(uint64_t value)
{
    // 24 bytes hold the 20 digits of any uint64_t value and the terminator.
    char text[24];
    std::snprintf(text, sizeof text, "%" PRIu64, value);
    return text;
}

// A chunk's counters go out as their low 32 bits, read signed.
std::string low32(uint64_t value)
{
    char text[16];
    // For example, 2^32 + 5 is written as "5", and 2^31 is written as "-2147483648".
    std::snprintf(text, sizeof text, "%" PRId32, int32_t(uint32_t(value & 0xFFFFFFFFu)));
    return text;
}

} // namespace

// Nothing is checked or opened here. checkArguments runs when generate starts.
OOSXMLImp::OOSXMLImp(const std::string& oosFile, const std::string& outputDirectory, const std::string& outputFileName,
                     int32_t chunkSize)
    : oosFile_(oosFile), outputDirectory_(outputDirectory), outputFileName_(outputFileName), chunkSize_(chunkSize)
{ }

// Closes only the files a failed export left open. closeFile clears its pointer, so a file it
// already closed is never closed twice.
OOSXMLImp::~OOSXMLImp()
{
    if (chunkFile_ != nullptr)
        std::fclose(chunkFile_);
    if (controlFile_ != nullptr)
        std::fclose(controlFile_);
}

// Answers false, so callers can return it directly. A later failure replaces the status and text
// of an earlier one.
bool OOSXMLImp::fail(int32_t status, const std::string& text)
{
    status_ = status;
    errorText_ = text;
    return false;
}

bool OOSXMLImp::failOs(int error)
{
    return fail(2, std::string("OS file error:") + std::strerror(error));
}

std::string OOSXMLImp::pathOf(const std::string& name) const
{
    return outputDirectory_ + "/" + name;
}

// errno is cleared first, so a stale value from an earlier call is never reported. EIO is used
// when the failing write sets no errno.
bool OOSXMLImp::write(FILE* file, const std::string& text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), file) == text.size())
        return true;
    return failOs(errno != 0 ? errno : EIO);
}

// A buffered write can fail only when the buffer reaches the disk, so the
// close is checked like a write.
bool OOSXMLImp::closeFile(FILE*& file)
{
    // The pointer is cleared before fclose, so the destructor never closes this file again, even
    // after a failed close.
    FILE* closing = file;
    file = nullptr;
    errno = 0;
    if (std::fclose(closing) == 0)
        return true;
    return failOs(errno != 0 ? errno : EIO);
}

bool OOSXMLImp::checkArguments()
{
    // The first failing check decides the status. For example, an empty input name together with
    // an empty directory gives status 3 and "No file specified".
    if (oosFile_.empty())
        return fail(3, "No file specified");
    if (outputDirectory_.empty())
        return fail(2, "No output directory");
    if (outputFileName_.empty())
        return fail(2, "No output file name");
    // The files go only into the given directory.
    if (outputFileName_.find('/') != std::string::npos || outputFileName_ == "." || outputFileName_ == "..")
        return fail(2, "Invalid output file name");
    // writeRecord divides by chunkSize_ (n % chunkSize_), so 0 must never get past this point.
    if (chunkSize_ < 1)
        return fail(2, "Invalid chunk size " + std::to_string(chunkSize_));
    return true;
}

bool OOSXMLImp::readLayout(COOSInput& input)
{
    // The three header documents are kept as they are, in the order source, target, compare pair,
    // and are written into the control file's metadata.
    const COOSInputFileHeader header = input.readHeader();
    if (header.hasError())
        return fail(3, input.getErrorText());
    metadata_[0] = header.getSourceMetadata();
    metadata_[1] = header.getTargetMetadata();
    metadata_[2] = header.getComparePairInfo();

    // The descriptions are read as far as they go; a missing part shows as
    // columns without values.
    headerDocument(metadata_[0]).getTableInfo(source_, true);
    headerDocument(metadata_[1]).getTableInfo(target_, true);

    QVColumnPairs keys, compares, hashes;
    std::string reason;
    // Only a failure to read the compare pair's column lists fails the export. The table
    // descriptions are read as far as they go.
    if (!headerDocument(metadata_[2]).getComparePairColumns(keys, compares, hashes, reason))
        return fail(3, "OOS file is corrupt: " + reason);

    // The comparator and both hash column sets are built from the descriptions after the columns
    // are marked with the pair's keys and compares.
    source_.markColumns(true, keys, compares);
    target_.markColumns(false, keys, compares);
    layout_ = RowComparator(source_, target_, false, true);
    sourceHash_.build(source_, true, hashes);
    targetHash_.build(target_, false, hashes);
    return true;
}

// Runs the steps in order: check the arguments, open the input, create the control file, read the
// layout, export the records, then write the control file. The input is closed on every path after
// it opens, and -1 is answered on any failure.
int64_t OOSXMLImp::generate()
{
    if (!checkArguments())
        return -1;

    COOSFileInput file(oosFile_);
    COOSInput input(file);
    if (!input.open()) {
        fail(3, input.getErrorText());
        return -1;
    }

    controlFile_ = std::fopen(pathOf(outputFileName_ + ".oosxml").c_str(), "w");
    if (controlFile_ == nullptr) {
        failOs(errno);
        input.close();
        return -1;
    }

    int64_t records = 0;
    // Each step runs only if the one before it succeeded. The control file gets content only after
    // every chunk file is closed.
    const bool done = readLayout(input) && exportRecords(input, records) && writeControlFile();
    input.close();
    return done ? records : -1;
}

// n counts the records written, and records is set only on success. With no records, no chunk file
// is created and the chunk list stays empty.
bool OOSXMLImp::exportRecords(COOSInput& input, int64_t& records)
{
    prepareColumnDiffs();
    int64_t n = 0;
    for (;;) {
        const OOSRec record = input.read();
        if (record.getFlag() != 0) {
            // A record cut short by the end of the file ends the export like
            // the end does; a failing read of the file stops it.
            if (input.getErrorCode() != 0)
                return fail(3, input.getErrorText());
            break;
        }
        if (!writeRecord(record, n))
            return false;
        ++n;
    }
    // Closes the last chunk file and adds it to the chunk list.
    if (chunkFile_ != nullptr && !endChunk())
        return false;
    records = n;
    return true;
}

// Chunk files are numbered from 0. With base "diff" and chunkSize 500, record 0 opens "diff.0" and
// record 500 closes it and opens "diff.1". The number advances even when the open fails.
bool OOSXMLImp::startChunk()
{
    if (chunkFile_ != nullptr && !endChunk())
        return false;
    const std::string name = outputFileName_ + "." + std::to_string(chunkNumber_++);
    chunk_ = OOSXMLChunkInfo(name);
    chunkFile_ = std::fopen(pathOf(name).c_str(), "w");
    if (chunkFile_ == nullptr)
        return failOs(errno);
    return write(chunkFile_, kDeclaration) && write(chunkFile_, "<rows>\n");
}

// The chunk's info is listed before its file is closed. chunk_ is replaced by a new
// OOSXMLChunkInfo afterwards, so the listed copy keeps this chunk's counts.
bool OOSXMLImp::endChunk()
{
    chunks_.push_back(chunk_);
    return write(chunkFile_, "</rows>\n") && closeFile(chunkFile_);
}

bool OOSXMLImp::writeRecord(const OOSRec& record, int64_t n)
{
    // A new chunk starts at records 0, chunkSize, 2 * chunkSize, and so on.
    if (n % chunkSize_ == 0 && !startChunk())
        return false;

    const int32_t optype = record.getOptype();
    const int32_t status = record.getStatus();
    element_ = "  <row-diff";
    // Optypes 0-3 get an op attribute and are counted in this chunk and in the totals. Any other
    // optype gets neither.
    switch (optype) {
    case 0:
        element_ += " op=\"match\"";
        chunk_.addMatch();
        ++totalMatch_;
        break;
    case 1:
        element_ += " op=\"update\"";
        chunk_.addUpdate();
        ++totalUpdates_;
        break;
    case 2:
        element_ += " op=\"delete\"";
        chunk_.addDelete();
        ++totalDeletes_;
        break;
    case 3:
        element_ += " op=\"insert\"";
        chunk_.addInsert();
        ++totalInserts_;
        break;
    default:
        break;
    }
    static const char* const kStatuses[] = {" row-stat=\"insync\"", " row-stat=\"oos\"", " row-stat=\"inflight\"",
                                            " row-stat=\"resynced\"", " row-stat=\"duplicate\""};
    // A status outside 0-4 leaves out the row-stat attribute.
    if (status >= 0 && status <= 4)
        element_ += kStatuses[status];
    element_ += ">\n";
    if (!write(chunkFile_, element_))
        return false;

    const OOSRowBuffer sourceRow = record.getSourceRow();
    const OOSRowBuffer targetRow = record.getTargetRow();
    // A delete (2) writes only the target side and an insert (3) only the source side. A side
    // without row data is never written.
    const bool writeSource = optype != 2 && sourceRow.getData() != nullptr;
    const bool writeTarget = optype != 3 && targetRow.getData() != nullptr;
    // A side not written is reset, so that the counts never see an old row.
    layout_.loadRows(writeSource ? sourceRow.getData() : nullptr, writeSource ? sourceRow.getLength() : 0,
                     writeTarget ? targetRow.getData() : nullptr, writeTarget ? targetRow.getLength() : 0, COLCMP_BOTH);
    sourceHash_.parseRow(writeSource ? sourceRow.getData() : nullptr, writeSource ? sourceRow.getLength() : 0);
    targetHash_.parseRow(writeTarget ? targetRow.getData() : nullptr, writeTarget ? targetRow.getLength() : 0);

    // Only updates get per-column diff flags and column-difference counts.
    const bool isUpdate = optype == 1;
    if (isUpdate)
        countColumnDiffs();
    if (writeSource && !writeSide(true, isUpdate))
        return false;
    if (writeTarget && !writeSide(false, isUpdate))
        return false;
    return write(chunkFile_, "  </row-diff>\n");
}

bool OOSXMLImp::writeSide(bool isSource, bool isUpdate)
{
    // The side's layout columns are written first, then its hash columns, matching the flag order.
    if (!write(chunkFile_, isSource ? "    <row host=\"src\">\n" : "    <row host=\"targ\">\n"))
        return false;
    const C_ColumnLocator* locator = layout_.getLocator();
    const int positions = locator != nullptr ? locator->count : 0;
    for (int p = 0; p < positions; ++p)
        if (!writeRowColumn(isSource, p, isUpdate))
            return false;
    const HashColumns& hash = isSource ? sourceHash_ : targetHash_;
    for (size_t j = 0; j < hash.size(); ++j)
        if (!writeHashColumn(isSource, j, isUpdate))
            return false;
    return write(chunkFile_, "    </row>\n");
}

bool OOSXMLImp::writeControlFile()
{
    // The totals are written as full 64-bit numbers. The chunk entries below carry only the low 32
    // bits.
    element_ = "<oos-control-file";
    element_ += " total_deletes=\"" + u64(totalDeletes_) + "\"";
    element_ += " total_inserts=\"" + u64(totalInserts_) + "\"";
    element_ += " total_updates=\"" + u64(totalUpdates_) + "\"";
    element_ += " total_match=\"" + u64(totalMatch_) + "\"";
    element_ += ">\n";
    if (!write(controlFile_, kDeclaration) || !write(controlFile_, element_) || !write(controlFile_, "  <metadata>\n"))
        return false;
    // The header documents are written as read, without escaping.
    for (const std::string& document : metadata_)
        if (!write(controlFile_, document))
            return false;
    if (!write(controlFile_, "  </metadata>\n") || !write(controlFile_, "  <column-differences>\n") ||
        !writeColumnDiffs() || !write(controlFile_, "  </column-differences>\n") ||
        !write(controlFile_, "  <xml-chunks>\n"))
        return false;
    for (const OOSXMLChunkInfo& chunk : chunks_) {
        element_ = "    <xml-chunk";
        element_ += " filename=\"" + escapeAttribute(chunk.getName()) + "\"";
        element_ += " num_deletes=\"" + low32(chunk.getDeletes()) + "\"";
        element_ += " num_inserts=\"" + low32(chunk.getInserts()) + "\"";
        element_ += " num_updates=\"" + low32(chunk.getUpdates()) + "\"";
        element_ += " num_match=\"" + low32(chunk.getMatches()) + "\"";
        element_ += " />\n";
        if (!write(controlFile_, element_))
            return false;
    }
    // The control file is complete only after this checked close succeeds.
    return write(controlFile_, "  </xml-chunks>\n") && write(controlFile_, "</oos-control-file>\n") &&
           closeFile(controlFile_);
}

bool OOSXMLImp::writeColumnDiff(const std::string& sourceName, const std::string& targetName)
{
    // A pair that prepareColumnDiffs never entered writes nothing and does not count as a failure.
    const auto it = columnDiffs_.find(OOSXMLColumnPair{sourceName, targetName});
    if (it == columnDiffs_.end())
        return true;
    element_ = "    <column-diff";
    element_ += " src_name=\"" + escapeAttribute(sourceName) + "\"";
    element_ += " targ_name=\"" + escapeAttribute(targetName) + "\"";
    element_ += " num_diff=\"" + u64(it->second) + "\" />\n";
    return write(controlFile_, element_);
}
