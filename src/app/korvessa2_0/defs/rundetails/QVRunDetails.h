/*
 * Callers build a job, group or compare-pair object from a connection and its keys. They queue
 * text per item with setValue or setUpdateValue, write the queue with insert or update, and read
 * an item back with getValue. Each object is a handle whose work lies in a QVRunDetailsImp body of
 * its kind, chosen by the derived class's constructor. The static members translate between the
 * dense item numbers and the wire ids, and sort items by kind and by string or integer type.
 */
#pragma once
// Run details: numbered values of one finished run item (a job run, a group
// run or a compare-pair run) kept in JOB_RUN_DETAILS, GROUP_RUN_DETAILS and
// COMPARE_PAIR_RUN_DETAILS, one row per value and one row per 256-character
// piece of a longer text. The operations run on the caller's connection,
// inside the caller's transaction; they open none of their own.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "platform/kit/RWHandleBase.h"

class QVRunDetailsImp;

class QVRunDetails : public RWHandleBase {
public:
    // Dense item numbers, after the run-detail wire ids of the service's name
    // types: jobs 2-57 (1401-1456), groups 60-74 (1501-1515), compare pairs
    // 77-170 (1601-1694). 1, 58, 59, 75, 76 and 171 bound the kinds.
    enum QVRunDetailsItem {
        // The value toItem and fromItem give where there is no mapping; it lies below every kind's
        // range.
        NoItem = 0,
        // Each kind's items are the values strictly between its First and Last markers: 2 to 57
        // for jobs, 60 to 74 for groups and 77 to 170 for compare pairs. The markers are not items
        // themselves. Because every value is written out, adding an item means renumbering every
        // later entry and marker by hand.
        JobDetailsFirst = 1,
        // Job item n carries wire id 1399 + n, as the ids noted beside the entries show: 2 gives
        // 1401 and 57 gives 1456.
        JobDetailsCOOSConcurrent = 2, // 1401
        JobDetailsCOOSConfirmDelaySecs = 3, // 1402
        JobDetailsMOOSQueueBufSize = 4, // 1403
        JobDetailsMOOSQueueNumBufs = 5, // 1404
        JobDetailsKorvAgtRHSBufSize = 6, // 1405
        JobDetailsKorvAgtRHSNumBufs = 7, // 1406
        JobDetailsKorvAgtInitialCompareSrcAgentPort = 8, // 1407
        JobDetailsKorvAgtInitialCompareTargAgentPort = 9, // 1408
        JobDetailsKorvAgtCOOSSrcAgentPort = 10, // 1409
        JobDetailsKorvAgtCOOSTargAgentPort = 11, // 1410
        JobDetailsNSKInitialCompareSrcCPU = 12, // 1411
        JobDetailsNSKInitialCompareSrcPriority = 13, // 1412
        JobDetailsNSKInitialCompareSrcProcessName = 14, // 1413
        JobDetailsNSKInitialCompareTargCPU = 15, // 1414
        JobDetailsNSKInitialCompareTargPriority = 16, // 1415
        JobDetailsNSKInitialCompareTargProcessName = 17, // 1416
        JobDetailsNSKCOOSSrcCPU = 18, // 1417
        JobDetailsNSKCOOSSrcPriority = 19, // 1418
        JobDetailsNSKCOOSSrcProcessName = 20, // 1419
        JobDetailsNSKCOOSTargCPU = 21, // 1420
        JobDetailsNSKCOOSTargPriority = 22, // 1421
        JobDetailsNSKCOOSTargProcessName = 23, // 1422
        JobDetailsSortUsing = 24, // 1423
        JobDetailsSortMem = 25, // 1424
        JobDetailsSortNumThreads = 26, // 1425
        JobDetailsSourceTempDirectory = 27, // 1426
        JobDetailsTargetTempDirectory = 28, // 1427
        JobDetailsDoCOOSStep = 29, // 1428
        JobDetailsTimerStats = 30, // 1429
        JobDetailsMaxColCompareBytes = 31, // 1430
        JobDetailsCheckInSyncRows = 32, // 1431
        JobDetailsReportInSyncRows = 33, // 1432
        JobDetailsOutputInSyncRows = 34, // 1433
        JobDetailsCheckInFlightRows = 35, // 1434
        JobDetailsReportInFlightRows = 36, // 1435
        JobDetailsOutputInFlightRows = 37, // 1436
        JobDetailsPersistMOOSQueue = 38, // 1437
        JobDetailsProfileGeneralOOSFormat = 39, // 1438
        JobDetailsProfileGeneralOOSXMLChunkSize = 40, // 1439
        JobDetailsProfileGeneralMaxParallelCompares = 41, // 1440
        // These five statistics counts recur for groups at 60 to 64 (wire ids 1501 to 1505), in
        // the same order.
        JobDetailsStatsComparePairsTotal = 42, // 1441
        JobDetailsStatsComparePairsWithErrors = 43, // 1442
        JobDetailsStatsComparePairsWithOOS = 44, // 1443
        JobDetailsStatsComparePairsWithNoOOS = 45, // 1444
        JobDetailsStatsComparePairsCancelled = 46, // 1445
        // Connection and connection-manager entries follow. The job list has a source connection
        // name but no target one, and groups repeat the same set at 65 to 71.
        JobDetailsSrcConnName = 47, // 1446
        JobDetailsSrcConnMgrName = 48, // 1447
        JobDetailsSrcConnMgrPort = 49, // 1448
        JobDetailsSrcConnMgrType = 50, // 1449
        JobDetailsTargConnMgrName = 51, // 1450
        JobDetailsTargConnMgrPort = 52, // 1451
        JobDetailsTargConnMgrType = 53, // 1452
        JobDetailsProfileName = 54, // 1453
        JobDetailsReportFileName = 55, // 1454
        JobDetailsJobName = 56, // 1455
        JobDetailsJobId = 57, // 1456
        // JobDetailsLast and GroupDetailsFirst are two adjacent markers, so no number is shared
        // between job and group items.
        JobDetailsLast = 58,
        GroupDetailsFirst = 59,
        // Group item n carries wire id 1441 + n: 60 gives 1501 and 74 gives 1515.
        GroupDetailsStatsComparePairsTotal = 60, // 1501
        GroupDetailsStatsComparePairsWithErrors = 61, // 1502
        GroupDetailsStatsComparePairsWithOOS = 62, // 1503
        GroupDetailsStatsComparePairsWithNoOOS = 63, // 1504
        GroupDetailsStatsComparePairsCancelled = 64, // 1505
        GroupDetailsSrcConnName = 65, // 1506
        GroupDetailsSrcConnMgrName = 66, // 1507
        GroupDetailsSrcConnMgrPort = 67, // 1508
        GroupDetailsSrcConnMgrType = 68, // 1509
        GroupDetailsTargConnMgrName = 69, // 1510
        GroupDetailsTargConnMgrPort = 70, // 1511
        GroupDetailsTargConnMgrType = 71, // 1512
        GroupDetailsReportFileName = 72, // 1513
        GroupDetailsGroupName = 73, // 1514
        GroupDetailsGroupId = 74, // 1515
        GroupDetailsLast = 75,
        CPDetailsFirst = 76,
        // Compare-pair item n carries wire id 1524 + n: 77 gives 1601 and 170 gives 1694. Items 77
        // to 115 repeat the names and order of job items 2 to 40; each is 75 higher, and its wire
        // id is 200 higher.
        CPDetailsCOOSConcurrent = 77, // 1601
        CPDetailsCOOSConfirmDelaySecs = 78, // 1602
        CPDetailsMOOSQueueBufSize = 79, // 1603
        CPDetailsMOOSQueueNumBufs = 80, // 1604
        CPDetailsKorvAgtRHSBufSize = 81, // 1605
        CPDetailsKorvAgtRHSNumBufs = 82, // 1606
        CPDetailsKorvAgtInitialCompareSrcAgentPort = 83, // 1607
        CPDetailsKorvAgtInitialCompareTargAgentPort = 84, // 1608
        CPDetailsKorvAgtCOOSSrcAgentPort = 85, // 1609
        CPDetailsKorvAgtCOOSTargAgentPort = 86, // 1610
        CPDetailsNSKInitialCompareSrcCPU = 87, // 1611
        CPDetailsNSKInitialCompareSrcPriority = 88, // 1612
        CPDetailsNSKInitialCompareSrcProcessName = 89, // 1613
        CPDetailsNSKInitialCompareTargCPU = 90, // 1614
        CPDetailsNSKInitialCompareTargPriority = 91, // 1615
        CPDetailsNSKInitialCompareTargProcessName = 92, // 1616
        CPDetailsNSKCOOSSrcCPU = 93, // 1617
        CPDetailsNSKCOOSSrcPriority = 94, // 1618
        CPDetailsNSKCOOSSrcProcessName = 95, // 1619
        CPDetailsNSKCOOSTargCPU = 96, // 1620
        CPDetailsNSKCOOSTargPriority = 97, // 1621
        CPDetailsNSKCOOSTargProcessName = 98, // 1622
        CPDetailsSortUsing = 99, // 1623
        CPDetailsSortMem = 100, // 1624
        CPDetailsSortNumThreads = 101, // 1625
        CPDetailsSourceTempDirectory = 102, // 1626
        CPDetailsTargetTempDirectory = 103, // 1627
        CPDetailsDoCOOSStep = 104, // 1628
        CPDetailsTimerStats = 105, // 1629
        CPDetailsMaxColCompareBytes = 106, // 1630
        CPDetailsCheckInSyncRows = 107, // 1631
        CPDetailsReportInSyncRows = 108, // 1632
        CPDetailsOutputInSyncRows = 109, // 1633
        CPDetailsCheckInFlightRows = 110, // 1634
        CPDetailsReportInFlightRows = 111, // 1635
        CPDetailsOutputInFlightRows = 112, // 1636
        CPDetailsPersistMOOSQueue = 113, // 1637
        CPDetailsProfileGeneralOOSFormat = 114, // 1638
        CPDetailsProfileGeneralOOSXMLChunkSize = 115, // 1639
        // The source Enscribe block 116 to 129 is mirrored by the target block 130 to 143, with
        // each target entry 14 higher than its source twin.
        CPDetailsSrcEnscribeInfoAltKey = 116, // 1640
        CPDetailsSrcEnscribeInfoDictionary = 117, // 1641
        CPDetailsSrcEnscribeInfoRecord = 118, // 1642
        CPDetailsSrcEnscribeInfoExpandDDLRedefs = 119, // 1643
        CPDetailsSrcEnscribeInfoExpandDDLResolveDup = 120, // 1644
        CPDetailsSrcEnscribeInfoExpandDDLExpandGroupArrays = 121, // 1645
        CPDetailsSrcEnscribeInfoExpandDDLFixLongNames = 122, // 1646
        CPDetailsSrcEnscribeInfoExpandDDLMaxColNameLen = 123, // 1647
        CPDetailsSrcEnscribeInfoExpandDDLSeparator = 124, // 1648
        CPDetailsSrcEnscribeInfoExpandDDLZeroFill = 125, // 1649
        CPDetailsSrcEnscribePartitionBeginKeyFormatAscii = 126, // 1650
        CPDetailsSrcEnscribePartitionBeginKeyFormatHex = 127, // 1651
        CPDetailsSrcEnscribePartitionEndKeyFormatAscii = 128, // 1652
        CPDetailsSrcEnscribePartitionEndKeyFormatHex = 129, // 1653
        CPDetailsTargEnscribeInfoAltKey = 130, // 1654
        CPDetailsTargEnscribeInfoDictionary = 131, // 1655
        CPDetailsTargEnscribeInfoRecord = 132, // 1656
        CPDetailsTargEnscribeInfoExpandDDLRedefs = 133, // 1657
        CPDetailsTargEnscribeInfoExpandDDLResolveDup = 134, // 1658
        CPDetailsTargEnscribeInfoExpandDDLExpandGroupArrays = 135, // 1659
        CPDetailsTargEnscribeInfoExpandDDLFixLongNames = 136, // 1660
        CPDetailsTargEnscribeInfoExpandDDLMaxColNameLen = 137, // 1661
        CPDetailsTargEnscribeInfoExpandDDLSeparator = 138, // 1662
        CPDetailsTargEnscribeInfoExpandDDLZeroFill = 139, // 1663
        CPDetailsTargEnscribePartitionBeginKeyFormatAscii = 140, // 1664
        CPDetailsTargEnscribePartitionBeginKeyFormatHex = 141, // 1665
        CPDetailsTargEnscribePartitionEndKeyFormatAscii = 142, // 1666
        CPDetailsTargEnscribePartitionEndKeyFormatHex = 143, // 1667
        // The SQL partition and the catalog, schema and table names come as source-then-target
        // pairs. The profile and file names from 152 on have only source entries.
        CPDetailsSrcSQLPartition = 144, // 1668
        CPDetailsTargSQLPartition = 145, // 1669
        CPDetailsSrcCatalogName = 146, // 1670
        CPDetailsSrcSchemaName = 147, // 1671
        CPDetailsSrcTableName = 148, // 1672
        CPDetailsTargCatalogName = 149, // 1673
        CPDetailsTargSchemaName = 150, // 1674
        CPDetailsTargTableName = 151, // 1675
        CPDetailsSrcProfileName = 152, // 1676
        CPDetailsSrcReportFileName = 153, // 1677
        CPDetailsSrcOOSFileName = 154, // 1678
        CPDetailsSrcOOSXMLFileName = 155, // 1679
        // Statistics counts of the compare-pair run, wire ids 1680 to 1692.
        CPDetailsStatsNumComparisonsExecuted = 156, // 1680
        CPDetailsStatsNumRowsOOS = 157, // 1681
        CPDetailsStatsNumRowsFromSource = 158, // 1682
        CPDetailsStatsNumRowsFromTarget = 159, // 1683
        CPDetailsStatsNumDeletesOOSBeforeCOOS = 160, // 1684
        CPDetailsStatsNumInsertsOOSBeforeCOOS = 161, // 1685
        CPDetailsStatsNumUpdatesOOSBeforeCOOS = 162, // 1686
        CPDetailsStatsNumInsertsOOS = 163, // 1687
        CPDetailsStatsNumDeletesOOS = 164, // 1688
        CPDetailsStatsNumUpdatesOOS = 165, // 1689
        CPDetailsStatsNumInsyncAfterInFlight = 166, // 1690
        CPDetailsStatsNumInsyncBeforeOOS = 167, // 1691
        CPDetailsStatsNumInsyncAfterOOS = 168, // 1692
        // As in the other kinds, the run item's own name and id close the list: 56 and 57 for
        // jobs, 73 and 74 for groups, and 169 and 170 here.
        CPDetailsComparePairName = 169, // 1693
        CPDetailsComparePairId = 170, // 1694
        // The upper bound of the compare-pair items and the highest value of the whole enum; no
        // item lies at or above it.
        CPDetailsLast = 171
    };

