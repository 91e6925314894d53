#pragma once
// The job run-id generator: RUN_KEY holds the last job run id handed out, and
// next() raises it by one and reads it back. It opens no transaction: the
// caller's transaction on the same connection holds the row lock from the
// update to its commit, so two runs never receive the same id.
#include <cstdint>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "platform/kit/RWHandleBase.h"

class QVRunKeyImp;

class QVRunKey : public RWHandleBase {
public:
    enum Status { Success = 0, Failure = 1, NoKeyRow = 2 };

    // A generator on an unconnected connection; give it one with setConnection.
    QVRunKey();
    explicit QVRunKey(const DBConnection& connection);
    ~QVRunKey() override;

    // Raises every row of RUN_KEY by one and reads the new value into the run
    // id (the last row read wins). 0 success, 1 failure, 2 the table has no row.
    int next();

    int32_t getRunId() const;
    void setRunId(int32_t runId);
    DBConnection getConnection() const;
    void setConnection(const DBConnection& connection);

private:
    QVRunKeyImp& imp() const;
};
