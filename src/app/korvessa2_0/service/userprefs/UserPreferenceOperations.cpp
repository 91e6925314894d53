// UserPreferenceCreate, UserPreferenceUpdate, UserPreferenceDelete and
// UserPreferenceGet: named sets of a client's display settings that the
// server only keeps.
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/userprefs/QVUserPreference.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/NameLength.h"
#include "app/korvessa2_0/service/common/RequiredText.h"
#include "app/korvessa2_0/service/common/SoapDateTime.h"
#include "app/korvessa2_0/service/common/StatusAnswers.h"
#include "soapH.h"

namespace {

// The kind name given to the errors below and to the name-length check.
const char* const kKind = "UserPreference";

// Each row pairs a status returned by create, update, remove or load with the operations it
// applies to and the error it adds. For example, status 3 on a delete adds error 2 naming the
// preference, and status 5 on any operation is answered by kPersistenceAnswer.
const StatusAnswer<QVUserPreference> kUserPreferenceAnswers[] = {
    {1, kOnCreate, [](SoapError& e, const QVUserPreference& u) { e.add(3, kKind, u.getName().c_str()); }},
    {2, kOnUpdate | kOnGet, [](SoapError& e, const QVUserPreference& u) { e.add(32, kKind, u.getName().c_str()); }},
    {3, kOnUpdate | kOnDelete | kOnGet,
     [](SoapError& e, const QVUserPreference& u) { e.add(2, kKind, u.getName().c_str()); }},
    {5, kOnAll, kPersistenceAnswer},
};

// The text must be present first; its length is checked only when it is, so at most one of the two
// errors is added.
bool checkName(SoapError& errors, const char* name)
{
    return requireText(errors, name, "name") && checkNameLength(errors, kKind, name);
}

// Name, the token (update only), then the items: unknown ids and entries
// marked is-default are passed over; a later entry replaces an earlier one.
void fromSoapUserPreference(const qv__UserPreference& from, QVUserPreference& to, bool withHandle)
{
    to.setName(from.name);
    if (withHandle)
        to.setVersion(from.handle);
    for (int i = 0; i < from.items.__size; ++i) {
        const qv__NameValuePair& item = from.items.__ptr[i];
        const QVUserPreference::QVUserPreferenceAttribute attribute =
            QVUserPreference::toAttribute(static_cast<int32_t>(item.name));
        // Attribute 0 is an id that toAttribute does not know; a null is_default counts as not
        // marked.
        if (attribute == 0 || (item.is_default && *item.is_default))
            continue;
        // A null value is stored as an empty text, and every stored value is flagged as not
        // default.
        to.setValue(attribute, QVUserPreferenceValue(item.value ? item.value : "", false));
    }
}

// Builds the wire item in the call's memory, including its dates and one name-value pair per
// stored attribute.
qv__UserPreference* toSoapUserPreference(struct soap* soap, const QVUserPreference& from)
{
    qv__UserPreference* to = soap_new_qv__UserPreference(soap);
    soap_default_qv__UserPreference(soap, to);
    to->name = soapText(soap, from.getName());
    to->handle = from.getVersion();
    to->creation_date = newSoapDateTime(soap, from.getCreateDate());
    to->modification_date = newSoapDateTime(soap, from.getModifyDate());
    // The array is sized from size() and __size is counted up as each entry is filled, so the two
    // end equal.
    if (from.size() > 0) {
        to->items.__ptr = soap_new_qv__NameValuePair(soap, static_cast<int>(from.size()));
        for (const auto& item : from) {
            qv__NameValuePair& entry = to->items.__ptr[to->items.__size++];
            soap_default_qv__NameValuePair(soap, &entry);
            entry.name = static_cast<qv__NameTypes>(QVUserPreference::fromAttribute(item.first));
            entry.value = soapText(soap, item.second.getValue());
            // is_default is always allocated here, although fromSoapUserPreference accepts it
            // missing.
            entry.is_default = static_cast<bool*>(soap_malloc(soap, sizeof(bool)));
            *entry.is_default = item.second.isDefault();
        }
    }
    return to;
}

} // namespace

int qv__UserPreferenceCreate(struct soap* soap, struct qv__UserPreference* user_preference,
                             struct qv__UserPreferenceCreateResponse& response)
{
    KORV_NULL_GUARD(user_preference, "user_preference");
    return runServiceOperation(
        soap, "qv:UserPreferenceCreate", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
            soap_default_qv__UserPreferenceCreateResponse(soap, &response);
            if (!checkName(errors, user_preference->name))
                return false;
            DBConnection connection(*Persistence::instance());
            QVUserPreference stored(connection);
            // On create, the request's handle is not copied into the stored version.
            fromSoapUserPreference(*user_preference, stored, false);
            return answerStatus(errors, stored.create(), kOnCreate, stored, connection, kUserPreferenceAnswers);
        });
}

int qv__UserPreferenceUpdate(struct soap* soap, struct qv__UserPreference* user_preference,
                             struct qv__UserPreferenceUpdateResponse& response)
{
    KORV_NULL_GUARD(user_preference, "user_preference");
    return runServiceOperation(
        soap, "qv:UserPreferenceUpdate", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
            soap_default_qv__UserPreferenceUpdateResponse(soap, &response);
            if (!checkName(errors, user_preference->name))
                return false;
            DBConnection connection(*Persistence::instance());
            QVUserPreference stored(connection);
            // On update, the request's handle is carried into the stored version before update()
            // runs.
            fromSoapUserPreference(*user_preference, stored, true);
            return answerStatus(errors, stored.update(), kOnUpdate, stored, connection, kUserPreferenceAnswers);
        });
}

int qv__UserPreferenceDelete(struct soap* soap, char* name, struct qv__UserPreferenceDeleteResponse& response)
{
    return runServiceOperation(
        soap, "qv:UserPreferenceDelete", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
            soap_default_qv__UserPreferenceDeleteResponse(soap, &response);
            if (!checkName(errors, name))
                return false;
            DBConnection connection(*Persistence::instance());
            QVUserPreference stored(connection);
            // Deleting needs only the name.
            stored.setName(name);
            return answerStatus(errors, stored.remove(), kOnDelete, stored, connection, kUserPreferenceAnswers);
        });
}

int qv__UserPreferenceGet(struct soap* soap, char* name, struct qv__UserPreferenceGetResponse& response)
{
    return runServiceOperation(
        soap, "qv:UserPreferenceGet", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
            soap_default_qv__UserPreferenceGetResponse(soap, &response);
            if (!checkName(errors, name))
                return false;
            DBConnection connection(*Persistence::instance());
            QVUserPreference stored(connection);
            stored.setName(name);
            // The response is filled only when answerStatus accepts the load status; otherwise it
            // stays at its default.
            if (!answerStatus(errors, stored.load(true, true), kOnGet, stored, connection, kUserPreferenceAnswers))
                return false;
            response.user_preference = toSoapUserPreference(soap, stored);
            return true;
        });
}