    // Kinds of run item; the bodies' kind field.
    enum Kind { JobKind = 0, GroupKind = 1, ComparePairKind = 2 };

    // Defined as default; the body's lifetime is left to RWHandleBase.
    ~QVRunDetails() override;

    // Forwards to the body. A job object starts with both keys at 0, so these calls are how its
    // keys get set.
    void setRunId(uint32_t runId);
    void setSecondKey(uint32_t secondKey);
    // Stores text as the item's pending insert (or update) when the item belongs
    // to this object's kind; other items are ignored.
    void setValue(QVRunDetailsItem item, const std::string& text);
    // The update-side counterpart of setValue: the text is queued for update() rather than for
    // insert().
    void setUpdateValue(QVRunDetailsItem item, const std::string& text);
    // Write the pending values: 0 success, 1 a statement failed (the caller
    // rolls its transaction back).
    int insert();
    // Answers the same codes as insert: 0 on success, 1 when a statement failed. Rolling back is
    // left to the caller's transaction.
    int update();
    // The stored text of one item of this run item, its pieces joined.
    std::string getValue(QVRunDetailsItem item) const;

    // Public, so callers can reach the body directly. It returns a non-const reference even
    // through a const handle, so the body can be changed through a const object.
    QVRunDetailsImp& body() const;

