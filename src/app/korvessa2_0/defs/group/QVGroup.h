#pragma once
// A group: a named set of compare pairs that share one source connection and
// one target connection. Copies share one body. No locks: a group is used by
// one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVGroupImp;

class QVGroup : public RWHandleBase {
public:
    using ComparePairs = std::vector<QVComparePair>;

    // A new group whose repository operations, and those of its two new
    // connections, use the given connection.
    explicit QVGroup(const DBConnection& connection);
    // A new group on a repository connection that is not valid.
    QVGroup();
    // A second handle on an existing body.
    explicit QVGroup(QVGroupImp* body);
    QVGroup(const QVGroup& other);
    QVGroup& operator=(const QVGroup& other);
    ~QVGroup() override;

    std::string getName() const;
    void setName(std::string name);
    std::string getDescription() const;
    void setDescription(std::string description);
    int32_t getId() const;
    void setId(int32_t id);
    void setStatus(int32_t status);
    int32_t getNumComparePairs() const;
    void setNumComparePairs(int32_t count);
    // Change token: the hash of MODIFY_DATE as the last load read it.
    uint32_t getModifyDateHash() const;
    void setModifyDateHash(uint32_t hash);
    RWDateTime getCreateDate() const;
    RWDateTime getModifyDate() const;

    // The connections, changed in place (callers set their names).
    QVConnection& getSrcConnection();
    const QVConnection& getSrcConnection() const;
    QVConnection& getTargConnection();
    const QVConnection& getTargConnection() const;
    // The member becomes another handle on the given connection's body.
    void setSrcConnection(QVConnection connection);
    void setTargConnection(QVConnection connection);

    DBConnection getDBConnection() const;
    // Moves the group and both its connections to another repository connection.
    void setDBConnection(const DBConnection& connection);

    size_t comparePairsSize() const;
    ComparePairs::const_iterator comparePairsBegin() const;
    ComparePairs::const_iterator comparePairsEnd() const;

    // Repository operations, each one transaction on the group's repository
    // connection (joining one already open on it); they answer
    // QVGroupImp::Status codes. Create needs a name and an object never stored;
    // it looks up the connections named on each side. Load reads by name or by
    // id, then the two connections (without details) and, with details, the
    // compare pairs in their light form. Update finds the group by name and
    // needs the change token of a load; a side without a connection name keeps
    // its stored connection. Remove refuses a group that a job names.
    int create();
    int load(bool byName, bool withDetails);
    int update();
    int remove();

private:
    QVGroupImp& imp() const;
};
