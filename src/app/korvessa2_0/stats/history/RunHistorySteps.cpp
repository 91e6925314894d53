/*
 * Implements the steps every run-history record shares. An entry point wraps its statements in
 * inTransaction, a load passes its select to readRows, and the name and STATUS helpers decide what
 * a row's columns hold.
 */
#include "app/korvessa2_0/stats/history/RunHistorySteps.h"

namespace RunHistorySteps {

// RecordSteps outcomes become this namespace's Status: notFound becomes NotFound, badArgument
// becomes MissingKey, and every other outcome becomes Failure.
const RecordCodes codes = {
    /*referenced*/ Failure, /*notFound*/ NotFound,   /*badArgument*/ MissingKey,
    /*failure*/ Failure,    /*moreThanOne*/ Failure, /*noKeyRow*/ Failure};

int inTransaction(DBConnection& connection, const std::function<int()>& steps)
{
    if (!connection.isValid())
        return Failure;
    return RecordSteps::inTransaction(connection, codes, steps, true);
}

int readRows(DBConnection& connection, const RWDBSelector& select,
             const std::function<void(const DBSelectorReader&)>& onRow)
{
    DBSelectorReader reader = connection.reader(select);
    int rows = 0;
    for (;;) {
        const int r = connection.fetch(reader);
        if (r < 0)
            return Failure;
        if (r == 0)
            break;
        onRow(reader);
        ++rows;
    }
    return rows == 0 ? NotFound : Success;
}

bool isLongName(const std::string& name)
{
    return name.size() > kNameBytes;
}

RWDBExpr shortNameOrNull(const std::string& name)
{
    // An empty name gives NULL too. For example, a 300-byte name gives NULL and isLongName true,
    // while an empty name gives NULL and isLongName false.
    return name.empty() || isLongName(name) ? RWDBExpr() : RWDBExpr(name);
}

const char* statusText(bool cancelled)
{
    return cancelled ? "C " : "F ";
}

bool isCancelledStatus(const RWDBValue& trimmed)
{
    std::string text = trimmed.asString();
    // STATUS may come back padded with trailing blanks, so they are stripped before the compare.
    // Both "C " and "C" then count as cancelled.
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text == "C";
}

} // namespace RunHistorySteps
