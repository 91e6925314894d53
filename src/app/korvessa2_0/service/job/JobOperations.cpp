// JobCreate, JobUpdate, JobDelete and JobGet. A job names its connections,
// its profile and its ordered groups; the job's repository operations look
// each name up.
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/NameLength.h"
#include "app/korvessa2_0/service/common/RequiredText.h"
#include "app/korvessa2_0/service/common/SoapDateTime.h"
#include "app/korvessa2_0/service/common/StatusAnswers.h"
#include "app/korvessa2_0/service/common/ValidateName.h"
#include "soapH.h"

namespace {

// Only JobCreate applies this limit; the other operations only require a nonempty name.
const unsigned kMaxJobNameLength = 50;

// Returns a copy. The temporary lives to the end of the full expression, so its c_str() stays
// valid for the whole e.add call in the table below.
std::string nameOf(const QVJob& j)
{
    return j.getName();
}

// For example, status 7 on create or update adds error 2 naming getMissingGroupName, and status 12
// adds error 175 only on delete. Unlike the group table, status 2 applies to update alone, and
// status 3 has no row.
const StatusAnswer<QVJob> kJobAnswers[] = {
    {1, kOnCreate, [](SoapError& e, const QVJob& j) { e.add(3, "Job", nameOf(j).c_str()); }},
    {2, kOnUpdate, [](SoapError& e, const QVJob& j) { e.add(32, "Job", nameOf(j).c_str()); }},
    {4, kOnUpdate | kOnDelete | kOnGet, [](SoapError& e, const QVJob& j) { e.add(2, "Job", nameOf(j).c_str()); }},
    {5, kOnCreate | kOnUpdate,
     [](SoapError& e, const QVJob& j) { e.add(2, "Source connection", j.getSrcConnection().getName().c_str()); }},
    {6, kOnCreate | kOnUpdate,
     [](SoapError& e, const QVJob& j) { e.add(2, "Target connection", j.getTargConnection().getName().c_str()); }},
    {7, kOnCreate | kOnUpdate,
     [](SoapError& e, const QVJob& j) { e.add(2, "Group", j.getMissingGroupName().c_str()); }},
    {8, kOnCreate | kOnUpdate,
     [](SoapError& e, const QVJob& j) { e.add(2, "Profile", j.getProfile().getName().c_str()); }},
    {10, kOnAll, kPersistenceAnswer},
    {12, kOnDelete, [](SoapError& e, const QVJob& j) { e.add(175, "Job", nameOf(j).c_str()); }},
    {13, kOnCreate | kOnUpdate,
     [](SoapError& e, const QVJob& j) { e.add(230, "source", nameOf(j).c_str(), "source"); }},
    {14, kOnCreate | kOnUpdate,
     [](SoapError& e, const QVJob& j) { e.add(230, "target", nameOf(j).c_str(), "target"); }},
};

// The wire's fields of a new or changed job, in the order the repository
// operations expect; the token goes in between the connections and the
// groups (update only).
void fromSoapJob(const qv__Job& from, QVJob& to, const DBConnection& connection, bool withHandle)
{
    // Callers have checked the name with requireText. Each optional field is set only when both
    // the wire object and its name are non-null.
    to.setName(from.job.name);
    if (from.job.description)
        to.setDescription(from.job.description);
    if (from.profile && from.profile->name)
        to.getProfile().setName(from.profile->name);
    if (from.src_conn && from.src_conn->name)
        to.getSrcConnection().setName(from.src_conn->name);
    if (from.targ_conn && from.targ_conn->name)
        to.getTargConnection().setName(from.targ_conn->name);
    // JobCreate passes false and JobUpdate passes true, so only an update carries the client's
    // handle.
    if (withHandle)
        to.setModifyDateHash(from.handle);
    // Only group names are copied, in request order. A null name becomes the literal "no-name"
    // rather than being skipped, so the count and order match the request.
    for (int i = 0; i < from.groups.__size; ++i) {
        // Each group shares the job's repository connection.
        QVGroup group(connection);
        group.setName(from.groups.__ptr[i].name ? from.groups.__ptr[i].name : "no-name");
        to.addGroup(group);
    }
}

qv__ConnectionLite* toSoapConnectionLite(struct soap* soap, const QVConnection& from)
{
    // A connection without a name travels as null, so JobGet leaves that side out.
    if (from.getName().empty())
        return nullptr;
    qv__ConnectionLite* to = soap_new_qv__ConnectionLite(soap);
    soap_default_qv__ConnectionLite(soap, to);
    to->name = soapText(soap, from.getName());
    // The manager name and type always go through soapText; only the description may travel as
    // null.
    to->mgr_name = soapText(soap, from.getMgrName());
    to->port = from.getPort();
    to->type = soapText(soap, from.getType());
    to->description = soapTextOrNull(soap, from.getDescription());
    return to;
}

qv__Job* toSoapJob(struct soap* soap, const QVJob& from)
{
    qv__Job* to = soap_new_qv__Job(soap);
    soap_default_qv__Job(soap, to);
    to->job.name = soapText(soap, from.getName());
    to->job.description = soapTextOrNull(soap, from.getDescription());
    // As with the connections, a profile without a name is left out as null.
    if (!from.getProfile().getName().empty()) {
        to->profile = soap_new_qv__ProfileLite(soap);
        soap_default_qv__ProfileLite(soap, to->profile);
        to->profile->name = soapText(soap, from.getProfile().getName());
        to->profile->description = soapTextOrNull(soap, from.getProfile().getDescription());
    }
    to->src_conn = toSoapConnectionLite(soap, from.getSrcConnection());
    to->targ_conn = toSoapConnectionLite(soap, from.getTargConnection());
    to->creation_date = newSoapDateTime(soap, from.getCreateDate());
    to->modification_date = newSoapDateTime(soap, from.getModifyDate());
    to->job.num_groups = from.getNumGroups();
    // This is the hash that JobUpdate later receives back through fromSoapJob.
    to->handle = from.getModifyDateHash();
    // The array is sized to the loaded groups, and __size grows as each entry is filled: 2 groups
    // give two slots and size 2.
    if (from.groupsSize() > 0) {
        to->groups.__ptr = soap_new_qv__GroupLite(soap, static_cast<int>(from.groupsSize()));
        for (auto group = from.groupsBegin(); group != from.groupsEnd(); ++group) {
            qv__GroupLite& entry = to->groups.__ptr[to->groups.__size++];
            soap_default_qv__GroupLite(soap, &entry);
            entry.name = soapText(soap, group->getName());
            entry.src_conn_name = soapTextOrNull(soap, group->getSrcConnection().getName());
            entry.targ_conn_name = soapTextOrNull(soap, group->getTargConnection().getName());
            entry.description = soapTextOrNull(soap, group->getDescription());
            entry.num_compare_pairs = group->getNumComparePairs();
        }
    }
    return to;
}

} // namespace

