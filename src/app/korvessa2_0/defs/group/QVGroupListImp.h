#pragma once
// Body of a QVGroupList: the row buffers of the open cursor, the group's
// columns and then the seven columns of each side's connection.
#include <cstdint>
#include <list>
#include <string>

#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/repository/DefinitionListImp.h"
#include "platform/kit/RWDateTime.h"

class QVGroupListImp : public DefinitionListImp {
public:
    explicit QVGroupListImp(const DBConnection& connection);
    ~QVGroupListImp() override;

    std::list<QVGroup> fetch(int n);

protected:
    RWDBSelector query(const std::string* after) override;
    const std::string& rowName() const override { return groupName_; }
    void bindBuffers(DBSelectorCursor& cursor) override;

private:
    // One side's connection columns.
    struct ConnectionBuffers {
        std::string name;
        std::string type;
        std::string mgrName;
        int port = 0;
        std::string description;
        RWDateTime createDate;
        RWDateTime modifyDate;
    };
    void bindConnection(DBSelectorCursor& cursor, size_t first, ConnectionBuffers& buffers);
    // Fills the connection from its buffers when the row has it (the outer
    // join gives NULL columns for a connection that is not stored).
    void takeConnection(size_t first, unsigned long id, const ConnectionBuffers& buffers,
                        QVConnection& connection) const;

    std::string groupName_;
    unsigned long groupId_ = 0;
    unsigned long srcConnId_ = 0;
    unsigned long targConnId_ = 0;
    unsigned long groupStatus_ = 0;
    std::string groupDescription_;
    int groupNumComparePairs_ = 0;
    ConnectionBuffers src_;
    ConnectionBuffers targ_;
};
