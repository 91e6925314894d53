/*
 * Implements the out-of-sync file sink by turning each call into an OOSFileWriter call and each
 * nonzero result into a stored system error. The body sets a 64 KB gather buffer when it is made,
 * so every piece waits in memory until the buffer fills, a flush or a close. Header documents are
 * built as IpcXml, serialized to text and written with one NUL. COOSFileOutput's methods forward
 * to the shared body, whose destructor closes the writer and, with delete-on-close, unlinks the
 * path.
 */
#include "app/korvessa2_0/compare/oos/COOSFileOutput.h"

#include <unistd.h>

#include <cstring>

#include "app/korvessa2_0/agent/xml/IpcXml.h"
#include "app/korvessa2_0/compare/PairRunContext.h"
#include "platform/kit/RWCancellation.h"
#include "qvlib/qvstd/dynbuf.h"

namespace {

// The document's text as the agent documents are serialized (without the
// NUL that serialize adds).
std::string documentText(IpcXml& document)
{
    // Zeroed so that the data pointer stays null unless serialize fills it, which is what the
    // check below tests.
    DYNBUF buffer;
    std::memset(&buffer, 0, sizeof buffer);
    std::string text;
    if (document.serialize(buffer, 0) && buffer.data) {
        text.assign(reinterpret_cast<const char*>(buffer.data), size_t(buffer.length));
        // Trailing NULs go because writeDocument adds exactly one; when serialize fails the text
        // stays empty and the file gets a lone NUL for that document.
        while (!text.empty() && text.back() == '\0')
            text.pop_back();
    }
    DYNBUF_free(&buffer, 0);
    return text;
}

} // namespace

namespace {

// The records gathered before a write: one write(2) for hundreds of them.
const size_t kWriteBuffer = 64 * 1024;

} // namespace

COOSFileOutputImp::COOSFileOutputImp(const std::string& path, bool deleteOnClose)
    : path_(path), deleteOnClose_(deleteOnClose)
{
    // Set before open, so the status area and the headers are gathered too.
    writer_.setBuffer(kWriteBuffer);
}

COOSFileOutputImp::~COOSFileOutputImp()
{
    // close writes what is still gathered; its error is not kept here.
    writer_.close();
    if (deleteOnClose_ && !path_.empty())
        ::unlink(path_.c_str());
}

bool COOSFileOutputImp::done(int error)
{
    if (error == 0)
        return true;
    setError(error, std::strerror(error));
    return false;
}

bool COOSFileOutputImp::open()
{
    if (path_.empty())
        return false;
    return done(writer_.open(path_));
}

bool COOSFileOutputImp::openPrivate()
{
    if (path_.empty())
        return false;
    return done(writer_.openPrivate(path_));
}

bool COOSFileOutputImp::close()
{
    if (!writer_.isOpen())
        return false;
    // A failed close still answers true because a file was open; the error stays in getErrorCode
    // and getErrorText.
    const int error = writer_.close();
    if (error != 0)
        setError(error, std::strerror(error));
    return true;
}

bool COOSFileOutputImp::flush()
{
    return done(writer_.flush());
}

bool COOSFileOutputImp::writePad()
{
    rwServiceCancellation();
    return done(writer_.writeStatusArea());
}

bool COOSFileOutputImp::writeDocument(const std::string& text)
{
    rwServiceCancellation();
    return done(writer_.writeDocument(text));
}

bool COOSFileOutputImp::writeTableMetadata(const PairRunContext& workItem, const TableInfo& table)
{
    IpcXml document;
    document.buildTableMetadataDocument(workItem.agentRequest(), table);
    return writeDocument(documentText(document));
}

bool COOSFileOutputImp::writeComparePairInfo(const PairRunContext& workItem)
{
    IpcXml document;
    document.buildComparePairDocument(workItem.agentRequest());
    return writeDocument(documentText(document));
}

bool COOSFileOutputImp::write(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
                              const RowBuffer& target, uint8_t /*flag*/)
{
    rwServiceCancellation();
    // The flag is not written, since a file record has no end flag and the reader makes its own
    // end record. Without an open file writeRecord answers 0, so the record is still counted.
    return counted(done(writer_.writeRecord(optype, status, reserved, time, source, target)));
}

// Each handle method below forwards to the shared body through fileImp.
COOSFileOutput::COOSFileOutput(const std::string& path, bool deleteOnClose)
    : COOSOutput(new COOSFileOutputImp(path, deleteOnClose))
{ }

bool COOSFileOutput::open()
{
    return fileImp().open();
}
bool COOSFileOutput::openPrivate()
{
    return fileImp().openPrivate();
}
bool COOSFileOutput::close()
{
    return fileImp().close();
}
bool COOSFileOutput::flush()
{
    return fileImp().flush();
}
bool COOSFileOutput::writePad(const OOSStatusHeader& /*header*/)
{
    return fileImp().writePad();
}
bool COOSFileOutput::writeTableMetadata(const PairRunContext& workItem, const TableInfo& table)
{
    return fileImp().writeTableMetadata(workItem, table);
}
bool COOSFileOutput::writeComparePairInfo(const PairRunContext& workItem)
{
    return fileImp().writeComparePairInfo(workItem);
}
bool COOSFileOutput::write(int32_t optype, int32_t status, int32_t reserved, int64_t time, const RowBuffer& source,
                           const RowBuffer& target, uint8_t flag)
{
    return fileImp().write(optype, status, reserved, time, source, target, flag);
}
std::string COOSFileOutput::getPath() const
{
    return fileImp().getPath();
}
