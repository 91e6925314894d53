#pragma once
// A profile: a named set of run settings kept in the repository (PROFILES and
// PROFILE_DETAILS). Copies share one body, so a change made through one copy
// is seen through all of them. The repository operations answer a status:
//   0 success, 1 name already exists, 2 changed since it was read,
//   3 still referenced (or a reserved name), 4 not found, 5 bad argument,
//   6 repository failure, 7 more than one row / key table has no row.
#include <cstdint>
#include <map>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/profile/QVProfileValue.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVProfileImp;

class QVProfile : public RWHandleBase {
public:
    // The 59 settings, in ascending order of their service ids (NameTypes).
    enum QVProfileAttribute {
        NoAttribute = 0,
        InitCompRptDtls = 1, // 201
        InitCompRptDtlsErrAlarmThreshold, // 202
        InitCompRptDtlsOutRecordDtls, // 203
        InitCompRptMaxRecsOOS, // 204
        InitCompRptRptIntervalRecs, // 205
        InitCompRptRptIntervalSecs, // 206
        InitCompRptLimitInputRows, // 207
        COOSRptDtls, // 301
        COOSRptDtlsErrAlarmThreshold, // 302
        COOSRptDtlsOutRecordDtls, // 303
        COOSRptMaxRecsOOS, // 304
        COOSRptRptIntervalRecs, // 305
        COOSRptRptIntervalSecs, // 306
        COOSRptLimitInputRows, // 307
        COOSConcurrent, // 401
        COOSConfirmDelaySecs, // 402
        COOSAgeOOSFiles, // 403
        MOOSQueueBufSize, // 501
        MOOSQueueNumBufs, // 502
        KorvAgtRHSBufSize, // 601
        KorvAgtRHSNumBufs, // 602
        KorvAgtInitialCompareSrcAgentPort, // 603
        KorvAgtInitialCompareTargAgentPort, // 604
        KorvAgtCOOSSrcAgentPort, // 605
        KorvAgtCOOSTargAgentPort, // 606
        NSKInitialCompareSrcCPU, // 701
        NSKInitialCompareSrcPriority, // 702
        NSKInitialCompareSrcProcessName, // 703
        NSKInitialCompareTargCPU, // 704
        NSKInitialCompareTargPriority, // 705
        NSKInitialCompareTargProcessName, // 706
        NSKCOOSSrcCPU, // 707
        NSKCOOSSrcPriority, // 708
        NSKCOOSSrcProcessName, // 709
        NSKCOOSTargCPU, // 710
        NSKCOOSTargPriority, // 711
        NSKCOOSTargProcessName, // 712
        XmlAutoOutput, // 801
        XmlStyleSheetHref, // 802
        SortUsing, // 901
        SortMem, // 902
        SortNumThreads, // 903
        SourceTempDirectory, // 904
        TargetTempDirectory, // 905
        MemoryRetryLimit, // 906
        MemoryRetryInterval, // 907
        DoCOOSStep, // 1001
        TimerStats, // 1002
        MaxColCompareBytes, // 1003
        CheckInSyncRows, // 1004
        ReportInSyncRows, // 1005
        OutputInSyncRows, // 1006
        CheckInFlightRows, // 1007
        ReportInFlightRows, // 1008
        OutputInFlightRows, // 1009
        PersistMOOSQueue, // 1010
        ProfileGeneralOOSFormat, // 1301
        ProfileGeneralOOSXMLChunkSize, // 1302
        ProfileGeneralMaxParallelCompares, // 1303
        LastAttribute = ProfileGeneralMaxParallelCompares
    };

    using ValueMap = std::map<QVProfileAttribute, QVProfileValue>;

    // A new profile whose repository operations use the connection.
    explicit QVProfile(const DBConnection& connection);
    // A new profile on a connection that is not valid.
    QVProfile();
    QVProfile(const QVProfile& other);
    QVProfile& operator=(const QVProfile& other);
    ~QVProfile() override;

    std::string getName() const;
    void setName(std::string name);
    std::string getDescription() const;
    void setDescription(std::string description);
    int32_t getId() const;
    void setId(int32_t id);
    uint32_t getModifyDateHash() const;
    void setModifyDateHash(uint32_t hash);
    RWDateTime getCreateDate() const;
    RWDateTime getModifyDate() const;
    // True after a load with details succeeded.
    bool isDetailsLoaded() const;
    // Moves the profile to another repository connection.
    void setDBConnection(const DBConnection& connection);

    // Adds or replaces the setting's value.
    void setValue(QVProfileAttribute attribute, const QVProfileValue& value);
    // The stored value, or an empty one (flag false) without adding an entry.
    QVProfileValue getValue(QVProfileAttribute attribute) const;
    size_t size() const;
    ValueMap::iterator begin();
    ValueMap::iterator end();
    ValueMap::const_iterator begin() const;
    ValueMap::const_iterator end() const;

    // The setting of a service id (0 for any other number), and back (0 for a
    // number outside 1..59).
    static QVProfileAttribute toAttribute(int32_t serviceId);
    static int32_t fromAttribute(int attribute);
    // Text settings, and anything outside 2..59; false for integer settings.
    static bool isStringAttribute(int attribute);

    // Repository operations, each in one transaction on the profile's connection.
    int create();
    int load(bool byName, bool withDetails);
    int update();
    int remove();

private:
    QVProfileImp& imp() const;
};
