// GroupCreate, GroupUpdate, GroupDelete and GroupGet. A group is created
// empty; its compare pairs come and go through the compare-pair operations
// and are read back here by GroupGet.
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/NameLength.h"
#include "app/korvessa2_0/service/common/RequiredText.h"
#include "app/korvessa2_0/service/common/SoapDateTime.h"
#include "app/korvessa2_0/service/common/ValidateName.h"
#include "app/korvessa2_0/service/group/ComparePairLite.h"
#include "app/korvessa2_0/service/group/GroupStatusAnswers.h"
#include "soapH.h"

namespace {

// Only GroupCreate applies this limit through validateName. Update, delete and get only check that
// the name is not empty.
const unsigned kMaxGroupNameLength = 50;

// The wire's fields of a new or changed group; a side without a connection
// name keeps the stored connection on update.
void fromSoapGroup(const qv__Group& from, QVGroup& to)
{
    // Callers have already passed the name through requireText. The description and both
    // connection names are set only when their pointers are non-null, so an absent field leaves
    // what the QVGroup already holds.
    to.setName(from.group.name);
    if (from.group.description)
        to.setDescription(from.group.description);
    if (from.group.src_conn_name)
        to.getSrcConnection().setName(from.group.src_conn_name);
    if (from.group.targ_conn_name)
        to.getTargConnection().setName(from.group.targ_conn_name);
}

qv__Group* toSoapGroup(struct soap* soap, const QVGroup& from)
{
    qv__Group* to = soap_new_qv__Group(soap);
    soap_default_qv__Group(soap, to);
    // The modify-date hash goes out as the handle. GroupUpdate feeds this same field back through
    // setModifyDateHash.
    to->handle = from.getModifyDateHash();
    to->group.name = soapText(soap, from.getName());
    to->group.description = soapTextOrNull(soap, from.getDescription());
    to->creation_date = newSoapDateTime(soap, from.getCreateDate());
    to->modification_date = newSoapDateTime(soap, from.getModifyDate());
    to->group.src_conn_name = soapTextOrNull(soap, from.getSrcConnection().getName());
    to->group.targ_conn_name = soapTextOrNull(soap, from.getTargConnection().getName());
    to->group.num_compare_pairs = from.getNumComparePairs();
    // The array is sized to the loaded pair count, and __size grows as each slot is filled: 3
    // pairs give three slots and size 3. With no pairs, both fields stay as reset.
    const size_t count = from.comparePairsSize();
    if (count > 0) {
        to->compare_pairs.__ptr = soap_new_qv__ComparePairLite(soap, static_cast<int>(count));
        for (auto pair = from.comparePairsBegin(); pair != from.comparePairsEnd(); ++pair)
            toSoapComparePairLite(soap, *pair, to->compare_pairs.__ptr[to->compare_pairs.__size++]);
    }
    return to;
}

} // namespace

int qv__GroupCreate(struct soap* soap, struct qv__Group* group, struct qv__GroupCreateResponse& response)
{
    // A null group body is checked before the service frame runs.
    KORV_NULL_GUARD(group, "group");
    return runServiceOperation(soap, "qv:GroupCreate", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__GroupCreateResponse(soap, &response);
        if (!requireText(errors, group->group.name, "name") ||
            !validateName(errors, "Group", group->group.name, kMaxGroupNameLength))
            return false;
        // Groups are created empty, so a request claiming any compare pairs is refused with error
        // 11 before the repository is touched.
        if (group->group.num_compare_pairs != 0) {
            errors.add(11);
            return false;
        }
        DBConnection connection(*Persistence::instance());
        QVGroup stored(connection);
        fromSoapGroup(*group, stored);
        // The status that create returns is turned into errors by the group status table.
        return answerGroupStatus(errors, stored.create(), kOnCreate, stored, connection);
    });
}

int qv__GroupUpdate(struct soap* soap, struct qv__Group* group, struct qv__GroupUpdateResponse& response)
{
    KORV_NULL_GUARD(group, "group");
    return runServiceOperation(soap, "qv:GroupUpdate", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__GroupUpdateResponse(soap, &response);
        if (!requireText(errors, group->group.name, "name") || !checkNameNotEmpty(errors, "Group", group->group.name))
            return false;
        DBConnection connection(*Persistence::instance());
        QVGroup stored(connection);
        stored.setName(group->group.name);
        // The client's handle is stored on the group before the repository update runs.
        stored.setModifyDateHash(group->handle);
        fromSoapGroup(*group, stored);
        return answerGroupStatus(errors, stored.update(), kOnUpdate, stored, connection);
    });
}

int qv__GroupDelete(struct soap* soap, char* name, struct qv__GroupDeleteResponse& response)
{
    return runServiceOperation(soap, "qv:GroupDelete", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__GroupDeleteResponse(soap, &response);
        if (!requireText(errors, name, "name") || !checkNameNotEmpty(errors, "Group", name))
            return false;
        DBConnection connection(*Persistence::instance());
        QVGroup stored(connection);
        stored.setName(name);
        // The name alone identifies the group to remove.
        return answerGroupStatus(errors, stored.remove(), kOnDelete, stored, connection);
    });
}

int qv__GroupGet(struct soap* soap, char* name, struct qv__GroupGetResponse& response)
{
    return runServiceOperation(soap, "qv:GroupGet", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__GroupGetResponse(soap, &response);
        if (!requireText(errors, name, "name") || !checkNameNotEmpty(errors, "Group", name))
            return false;
        DBConnection connection(*Persistence::instance());
        QVGroup stored(connection);
        stored.setName(name);
        // When answerGroupStatus returns false, response.group stays null from the reset, and no
        // wire group is built.
        if (!answerGroupStatus(errors, stored.load(true, true), kOnGet, stored, connection))
            return false;
        response.group = toSoapGroup(soap, stored);
        return true;
    });
}
