/*
 * Reads an out-of-sync file through a record reader: open it by path, then read the header's three
 * texts (source metadata, target metadata, compare pair info), then read records. Any error the
 * reader reports is copied into the input's own error code and text.
 */
#include "app/korvessa2_0/compare/oos/COOSFileInput.h"

#include <cstring>

bool COOSFileInputImp::open()
{
    // An empty path fails without setting any error.
    if (path_.empty())
        return false;
    const int error = reader_.open(path_);
    if (error != 0) {
        setError(error, std::strerror(error));
        return false;
    }
    return true;
}

bool COOSFileInputImp::close()
{
    return reader_.close();
}

COOSInputFileHeader COOSFileInputImp::readHeader()
{
    COOSInputFileHeader header;
    // The header starts out marked as an error, so every early return reports failure.
    header.setError(true);
    if (!reader_.atHeader())
        return header;
    std::string texts[3];
    for (std::string& text : texts) {
        if (!reader_.readText(text)) {
            takeError();
            return header;
        }
    }
    header.getSourceMetadata() = texts[0];
    header.getTargetMetadata() = texts[1];
    header.getComparePairInfo() = texts[2];
    header.setError(false);
    return header;
}

OOSRec COOSFileInputImp::read()
{
    OOSRec record = reader_.read();
    // A reader error is copied only when the record carries a nonzero flag and the reader has
    // error text.
    if (record.getFlag() != 0 && !reader_.getErrorText().empty())
        takeError();
    return record;
}

void COOSFileInputImp::takeError()
{
    setError(reader_.getErrorCode(), reader_.getErrorText());
}

COOSFileInput::COOSFileInput(const std::string& path) : COOSInput(new COOSFileInputImp(path))
{ }
