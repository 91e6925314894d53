#pragma once
// The shape every definition list shares (connections, profiles, groups,
// jobs, favourites): the main table in NAME order, read onward in batches by
// fetch. A list holds a pooled repository connection only while it opens or
// reads a batch: each batch takes one from the pool, selects the rows whose
// NAME follows the last one read (names are unique), and gives it back. So
// lists a client leaves open cost no connection, and no client can drain the
// pool by opening lists.
//
// Status of open and close: 0 done, 2 no repository connection or the list
// is not in the right open state, 3 the repository connection is not valid.
// A fetch reports nothing itself: it returns what it gathered and leaves the
// reason for an early end in lastStatus (1 a required column was NULL, 2 the
// list was not open, 3 repository failure; nothing resets it). Rows a list
// skips do not count toward a batch, so a client that stops at the first
// short batch has seen every row.
// No locks: a list is used by one request at a time.
#include <cstdint>
#include <functional>
#include <string>

#include "app/korvessa2_0/core/handles/HandleObjImp.h"
#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "platform/db/RWDBSchema.h"

class DefinitionListImp : public HandleObjImp {
public:
    // The numbers a list gives "not in the right open state" and "repository
    // connection not valid" (2 and 3 unless told otherwise); open and close
    // answer them, and a fetch leaves them in lastStatus.
    struct StateCodes {
        int notOpen = 2;
        int noRepository = 3;
    };

    DefinitionListImp(const DBConnection& connection, std::string className);
    DefinitionListImp(const DBConnection& connection, std::string className, StateCodes codes);
    ~DefinitionListImp() override;

    int open();
    int close();
    int32_t getLastStatus() const { return lastStatus_; }
    bool isOpen() const { return open_; }
    bool isDone() const { return done_; }
    // Logs a line of 38 "=" and the list's class name.
    void dump() override;

protected:
    // What a fetched row gives: an object, nothing (the row is passed over and
    // does not count), or the end of the batch (a required column is NULL).
    enum RowResult { Take, Skip, Stop };

    // The select of the list's columns on its main table, NAME first and
    // ordered by it;
    // with `after`, only the rows whose NAME is greater.
    virtual RWDBSelector query(const std::string* after) = 0;
    // The NAME of the row last fetched into the buffers.
    virtual const std::string& rowName() const = 0;
    // Binds the list's row buffers to the open cursor.
    virtual void bindBuffers(DBSelectorCursor& cursor) = 0;

    // Reads rows until n were taken, the rows end (done) or onRow stops. With
    // n of 0 or less nothing is read.
    void fetchRows(int n, const std::function<RowResult()>& onRow);
    bool isNull(const std::string& column) const { return cursor_.isNull(column); }
    bool isNull(size_t position) const { return cursor_.isNull(position); }

    // The connection of the open or the batch being read; empty otherwise.
    // Objects made from a batch keep it until they go.
    DBConnection connection_;

private:
    // Ends a batch: the cursor closes and the connection goes back to the pool.
    void endBatch();

    Persistence persistence_;
    std::string lastName_;
    bool positioned_ = false; // lastName_ holds the NAME of a row already read
    std::string className_;
    StateCodes codes_;
    DBSelectorCursor cursor_;
    RWDBSchema schema_;
    int32_t lastStatus_ = 0;
    bool open_ = false;
    bool done_ = false;
};
