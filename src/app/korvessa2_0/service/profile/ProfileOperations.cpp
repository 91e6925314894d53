// ProfileCreate, ProfileUpdate, ProfileDelete and ProfileGet. Settings travel
// as name/value pairs keyed by their wire ids; ProfileGet shows the values a
// profile takes from the default profile with is-default set.
#include <algorithm>
#include <iterator>

#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/NameLength.h"
#include "app/korvessa2_0/service/common/RequiredText.h"
#include "app/korvessa2_0/service/common/SoapDateTime.h"
#include "app/korvessa2_0/service/common/StatusAnswers.h"
#include "soapH.h"

namespace {

// Wire ids of the settings that ProfileGet does not show (create and update
// accept them).
const int kHiddenSettings[] = {307, 403, 501, 502, 601, 602, 801, 802, 1002, 1003, 1004, 1006, 1007, 1009, 1010};

// Linear search of the fixed table above; true only for the listed wire ids, which toSoapProfile
// then leaves out of the answer.
bool isHidden(int wireId)
{
    return std::find(std::begin(kHiddenSettings), std::end(kHiddenSettings), wireId) != std::end(kHiddenSettings);
}

// Each row pairs a status from the profile's create, update, remove or load with the operations it
// applies to and what it adds to the errors. For example, status 4 from update, delete or get adds
// code 2 with "Profile" and the profile's name. Status 6 under any operation goes to the shared
// persistence answer.
const StatusAnswer<QVProfile> kProfileAnswers[] = {
    {1, kOnCreate, [](SoapError& e, const QVProfile& p) { e.add(3, "Profile", p.getName().c_str()); }},
    {2, kOnUpdate | kOnGet, [](SoapError& e, const QVProfile& p) { e.add(32, "Profile", p.getName().c_str()); }},
    {3, kOnDelete, [](SoapError& e, const QVProfile& p) { e.add(1, "Profile", p.getName().c_str()); }},
    {4, kOnUpdate | kOnDelete | kOnGet,
     [](SoapError& e, const QVProfile& p) { e.add(2, "Profile", p.getName().c_str()); }},
    {6, kOnAll, kPersistenceAnswer},
};

// The checks every profile request makes of its name.
bool checkName(SoapError& errors, const char* name, const char* element)
{
    // requireText runs first and the && stops there when it fails, so checkNameLength never sees a
    // missing name.
    return requireText(errors, name, element) && checkNameLength(errors, "Profile", name);
}

// Name and description, the token (update only), then the settings: unknown
// ids and entries marked is-default are passed over; a later entry for one
// setting replaces an earlier one.
void fromSoapProfile(const qv__Profile& from, QVProfile& to, bool withHandle)
{
    // Every caller runs checkName first, so the name is present here.
    to.setName(from.profile.name);
    // A missing description leaves the profile's own value untouched.
    if (from.profile.description)
        to.setDescription(from.profile.description);
    // The handle carries back the modify-date hash that ProfileGet put in it. Create passes false
    // and never reads it.
    if (withHandle)
        to.setModifyDateHash(from.handle);
    for (int i = 0; i < from.attributes.__size; ++i) {
        const qv__NameValuePair& entry = from.attributes.__ptr[i];
        // toAttribute gives 0 for a wire id with no setting. Such entries are dropped, not
        // reported.
        const QVProfile::QVProfileAttribute attribute = QVProfile::toAttribute(static_cast<int32_t>(entry.name));
        // An entry marked is-default follows the default profile, so no value of its own is
        // stored. A null is_default counts as not default.
        if (attribute == 0 || (entry.is_default && *entry.is_default))
            continue;
        // A null value is stored as an empty text. False marks it as the profile's own value, and
        // setValue on the same attribute replaces any earlier entry.
        to.setValue(attribute, QVProfileValue(entry.value ? entry.value : "", false));
    }
}

qv__Profile* toSoapProfile(struct soap* soap, const QVProfile& from)
{
    qv__Profile* to = soap_new_qv__Profile(soap);
    // The object lives in the call's soap memory, so it is freed with the response.
    soap_default_qv__Profile(soap, to);
    to->profile.name = soapText(soap, from.getName());
    to->handle = from.getModifyDateHash();
    to->profile.description = soapTextOrNull(soap, from.getDescription());
    to->creation_date = newSoapDateTime(soap, from.getCreateDate());
    to->modification_date = newSoapDateTime(soap, from.getModifyDate());
    // With no settings, the attributes array stays empty from the default initialisation.
    if (from.size() > 0) {
        // There is room for every setting, but hidden and unmapped ones are skipped. __size can
        // therefore end below the allocated count, and only __size entries are set.
        to->attributes.__ptr = soap_new_qv__NameValuePair(soap, static_cast<int>(from.size()));
        for (const auto& setting : from) {
            const int32_t wireId = QVProfile::fromAttribute(setting.first);
            if (wireId == 0 || isHidden(wireId))
                continue;
            // The post-increment takes the next free slot and counts it in one step.
            qv__NameValuePair& entry = to->attributes.__ptr[to->attributes.__size++];
            soap_default_qv__NameValuePair(soap, &entry);
            entry.name = static_cast<qv__NameTypes>(wireId);
            entry.value = soapText(soap, setting.second.getValue());
            // is_default is a pointer on the wire, so it is allocated in the call's memory to
            // outlive this function.
            entry.is_default = static_cast<bool*>(soap_malloc(soap, sizeof(bool)));
            *entry.is_default = setting.second.isDefault();
        }
    }
    return to;
}

} // namespace

