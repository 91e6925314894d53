#pragma once
// The connection key against the logon passwords stored in the repository.
//
// Every stored password was encrypted with the key of the server that stored
// it. A server whose key file differs (a second server with its own key on a
// shared repository, a key file replaced by hand) cannot read them: start-up
// reads them all once and reports that in one clear line, and each
// connection's own "could not be read" line is then written once per process
// rather than at every load.
//
//   ConnectionKeyCheck check = ConnectionKeyCheck::run(connection);
//   if (!check.unreadable.empty()) Logger::log(..., "%s", check.message().c_str());
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"

struct ConnectionKeyCheck {
    // False when the repository could not be read; nothing else is then set.
    bool read = false;
    // Encrypted passwords found.
    int stored = 0;
    // Names (or ids, when the name cannot be read) of the connections whose
    // password does not decrypt with this server's key.
    std::vector<std::string> unreadable;

    static ConnectionKeyCheck run(DBConnection& connection);
    // The start-up line for a check with unreadable passwords.
    std::string message() const;

    // True the first time it is asked for a connection id in this process.
    static bool firstReportFor(int32_t connectionId);
};
