#pragma once
// A connection: how the server reaches one database through the agent
// manager on its host (manager host name and port), the kind of database,
// the logon and tuning attributes handed to the agents, and per datatype name
// the comparison format that overrides the datatype's default.
// Copies share one body, so a change through one copy is seen through all.
// No locks are taken: one thread at a time fills and uses a connection.
// Attribute 2 (the logon password) is held as clear text for the agent
// logons; nothing here logs or dumps it.
#include <cstdint>
#include <map>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/format/QVFormat.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVConnectionImp;

class QVConnection : public RWHandleBase {
public:
    // The attributes; the same numbers are the service's name-type ids of
    // connection options and the repository's PARAM_ID.
    enum QVConnectionAttribute {
        NoAttribute = 0,
        Username = 1,
        Password = 2,
        RHSFetchBatchSize = 3,
        COOSFetchBatchSize = 4,
        TruncateSpaces = 5,
        AgentTimeout = 6,
        InstanceName = 7,
        LastAttribute = InstanceName
    };

    using Attributes = std::map<QVConnectionAttribute, std::string>;

    // A new connection whose repository operations use the given connection.
    explicit QVConnection(const DBConnection& connection);
    // A new connection on a repository connection that is not valid.
    QVConnection();
    QVConnection(const QVConnection& other);
    QVConnection& operator=(const QVConnection& other);
    ~QVConnection() override;

    // Wire id to attribute and back: 1..7 unchanged, anything else 0.
    static QVConnectionAttribute toAttribute(int32_t wireId);
    static int32_t fromAttribute(int attribute);
    // True for the text attributes 1, 2, 5 and 7; false for the integer ones
    // (3, 4, 6) and anything outside 1..7.
    static bool isStringAttribute(int attribute);

    std::string getName() const;
    void setName(std::string name);
    std::string getMgrName() const;
    void setMgrName(std::string mgrName);
    int32_t getPort() const;
    void setPort(int32_t port);
    std::string getType() const;
    void setType(std::string type);
    std::string getDescription() const;
    void setDescription(std::string description);
    int32_t getId() const;
    void setId(int32_t id);
    uint32_t getModifyDateHash() const;
    void setModifyDateHash(uint32_t hash);
    RWDateTime getCreateDate() const;
    void setCreateDate(const RWDateTime& date);
    RWDateTime getModifyDate() const;
    void setModifyDate(const RWDateTime& date);

    // The stored text, or the attribute's value when absent: "0" for 3, "1"
    // for 4, "true" for 5, "3600" for 6, empty for the others.
    std::string getAttribute(QVConnectionAttribute attribute) const;
    // Adds the attribute or replaces its text.
    void setAttribute(QVConnectionAttribute attribute, std::string value);
    size_t attributesSize() const;
    // The stored attributes in ascending order.
    Attributes::const_iterator attributesBegin() const;
    Attributes::const_iterator attributesEnd() const;

    // The format mapped to the datatype name (sharing its body), or a new
    // QVFormat(0, false, false, false) without adding a mapping.
    QVFormat getDatatypeFormat(const std::string& datatypeName) const;
    // Adds the mapping or replaces its format; the map shares the given body.
    void setDatatypeFormat(const std::string& datatypeName, const QVFormat& format);

    // Moves the connection to another repository connection.
    void setDBConnection(const DBConnection& connection);

    // Repository operations, each in one transaction on the connection's
    // repository connection. Status: 0 success, 1 name already exists,
    // 2 changed since it was read, 3 still referenced by a group or job,
    // 4 not found, 5 bad argument (also a text longer than its column),
    // 6 repository failure, 7 the database type may not change,
    // 8 more than one row, or the key table has no row.
    // The logon password is stored encrypted; an update without a password (or
    // with an empty one) keeps the stored one.
    int create();
    int load(bool byName, bool withDetails);
    int update();
    int remove();

private:
    QVConnectionImp& imp() const;
};