int qv__ProfileCreate(struct soap* soap, struct qv__Profile* profile, struct qv__ProfileCreateResponse& response)
{
    // Checked before the lambda runs, because the lambda dereferences profile.
    KORV_NULL_GUARD(profile, "profile");
    return runServiceOperation(soap, "qv:ProfileCreate", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        // The response is defaulted first, so each early return leaves it in a defined state.
        soap_default_qv__ProfileCreateResponse(soap, &response);
        if (!checkName(errors, profile->profile.name, "name"))
            return false;
        DBConnection connection(*Persistence::instance());
        QVProfile stored(connection);
        // False: a new profile has no modify-date hash to carry.
        fromSoapProfile(*profile, stored, false);
        // The status from create() is mapped through kProfileAnswers under kOnCreate. The result
        // of that mapping is the operation's result.
        return answerStatus(errors, stored.create(), kOnCreate, stored, connection, kProfileAnswers);
    });
}

int qv__ProfileUpdate(struct soap* soap, struct qv__Profile* profile, struct qv__ProfileUpdateResponse& response)
{
    KORV_NULL_GUARD(profile, "profile");
    return runServiceOperation(soap, "qv:ProfileUpdate", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__ProfileUpdateResponse(soap, &response);
        if (!checkName(errors, profile->profile.name, "name"))
            return false;
        DBConnection connection(*Persistence::instance());
        QVProfile stored(connection);
        // True: the hash the client got from ProfileGet travels with the changes to update().
        fromSoapProfile(*profile, stored, true);
        return answerStatus(errors, stored.update(), kOnUpdate, stored, connection, kProfileAnswers);
    });
}

int qv__ProfileDelete(struct soap* soap, char* name, struct qv__ProfileDeleteResponse& response)
{
    return runServiceOperation(soap, "qv:ProfileDelete", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__ProfileDeleteResponse(soap, &response);
        if (!checkName(errors, name, "name"))
            return false;
        DBConnection connection(*Persistence::instance());
        QVProfile stored(connection);
        // Only the name is set, since it alone identifies the profile to remove.
        stored.setName(name);
        return answerStatus(errors, stored.remove(), kOnDelete, stored, connection, kProfileAnswers);
    });
}

int qv__ProfileGet(struct soap* soap, char* name, struct qv__ProfileGetResponse& response)
{
    return runServiceOperation(soap, "qv:ProfileGet", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__ProfileGetResponse(soap, &response);
        if (!checkName(errors, name, "name"))
            return false;
        DBConnection connection(*Persistence::instance());
        QVProfile stored(connection);
        stored.setName(name);
        // On any failing status the function returns before building an answer, so
        // response.profile stays null.
        if (!answerStatus(errors, stored.load(true, true), kOnGet, stored, connection, kProfileAnswers))
            return false;
        // Built only after a successful load, so settings that come from the default profile carry
        // their is-default marks.
        response.profile = toSoapProfile(soap, stored);
        return true;
    });
}