int qv__JobCreate(struct soap* soap, struct qv__Job* job, struct qv__JobCreateResponse& response)
{
    // A null job body is checked before the service frame runs.
    KORV_NULL_GUARD(job, "job");
    return runServiceOperation(soap, "qv:JobCreate", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__JobCreateResponse(soap, &response);
        // The name must be present, and on create it must also pass validateName with the
        // 50-character limit.
        if (!requireText(errors, job->job.name, "name") ||
            !validateName(errors, "Job", job->job.name, kMaxJobNameLength))
            return false;
        DBConnection connection(*Persistence::instance());
        QVJob stored(connection);
        // false: a new job carries no handle.
        fromSoapJob(*job, stored, connection, false);
        // The kJobAnswers table turns a nonzero create status into the matching errors.
        return answerStatus(errors, stored.create(), kOnCreate, stored, connection, kJobAnswers);
    });
}

int qv__JobUpdate(struct soap* soap, struct qv__Job* job, struct qv__JobUpdateResponse& response)
{
    KORV_NULL_GUARD(job, "job");
    return runServiceOperation(soap, "qv:JobUpdate", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__JobUpdateResponse(soap, &response);
        if (!requireText(errors, job->job.name, "name") || !checkNameNotEmpty(errors, "Job", job->job.name))
            return false;
        DBConnection connection(*Persistence::instance());
        QVJob stored(connection);
        // true: the client's handle goes with the update.
        fromSoapJob(*job, stored, connection, true);
        return answerStatus(errors, stored.update(), kOnUpdate, stored, connection, kJobAnswers);
    });
}

int qv__JobDelete(struct soap* soap, char* name, struct qv__JobDeleteResponse& response)
{
    return runServiceOperation(soap, "qv:JobDelete", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__JobDeleteResponse(soap, &response);
        if (!requireText(errors, name, "name") || !checkNameNotEmpty(errors, "Job", name))
            return false;
        DBConnection connection(*Persistence::instance());
        QVJob stored(connection);
        stored.setName(name);
        // The name alone identifies the job; status 12 on delete has its own error.
        return answerStatus(errors, stored.remove(), kOnDelete, stored, connection, kJobAnswers);
    });
}

int qv__JobGet(struct soap* soap, char* name, struct qv__JobGetResponse& response)
{
    return runServiceOperation(soap, "qv:JobGet", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__JobGetResponse(soap, &response);
        if (!requireText(errors, name, "name") || !checkNameNotEmpty(errors, "Job", name))
            return false;
        DBConnection connection(*Persistence::instance());
        QVJob stored(connection);
        stored.setName(name);
        // If loading fails, response.job stays null from the reset.
        if (!answerStatus(errors, stored.load(true, true), kOnGet, stored, connection, kJobAnswers))
            return false;
        response.job = toSoapJob(soap, stored);
        return true;
    });
}
