#pragma once
// A user preference: a named set of display settings of a client, kept in the
// repository (USER_PREFERENCES, USER_PREFERENCE_DETAILS, USER_PREFERENCE_KEY)
// so that the client finds them again. The server only stores them. Copies
// share one body. Each repository operation runs in one transaction on the
// object's connection and answers a status:
//   0 success, 1 a set of that name exists (create), 2 the stored set changed
//   since this object's version was read (update), 3 no set of that name or
//   id, 4 bad argument (no connection, empty name, a text too long for its
//   column; create: an id or version that is not 0; load by id: id 0),
//   5 repository failure, 6 more than one row, or the key table has no row.
#include <cstdint>
#include <map>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/userprefs/QVUserPreferenceValue.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVUserPreferenceImp;

class QVUserPreference : public RWHandleBase {
public:
    // The settings, in the order of their service ids (NameTypes 1701-1710;
    // there is no 1707).
    enum QVUserPreferenceAttribute {
        NoAttribute = 0,
        GeneralPollInterval = 1, // 1701, integer
        GeneralDisplayNumItems = 2, // 1702, integer
        GeneralDefaultView = 3, // 1703
        GeneralDisplayFavoritesOnly = 4, // 1704
        GeneralDisplayFinishedJobsUnits = 5, // 1705
        GeneralDisplayFinishedJobsRange = 6, // 1706, integer
        GeneralFinishedJobsView = 7, // 1708
        GeneralRunningJobsView = 8, // 1709
        GeneralShowCharts = 9, // 1710
        LastAttribute = GeneralShowCharts
    };
    using ValueMap = std::map<QVUserPreferenceAttribute, QVUserPreferenceValue>;

    // A new, empty set (id 0, version 0) on the connection.
    explicit QVUserPreference(const DBConnection& connection);
    QVUserPreference(const QVUserPreference& other);
    QVUserPreference& operator=(const QVUserPreference& other);
    ~QVUserPreference() override;

    std::string getName() const;
    void setName(std::string name);
    uint32_t getId() const;
    void setId(uint32_t id);
    // The change token: a hash of MODIFY_DATE as the last load read it.
    uint32_t getVersion() const;
    void setVersion(uint32_t version);
    RWDateTime getCreateDate() const;
    RWDateTime getModifyDate() const;

    // Adds or replaces the setting's value.
    void setValue(QVUserPreferenceAttribute attribute, const QVUserPreferenceValue& value);
    size_t size() const;
    ValueMap::const_iterator begin() const;
    ValueMap::const_iterator end() const;

    // The setting of a service id (NoAttribute for any other number), and back
    // (0 for a number outside 1..9).
    static QVUserPreferenceAttribute toAttribute(int32_t wireId);
    static int32_t fromAttribute(int attribute);
    // False for the integer settings 1, 2 and 6; true for every other number.
    static bool isStringAttribute(int attribute);

    int create();
    int load(bool byName, bool withDetails);
    int update();
    int remove();

private:
    QVUserPreferenceImp& imp() const;
};
