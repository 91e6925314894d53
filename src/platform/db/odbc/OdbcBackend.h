#pragma once
// ODBC back end over the driver manager: prepared statements with bound
// parameters, every result read completely; transactions switch autocommit
// off until the commit or rollback.
#include <string>

#include "platform/db/DBBackend.h"

class OdbcBackend : public DBBackend {
public:
    explicit OdbcBackend(std::string connectionString) : connectionString_(std::move(connectionString)) { }
    std::unique_ptr<DBBackendConnection> connect(RWDBStatus& status) override;

    // "DSN=server" (or server itself when it holds "="), then UID, PWD, DATABASE
    // and PORT (a number) when given; values are braced so that ";" in them
    // stays a value.
    static std::string connectionString(const std::string& server, const std::string& user, const std::string& password,
                                        const std::string& database, const std::string& port);

private:
    std::string connectionString_;
};
