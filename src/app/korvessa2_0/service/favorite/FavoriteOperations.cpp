// FavoriteCreate, FavoriteUpdate, FavoriteDelete and FavoriteGet: named,
// ordered lists of a client's shortcuts with their parameters, kept and
// given back in their order.
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/favorite/QVFavorite.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/common/NameLength.h"
#include "app/korvessa2_0/service/common/RequiredText.h"
#include "app/korvessa2_0/service/common/SoapDateTime.h"
#include "app/korvessa2_0/service/common/StatusAnswers.h"
#include "soapH.h"

namespace {

const char* const kKind = "Favorite";

// Maps the status of a repository call to the error added, per operation. For example, create
// returning 1 adds error 3 with "Favorite" and the name. Status 3 on update, delete or get adds
// error 2. Status 5 is answered as a persistence failure on every operation.
const StatusAnswer<QVFavorite> kFavoriteAnswers[] = {
    {1, kOnCreate, [](SoapError& e, const QVFavorite& f) { e.add(3, kKind, f.getName().c_str()); }},
    {2, kOnUpdate | kOnGet, [](SoapError& e, const QVFavorite& f) { e.add(32, kKind, f.getName().c_str()); }},
    {3, kOnUpdate | kOnDelete | kOnGet,
     [](SoapError& e, const QVFavorite& f) { e.add(2, kKind, f.getName().c_str()); }},
    {5, kOnAll, kPersistenceAnswer},
};

// The name, then every shortcut's name and parameter present.
bool checkRequest(SoapError& errors, const qv__Favorite& favorite)
{
    // Checks stop at the first missing text, so a request adds at most one error. Only the
    // favourite's own name has its length checked.
    if (!requireText(errors, favorite.name, "name") || !checkNameLength(errors, kKind, favorite.name))
        return false;
    for (int i = 0; i < favorite.shortcuts.__size; ++i) {
        const qv__Shortcut& shortcut = favorite.shortcuts.__ptr[i];
        if (!requireText(errors, shortcut.name, "name"))
            return false;
        for (int p = 0; p < shortcut.params.__size; ++p)
            if (!requireText(errors, shortcut.params.__ptr[p], "params"))
                return false;
    }
    return true;
}

void fromSoapFavorite(const qv__Favorite& from, QVFavorite& to, bool withHandle)
{
    // Shortcuts and their parameters are added in request order, which is the order kept and given
    // back.
    to.setName(from.name);
    // Only update carries the handle from the request; create leaves it unset.
    if (withHandle)
        to.setModifyDateHash(from.handle);
    for (int i = 0; i < from.shortcuts.__size; ++i) {
        const qv__Shortcut& entry = from.shortcuts.__ptr[i];
        QVShortcut shortcut(entry.name);
        for (int p = 0; p < entry.params.__size; ++p)
            shortcut.addParam(entry.params.__ptr[p]);
        to.addShortcut(shortcut);
    }
}

qv__Favorite* toSoapFavorite(struct soap* soap, const QVFavorite& from)
{
    qv__Favorite* to = soap_new_qv__Favorite(soap);
    soap_default_qv__Favorite(soap, to);
    to->name = soapText(soap, from.getName());
    to->creation_date = newSoapDateTime(soap, from.getCreateDate());
    to->modification_date = newSoapDateTime(soap, from.getModifyDate());
    to->handle = from.getModifyDateHash();
    // With no shortcuts, the array stays null with size zero, as soap_default left it.
    if (from.shortcutsSize() == 0)
        return to;
    to->shortcuts.__ptr = soap_new_qv__Shortcut(soap, static_cast<int>(from.shortcutsSize()));
    for (auto shortcut = from.shortcutsBegin(); shortcut != from.shortcutsEnd(); ++shortcut) {
        // __size is counted up while filling, so it ends equal to the number of entries written.
        qv__Shortcut& entry = to->shortcuts.__ptr[to->shortcuts.__size++];
        soap_default_qv__Shortcut(soap, &entry);
        entry.name = soapText(soap, shortcut->getName());
        if (shortcut->paramsSize() == 0)
            continue;
        // soap_malloc gives raw memory; the loop below writes each slot.
        entry.params.__ptr = static_cast<char**>(soap_malloc(soap, sizeof(char*) * shortcut->paramsSize()));
        for (auto param = shortcut->paramsBegin(); param != shortcut->paramsEnd(); ++param)
            entry.params.__ptr[entry.params.__size++] = soapText(soap, *param);
    }
    return to;
}

} // namespace

int qv__FavoriteCreate(struct soap* soap, struct qv__Favorite* favorites, struct qv__FavoriteCreateResponse& response)
{
    // A null favourite returns SOAP_NULL before the frame runs, so no session is checked and no
    // fault list is built.
    KORV_NULL_GUARD(favorites, "favorite");
    return runServiceOperation(
        soap, "qv:FavoriteCreate", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
            // Reset inside the work, which runs only after the header check has passed.
            soap_default_qv__FavoriteCreateResponse(soap, &response);
            if (!checkRequest(errors, *favorites))
                return false;
            // The connection is scoped to this work, so it ends with the call.
            DBConnection connection(*Persistence::instance());
            QVFavorite stored(connection);
            fromSoapFavorite(*favorites, stored, false);
            // answerStatus turns create's status into errors from kFavoriteAnswers, and its result
            // is the work's success value.
            return answerStatus(errors, stored.create(), kOnCreate, stored, connection, kFavoriteAnswers);
        });
}

int qv__FavoriteUpdate(struct soap* soap, struct qv__Favorite* favorites, struct qv__FavoriteUpdateResponse& response)
{
    KORV_NULL_GUARD(favorites, "favorite");
    return runServiceOperation(
        soap, "qv:FavoriteUpdate", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
            soap_default_qv__FavoriteUpdateResponse(soap, &response);
            if (!checkRequest(errors, *favorites))
                return false;
            DBConnection connection(*Persistence::instance());
            QVFavorite stored(connection);
            // true makes the request's handle part of the stored favourite before update.
            fromSoapFavorite(*favorites, stored, true);
            return answerStatus(errors, stored.update(), kOnUpdate, stored, connection, kFavoriteAnswers);
        });
}

int qv__FavoriteDelete(struct soap* soap, char* name, struct qv__FavoriteDeleteResponse& response)
{
    return runServiceOperation(
        soap, "qv:FavoriteDelete", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
            soap_default_qv__FavoriteDeleteResponse(soap, &response);
            // Unlike create and update, there is no null guard here. A null name is reported by
            // requireText as an error inside the frame.
            if (!requireText(errors, name, "name") || !checkNameLength(errors, kKind, name))
                return false;
            DBConnection connection(*Persistence::instance());
            QVFavorite stored(connection);
            stored.setName(name);
            return answerStatus(errors, stored.remove(), kOnDelete, stored, connection, kFavoriteAnswers);
        });
}

int qv__FavoriteGet(struct soap* soap, char* name, struct qv__FavoriteGetResponse& response)
{
    return runServiceOperation(soap, "qv:FavoriteGet", kDefinitionListFlags, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__FavoriteGetResponse(soap, &response);
        if (!requireText(errors, name, "name") || !checkNameLength(errors, kKind, name))
            return false;
        DBConnection connection(*Persistence::instance());
        QVFavorite stored(connection);
        stored.setName(name);
        // The response is filled only after load's status is accepted, so a failed get leaves the
        // response at its defaults.
        if (!answerStatus(errors, stored.load(true), kOnGet, stored, connection, kFavoriteAnswers))
            return false;
        response.favorites = toSoapFavorite(soap, stored);
        return true;
    });
}
