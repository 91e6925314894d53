#pragma once
// MariaDB back end over the client library: prepared statements with bound
// parameters, every result read completely before the statement is closed.
#include <string>

#include "platform/db/DBBackend.h"

class MariaDbBackend : public DBBackend {
public:
    MariaDbBackend(std::string host, std::string user, std::string password, std::string database, unsigned port)
        : host_(std::move(host)), user_(std::move(user)), password_(std::move(password)),
          database_(std::move(database)), port_(port)
    { }
    std::unique_ptr<DBBackendConnection> connect(RWDBStatus& status) override;

private:
    std::string host_, user_, password_, database_;
    unsigned port_;
};
