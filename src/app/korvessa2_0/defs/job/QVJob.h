#pragma once
// A job: what a user runs. A named, ordered list of groups compared together
// (a group may stand more than once), one source and one target connection
// whose database types every group's connections must have, and one profile.
// Copies share one body; the groups, connections and profile inside it are
// handles too, so the accessors reach the very objects the job holds.
// No locks: a job is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <list>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVJobImp;

class QVJob : public RWHandleBase {
public:
    using Groups = std::list<QVGroup>;

    // A new job whose repository operations, and those of its new connections
    // and profile, use the given connection.
    explicit QVJob(const DBConnection& connection);
    // A new job on a repository connection that is not valid.
    QVJob();
    QVJob(const QVJob& other);
    QVJob& operator=(const QVJob& other);
    ~QVJob() override;

    std::string getName() const;
    void setName(std::string name);
    std::string getDescription() const;
    void setDescription(std::string description);
    int32_t getId() const;
    void setId(int32_t id);
    // Change token: the hash of MODIFY_DATE as the last load read it.
    uint32_t getModifyDateHash() const;
    void setModifyDateHash(uint32_t hash);
    // NUM_GROUPS as the last load (or the job list) read it.
    int32_t getNumGroups() const;
    RWDateTime getCreateDate() const;
    RWDateTime getModifyDate() const;

    // The job's own connections and profile: callers set their names in place
    // before create or update.
    QVConnection& getSrcConnection();
    const QVConnection& getSrcConnection() const;
    QVConnection& getTargConnection();
    const QVConnection& getTargConnection() const;
    QVProfile& getProfile();
    const QVProfile& getProfile() const;

    // Appends a handle on the group's body; its place is its GROUP_IDX.
    void addGroup(const QVGroup& group);
    size_t groupsSize() const;
    Groups::const_iterator groupsBegin() const;
    Groups::const_iterator groupsEnd() const;
    // The group name the last create or update did not find (status 7).
    std::string getMissingGroupName() const;

    // Moves the job, its connections and its profile to another repository
    // connection; the groups keep theirs.
    void setDBConnection(const DBConnection& connection);

    // Repository operations, each one transaction on the job's repository
    // connection (joining one already open on it); they answer QVJobImp::Status
    // codes. Create stores the job with its groups in order, looking up the
    // named connections, profile and groups; every group's connections must be
    // stored and of the job's connection types. Load reads by name or id, with
    // details also the groups (without compare pairs; groups on one connection
    // share one connection object), the connections and the profile. Update
    // finds the job by name, needs the change token of a load and rewrites the
    // group list; a connection or profile without a name keeps the stored one.
    // Remove refuses a job that is running.
    int create();
    int load(bool byName, bool withDetails);
    int update();
    int remove();

private:
    friend class QVJobListImp;
    QVJobImp& imp() const;
};
