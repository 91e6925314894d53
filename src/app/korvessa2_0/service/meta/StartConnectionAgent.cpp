/*
 * Turns a manager's datatype catalogue into the wire array of GetDbDatatypes. startConnectionAgent
 * reads the catalogue kept for the manager; when that is empty, loadCatalogue starts a session
 * agent, logs it on, removes it, and the catalogue is read again. toSoapDatatypes then builds one
 * entry per datatype, with fillFormat describing each target format of that datatype's
 * default-format conversion. Every string and optional value is allocated in the soap call's
 * memory.
 */
#include "app/korvessa2_0/service/meta/StartConnectionAgent.h"

#include <string>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSync.h"
#include "app/korvessa2_0/agent/channel/RHSAgentSyncTable.h"
#include "app/korvessa2_0/agent/meta/MetaSession.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"
#include "app/korvessa2_0/defs/format/QVConnectionDatatypes.h"
#include "app/korvessa2_0/service/errors/SoapFault.h"
#include "soapH.h"

namespace {

bool* soapTrue(struct soap* soap)
{
    // Optional wire fields are pointers, so setting one means allocating it in the call's memory;
    // a null pointer means absent.
    bool* flag = static_cast<bool*>(soap_malloc(soap, sizeof(bool)));
    *flag = true;
    return flag;
}

int* soapInt(struct soap* soap, int value)
{
    int* number = static_cast<int*>(soap_malloc(soap, sizeof(int)));
    *number = value;
    return number;
}

char* soapCopy(struct soap* soap, const std::string& text)
{
    return soap_strdup(soap, text.c_str());
}

// Loads the manager's catalogue through a temporary agent of the session:
// started, logged on as the source side, removed. False with the codes added
// when the start or the logon failed.
bool loadCatalogue(SoapError& errors, MetaSession& session, const QVMgr& manager, const QVConnection& connection)
{
    // Every path removes this connection again, so no agent is left in the session.
    const uint64_t agent = session.newConnection(manager);
    if (!session.startAgent(agent)) {
        errors.add(16, connection.getMgrName().c_str(), static_cast<int>(connection.getPort()));
        addAgentError(errors, session, agent);
        session.removeConnection(agent);
        return false;
    }
    const std::string user = connection.getAttribute(QVConnection::Username);
    const std::string password = connection.getAttribute(QVConnection::Password);
    // A successful logon is what fills the manager's catalogue.
    if (!session.logon(agent, user.c_str(), password.c_str(), true)) {
        errors.add(28);
        addAgentError(errors, session, agent);
        session.removeConnection(agent);
        return false;
    }
    session.removeConnection(agent);
    return true;
}

// One offered comparison format F of a datatype whose default format is D and
// whose connection mapping is `selected` (format 0 when none).
void fillFormat(struct soap* soap, qv__ConnectionComparisonFormat& entry, QVFormat::Format format,
                QVFormat::Format defaultFormat, const QVConversion& conversion, const QVFormat& catalogued,
                const QVFormat& selected)
{
    soap_default_qv__ConnectionComparisonFormat(soap, &entry);
    entry.format_type = static_cast<qv__ComparisonFormatType>(fromFormat(format));
    entry.format_name = soapCopy(soap, formatName(format));
    // The default target comes from the conversion with the key flag false, and the key target
    // with it true.
    entry.default_format_type =
        static_cast<qv__ComparisonFormatType>(fromFormat(conversion.getConversionFormat(format, false)));
    entry.key_format_type =
        static_cast<qv__ComparisonFormatType>(fromFormat(conversion.getConversionFormat(format, true)));
    entry.order = soapInt(soap, conversion.getOrder(format));
    if (format == defaultFormat)
        entry.is_default = soapTrue(soap);
    // Format None never counts as selected, so a datatype without a mapping marks no format.
    const bool isSelected = selected.getFormat() != QVFormat::None && selected.getFormat() == format;
    if (isSelected)
        entry.is_selected = soapTrue(soap);
    if (catalogued.hasPrecision()) {
        entry.has_precision = soapTrue(soap);
        // Only the selected format carries the mapping's precision; all others get -1. For
        // example, a selected precision of 10 gives 10 there and -1 on every other format.
        entry.precision = soapInt(soap, isSelected && selected.getPrecision() != -1 ? selected.getPrecision() : -1);
    }
    if (catalogued.hasScale()) {
        entry.has_scale = soapTrue(soap);
        // Scale follows the same rule as precision.
        entry.scale = soapInt(soap, isSelected && selected.getScale() != -1 ? selected.getScale() : -1);
    }
    if (catalogued.hasTimezone())
        entry.has_timezone = soapTrue(soap);
    // A timezone value is sent only for the selected format, and only when it is non-empty.
    if (isSelected && !selected.getTimezone().empty())
        entry.timezone = soapCopy(soap, selected.getTimezone());
}

qv__ArrayOfConnectionDatatypeInfo* toSoapDatatypes(struct soap* soap, const QVConnectionDatatypes& catalogue,
                                                   const QVConnection& connection)
{
    // The array is allocated even for an empty catalogue, so the caller always receives a non-null
    // array.
    qv__ArrayOfConnectionDatatypeInfo* array = soap_new_qv__ArrayOfConnectionDatatypeInfo(soap);
    soap_default_qv__ArrayOfConnectionDatatypeInfo(soap, array);
    const QVConnectionDatatypes::DatatypeNumbers& numbers = catalogue.getDatatypeNumbers();
    if (numbers.empty())
        return array;
    array->__ptr = soap_new_qv__ConnectionDatatypeInfo(soap, static_cast<int>(numbers.size()));
    // The map orders the names ascending.
    for (const auto& [name, number] : numbers) {
        qv__ConnectionDatatypeInfo& info = array->__ptr[array->__size++];
        soap_default_qv__ConnectionDatatypeInfo(soap, &info);
        info.datatype = soapCopy(soap, name);
        info.datatype_number = number;
        // The formats offered for a datatype are the targets of its default format's conversion.
        const QVFormat::Format defaultFormat = catalogue.getDefaultFormat(number);
        const QVConversion& conversion = catalogue.getConversion(defaultFormat);
        const QVFormat selected = connection.getDatatypeFormat(name);
        const QVConversion::Targets& targets = conversion.getTargets();
        // With no targets, the entry keeps a null formats array.
        if (targets.empty())
            continue;
        info.formats.__ptr = soap_new_qv__ConnectionComparisonFormat(soap, static_cast<int>(targets.size()));
        // The set orders the formats ascending.
        for (QVFormat::Format format : targets)
            fillFormat(soap, info.formats.__ptr[info.formats.__size++], format, defaultFormat, conversion,
                       catalogue.getFormat(format), selected);
    }
    return array;
}

} // namespace

bool startConnectionAgent(struct soap* soap, qv__ArrayOfConnectionDatatypeInfo*& datatypes, SoapError& errors,
                          MetaSession& session, const QVConnection& connection)
{
    const QVMgr manager(connection);
    // The sync entry is looked up per manager address, so every caller for the same manager sees
    // the same catalogue.
    RHSAgentSync sync = RHSAgentSyncTable::get(manager);
    // Read as kept: no fetch through a session of its own.
    QVConnectionDatatypes catalogue = sync.getDatatypes(nullptr);
    // Only an empty catalogue triggers a load. If the logon succeeds but the catalogue is still
    // empty, an empty array is returned as success.
    if (catalogue.isEmpty()) {
        if (!loadCatalogue(errors, session, manager, connection))
            return false;
        catalogue = sync.getDatatypes(nullptr);
    }
    // datatypes is assigned only here, so a failed load leaves it untouched.
    datatypes = toSoapDatatypes(soap, catalogue, connection);
    return true;
}
