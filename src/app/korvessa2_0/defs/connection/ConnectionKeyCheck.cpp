/*
 * Checks every stored logon password once against this server's connection key and gathers the
 * connections whose encrypted password fails to decrypt. run reads all password rows in one pass,
 * counting encrypted values and collecting failing ids. It then looks up a display name for each
 * failing id and records the id in the process-wide set that firstReportFor keeps, so that
 * firstReportFor returns false for those ids from then on. message turns the result into one
 * start-up line.
 */
#include "app/korvessa2_0/defs/connection/ConnectionKeyCheck.h"

#include <set>
#include <utility>

#include "app/korvessa2_0/defs/connection/ConnectionPasswordCipher.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "platform/kit/RWMutexLock.h"

namespace {

const char* const kConnections = "CONNECTIONS";
const char* const kParams = "CONNECTION_PARAMS";
const char* const kId = "CONNECTION_ID";

// Gives the quoted name of the connection, or "id 7" for id 7 when no row or a null name comes
// back.
std::string nameOf(DBConnection& connection, int32_t id)
{
    RWDBTable t = connection.table(kConnections);
    RWDBSelector select = connection.selector();
    select << t["NAME"];
    select.where(t[kId] == id);
    DBSelectorReader reader = connection.reader(select);
    if (connection.fetch(reader) == 1 && !reader["NAME"].isNull())
        return "'" + reader["NAME"].asString() + "'";
    return "id " + std::to_string(id);
}

} // namespace

ConnectionKeyCheck ConnectionKeyCheck::run(DBConnection& connection)
{
    ConnectionKeyCheck check;
    std::vector<int32_t> failed;
    {
        RWDBTable t = connection.table(kParams);
        RWDBSelector select = connection.selector();
        select << t[kId] << t["STR_VAL"];
        select.where(t["PARAM_ID"] == static_cast<int32_t>(QVConnection::Password));
        select.orderBy(t[kId]);
        DBSelectorReader reader = connection.reader(select);
        for (;;) {
            const int r = connection.fetch(reader);
            // A fetch failure abandons the whole check, with read left false and nothing counted;
            // 0 ends the rows.
            if (r < 0)
                return ConnectionKeyCheck();
            if (r == 0)
                break;
            const RWDBValue& value = reader["STR_VAL"];
            // Null values and clear-text values are skipped and not counted in stored.
            if (value.isNull() || !ConnectionPasswordCipher::isEncrypted(value.asString()))
                continue;
            ++check.stored;
            const int32_t id = reader[kId].asInt();
            std::string password, error;
            if (!ConnectionPasswordCipher::decrypt(value.asString(), id, password, error))
                failed.push_back(id);
        }
    }
    for (int32_t id : failed) {
        check.unreadable.push_back(nameOf(connection, id));
        // The result is ignored; the call only records the id so that later firstReportFor calls
        // for it return false.
        firstReportFor(id);
    }
    check.read = true;
    return check;
}

std::string ConnectionKeyCheck::message() const
{
    std::string names;
    for (const std::string& name : unreadable)
        names += (names.empty() ? "" : ", ") + name;
    return "The connection key '" + ConnectionPasswordCipher::keyPath() + "' does not decrypt the stored logon " +
           "passwords of " + std::to_string(unreadable.size()) + " of " + std::to_string(stored) + " connections (" +
           names +
           "): they were stored with another key, as when another server with its own connection.key uses this "
           "repository. One repository serves one server. These connections log on without a password until "
           "their passwords are set again (or the key they were stored with is put back).";
}

bool ConnectionKeyCheck::firstReportFor(int32_t connectionId)
{
    static RWMutexLock lock;
    static std::set<int32_t> reported;
    RWMutexLock::LockGuard guard(lock);
    // insert reports true only when the id was not yet in the set, so each id gets true once per
    // process; the mutex covers callers on several threads.
    return reported.insert(connectionId).second;
}
