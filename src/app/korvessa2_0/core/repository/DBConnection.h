#pragma once
// The one way the server talks to its repository: a pooled connection, shared
// by its copies and given back to the pool (with an open transaction rolled
// back) when the last copy goes. Statements never throw: a failure is logged
// with its text and the database's codes, kept as the connection's status
// (the first failure stays), and read through hasError() or the fetch result.
// With bit 0x10 of server.trace_flags every statement is logged with its
// placeholders and bound values (secrets masked).
#include <string>

#include "app/korvessa2_0/core/repository/DBSelectorCursor.h"
#include "app/korvessa2_0/core/repository/DBSelectorReader.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "platform/db/RWDBDeleter.h"
#include "platform/db/RWDBInserter.h"
#include "platform/db/RWDBUpdater.h"
#include "platform/kit/RWHandleBase.h"

class DBConnectionImp;

class DBConnection : public RWHandleBase {
public:
    // Not connected: isValid() is false and every statement fails.
    DBConnection();
    // A connection from the pool; waits while all are out.
    explicit DBConnection(const Persistence& persistence);
    DBConnection(const DBConnection& other);
    DBConnection& operator=(const DBConnection& other);
    ~DBConnection() override;

    bool isValid() const;
    bool hasError() const;

    RWDBSelector selector() const;
    RWDBTable table(const std::string& name) const;

    DBSelectorReader reader(const RWDBSelector& selector);
    DBSelectorCursor cursor(const RWDBSelector& selector);
    // Reader: 1 a row was read, 0 no more rows, -1 failure.
    int fetch(DBSelectorReader& reader);
    // Cursor: 0 a row was fetched, 1 no more rows, -1 failure.
    int fetch(DBSelectorCursor& cursor);

    void execute(const RWDBUpdater& updater);
    void execute(const RWDBInserter& inserter);
    void execute(const RWDBDeleter& deleter);

    RWDBStatus beginTransaction();
    RWDBStatus commitTransaction();
    RWDBStatus rollbackTransaction(bool endTransaction);
    bool inTransaction() const;

    // The pool this connection came from (an empty pool for a default one);
    // definitions read its repository flags, such as hasDateDefaults().
    Persistence getPersistence() const;

    int getErrorCode() const;
    std::string getErrorMessage() const;
    long getVendorError1() const;
    long getVendorError2() const;
    std::string getVendorMessage1() const;
    std::string getVendorMessage2() const;
    // The last failure was the repository held by another user past the wait
    // for it: the same work may succeed when tried again.
    bool isBusy() const;
    // The last failure in one line for a message: the layer's text and the
    // database's own (which names the file or device where the back end
    // knows it); empty without a failure.
    std::string describeFailure() const;

private:
    DBConnectionImp& imp() const;
    bool refused(RWDBStatus& status) const;
    void afterExecute(const RWDBResult& result, const std::string& text);
    void failureReport(const RWDBStatus& status, const std::string& text);
};