    // Wire id to item and back; 0 where there is none.
    static QVRunDetailsItem toItem(int32_t wireId);
    // By the ids noted on the enum, fromItem(CPDetailsComparePairId) gives 1694 and toItem(1694)
    // gives it back. A wire id that is not among the listed ones gives NoItem.
    static int32_t fromItem(QVRunDetailsItem item);
    // True for a string item; false for an integer item or no item.
    static bool isStringItem(QVRunDetailsItem item);
    // kind is one of the Kind values passed as an int: 0 for jobs, 1 for groups, 2 for compare
    // pairs.
    static bool isItemOfKind(int kind, QVRunDetailsItem item);

protected:
    // Only the three derived classes call this, each with a newly allocated body of its own kind,
    // which passes to RWHandleBase. body() relies on this when it casts back to QVRunDetailsImp.
    explicit QVRunDetails(QVRunDetailsImp* body);
};

// Details of a job run: keys RUN_ID and JOB_ID, both 0 until set.
class QVJobRunDetails : public QVRunDetails {
public:
    // Only the connection is given; the keys come later through setRunId and setSecondKey.
    explicit QVJobRunDetails(const DBConnection& connection);
};

// Details of a group run: keys RUN_ID and GROUP_NUM.
class QVGroupRunDetails : public QVRunDetails {
public:
    // Both keys are fixed here and passed to the body together with the connection.
    QVGroupRunDetails(const DBConnection& connection, uint32_t runId, uint32_t groupNum);
};

// Details of a compare-pair run: keys RUN_ID, GROUP_NUM and COMPARE_PAIR_NUM.
class QVComparePairRunDetails : public QVRunDetails {
public:
    // All three keys go to the body at construction, together with the connection.
    QVComparePairRunDetails(const DBConnection& connection, uint32_t runId, uint32_t groupNum, uint32_t comparePairNum);
};
