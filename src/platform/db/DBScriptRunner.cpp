/*
 * Splits a schema script into statements and runs them in order on one connection, stopping at the
 * first failure.
 */
#include "platform/db/DBScriptRunner.h"

#include <sstream>

std::vector<std::string> DBScriptRunner::split(const std::string& script)
{
    std::vector<std::string> out;
    std::istringstream in(script);
    std::string line, current;
    while (std::getline(in, line)) {
        // The carriage return is stripped so that scripts with CRLF line ends split the same way.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        // Only whole comment lines are skipped; a "--" that follows code on the same line stays in
        // the statement.
        if (first == std::string::npos || line.compare(first, 2, "--") == 0)
            continue;
        size_t last = line.find_last_not_of(" \t");
        bool ends = line[last] == ';';
        // Erasing from the semicolon also drops any blanks after it, e.g. "  a INT);  " becomes "
        // a INT)"; leading blanks are kept.
        if (ends)
            line.erase(last);
        if (!current.empty())
            current += '\n';
        current += line;
        if (ends) {
            out.push_back(current);
            current.clear();
        }
    }
    // A last statement without a semicolon still runs, unless it holds only blanks.
    if (current.find_first_not_of(" \t\n") != std::string::npos)
        out.push_back(current);
    return out;
}

RWDBStatus DBScriptRunner::run(RWDBConnection& connection, const std::string& script, std::string* failedStatement)
{
    for (const std::string& statement : split(script)) {
        RWDBResult r = connection.executeSql(statement);
        if (!r.status.isSuccess()) {
            if (failedStatement)
                *failedStatement = statement;
            return r.status;
        }
    }
    return RWDBStatus();
}
