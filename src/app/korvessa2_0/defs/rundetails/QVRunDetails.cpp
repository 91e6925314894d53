/*
 * Each QVRunDetails member forwards to the QVRunDetailsImp body that RWHandleBase holds. The three
 * derived constructors differ only in which body they allocate and which keys they hand it. The
 * handle keeps no state of its own, so all keys and pending values live in the body.
 */
#include "app/korvessa2_0/defs/rundetails/QVRunDetails.h"

#include "app/korvessa2_0/defs/rundetails/QVRunDetailsImp.h"

QVRunDetails::QVRunDetails(QVRunDetailsImp* body) : RWHandleBase(body)
{ }
QVRunDetails::~QVRunDetails() = default;

// The static_cast holds because the only constructor stores a body of a QVRunDetailsImp-derived
// type.
QVRunDetailsImp& QVRunDetails::body() const
{
    return static_cast<QVRunDetailsImp&>(RWHandleBase::body());
}

void QVRunDetails::setRunId(uint32_t runId)
{
    body().setRunId(runId);
}
void QVRunDetails::setSecondKey(uint32_t secondKey)
{
    body().setSecondKey(secondKey);
}
void QVRunDetails::setValue(QVRunDetailsItem item, const std::string& text)
{
    body().setValue(item, text);
}
void QVRunDetails::setUpdateValue(QVRunDetailsItem item, const std::string& text)
{
    body().setUpdateValue(item, text);
}
int QVRunDetails::insert()
{
    return body().insert();
}
int QVRunDetails::update()
{
    return body().update();
}
std::string QVRunDetails::getValue(QVRunDetailsItem item) const
{
    return body().getValue(item);
}

// A job body gets only the connection; its keys come later through setRunId and setSecondKey.
QVJobRunDetails::QVJobRunDetails(const DBConnection& connection) : QVRunDetails(new QVJobRunDetailsImp(connection))
{ }

QVGroupRunDetails::QVGroupRunDetails(const DBConnection& connection, uint32_t runId, uint32_t groupNum)
    : QVRunDetails(new QVGroupRunDetailsImp(connection, runId, groupNum))
{ }

QVComparePairRunDetails::QVComparePairRunDetails(const DBConnection& connection, uint32_t runId, uint32_t groupNum,
                                                 uint32_t comparePairNum)
    : QVRunDetails(new QVComparePairRunDetailsImp(connection, runId, groupNum, comparePairNum))
{ }
