#pragma once
// Bodies of the run details: the keys of one run item, its pending values and
// the statements that write and read them. The base body writes job rows and
// updates job and group rows in place; the group and compare-pair bodies stop
// an insert at the first failed row, and the compare-pair body updates a text
// by deleting its pieces and inserting the new ones.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/rundetails/QVRunDetails.h"
#include "platform/db/RWDBCriterion.h"
#include "platform/db/RWDBTable.h"
#include "platform/kit/RWBodyBase.h"

class QVRunDetailsImp : public RWBodyBase {
public:
    using Values = std::map<QVRunDetails::QVRunDetailsItem, std::string>;

    // Longest piece of a text in one row, in characters.
    static const size_t kPieceLength = 256;

    QVRunDetailsImp(const DBConnection& connection, const std::string& table, int kind, uint32_t runId = 0,
                    uint32_t secondKey = 0);
    ~QVRunDetailsImp() override;

    virtual int insert();
    virtual int update();
    // Every row of one item (by wire id) of this run item in table.
    virtual RWDBCriterion rowCriterion(const RWDBTable& table, int32_t wireId) const = 0;

    void setRunId(uint32_t runId) { runId_ = runId; }
    void setSecondKey(uint32_t secondKey) { secondKey_ = secondKey; }
    void setValue(QVRunDetails::QVRunDetailsItem item, const std::string& text);
    void setUpdateValue(QVRunDetails::QVRunDetailsItem item, const std::string& text);
    std::string getValue(QVRunDetails::QVRunDetailsItem item);

    uint32_t runId() const { return runId_; }
    uint32_t secondKey() const { return secondKey_; }
    int kind() const { return kind_; }

    // The pieces a text is stored in: at most kPieceLength UTF-8 characters
    // each, never cutting a character; one empty piece for an empty text.
    static std::vector<std::string> pieces(const std::string& text);

protected:
    // Writes pendingInserts; stopAtFailure ends at the first failed row,
    // otherwise a failure leaves the rest of its item only.
    int insertValues(bool stopAtFailure);
    // Sets the key columns of this kind on a row being inserted.
    virtual void setKeys(RWDBInserter& inserter) const = 0;
    virtual std::vector<std::string> keyColumns() const = 0;
    // Deletes every row of one item; false when the statement failed.
    bool deleteItem(int32_t wireId);
    // Number of stored rows of one item; -1 when the read failed.
    int storedRows(int32_t wireId);

    DBConnection connection_;
    RWDBTable table_;
    int kind_;
    uint32_t runId_;
    uint32_t secondKey_;
    Values pendingInserts_;
    Values pendingUpdates_;
};

class QVJobRunDetailsImp : public QVRunDetailsImp {
public:
    explicit QVJobRunDetailsImp(const DBConnection& connection);
    RWDBCriterion rowCriterion(const RWDBTable& table, int32_t wireId) const override;

protected:
    void setKeys(RWDBInserter& inserter) const override;
    std::vector<std::string> keyColumns() const override;
};

class QVGroupRunDetailsImp : public QVRunDetailsImp {
public:
    QVGroupRunDetailsImp(const DBConnection& connection, uint32_t runId, uint32_t groupNum);
    int insert() override;
    RWDBCriterion rowCriterion(const RWDBTable& table, int32_t wireId) const override;

protected:
    void setKeys(RWDBInserter& inserter) const override;
    std::vector<std::string> keyColumns() const override;
};

class QVComparePairRunDetailsImp : public QVRunDetailsImp {
public:
    QVComparePairRunDetailsImp(const DBConnection& connection, uint32_t runId, uint32_t groupNum,
                               uint32_t comparePairNum);
    int insert() override;
    int update() override;
    RWDBCriterion rowCriterion(const RWDBTable& table, int32_t wireId) const override;

    uint32_t comparePairNum() const { return comparePairNum_; }

protected:
    void setKeys(RWDBInserter& inserter) const override;
    std::vector<std::string> keyColumns() const override;

private:
    uint32_t comparePairNum_;
};
