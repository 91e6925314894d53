/*
 * Moves a wire connection into a QVConnection and checks the fields that a started connection
 * needs. copySoapConnection copies the header fields, the recognised options, and for each named
 * datatype its first selected format. checkSoapConnection tests the name, the manager name and the
 * port, in that order. takeStoredPassword fills a missing password from the repository's stored
 * connection of the same name, but only when the manager name and port also match.
 */
#include "app/korvessa2_0/service/meta/CopySoapConnection.h"

#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"
#include "app/korvessa2_0/service/common/PortRange.h"
#include "app/korvessa2_0/service/common/RequiredText.h"
#include "soapH.h"

namespace {

bool isTrue(const bool* flag)
{
    // A null flag counts as false.
    return flag && *flag;
}

// The datatype's first selected format, or null.
const qv__ConnectionComparisonFormat* selectedFormat(const qv__ConnectionDatatypeInfo& datatype)
{
    // The first selected format wins. With formats [unselected, A selected, B selected], A is
    // returned and B is ignored.
    for (int i = 0; i < datatype.formats.__size; ++i)
        if (isTrue(datatype.formats.__ptr[i].is_selected))
            return &datatype.formats.__ptr[i];
    return nullptr;
}

} // namespace

bool copySoapConnection(QVConnection& connection, const qv__Connection& conn)
{
    // A null name or manager name becomes an empty string, while the type and description are set
    // only when present.
    connection.setName(conn.conn.name ? conn.conn.name : "");
    connection.setMgrName(conn.conn.mgr_name ? conn.conn.mgr_name : "");
    connection.setPort(conn.conn.port);
    if (conn.conn.type)
        connection.setType(conn.conn.type);
    if (conn.conn.description)
        connection.setDescription(conn.conn.description);
    for (int i = 0; i < conn.options.__size; ++i) {
        const qv__NameValuePair& option = conn.options.__ptr[i];
        // Unknown option names map to NoAttribute and are dropped, as are options with a null
        // value.
        const QVConnection::QVConnectionAttribute attribute =
            QVConnection::toAttribute(static_cast<int32_t>(option.name));
        if (attribute != QVConnection::NoAttribute && option.value)
            connection.setAttribute(attribute, option.value);
    }
    // Without a datatype list, the header fields and options are all that is copied.
    if (!conn.datatypes)
        return true;
    for (int i = 0; i < conn.datatypes->__size; ++i) {
        const qv__ConnectionDatatypeInfo& datatype = conn.datatypes->__ptr[i];
        const qv__ConnectionComparisonFormat* chosen = selectedFormat(datatype);
        // A datatype with no selected format or no name is skipped and keeps whatever format the
        // connection had.
        if (!chosen || !datatype.datatype)
            continue;
        // Null capability flags count as false; precision, scale and timezone are applied below
        // only when present.
        QVFormat format(toFormat(static_cast<int32_t>(chosen->format_type)), isTrue(chosen->has_precision),
                        isTrue(chosen->has_scale), isTrue(chosen->has_timezone));
        if (chosen->precision)
            format.setPrecision(*chosen->precision);
        if (chosen->scale)
            format.setScale(*chosen->scale);
        if (chosen->timezone)
            format.setTimezone(chosen->timezone);
        connection.setDatatypeFormat(datatype.datatype, format);
    }
    // Every path through this function returns true.
    return true;
}

bool checkSoapConnection(SoapError& errors, const qv__Connection& conn)
{
    // The checks short-circuit, stopping at the first one that fails.
    return requireText(errors, conn.conn.name, "name") && requireText(errors, conn.conn.mgr_name, "mgr-name") &&
           checkManagerPort(errors, conn.conn.port);
}

void takeStoredPassword(QVConnection& connection)
{
    // A password sent by the client is kept as it is.
    if (!connection.getAttribute(QVConnection::Password).empty())
        return;
    Persistence* persistence = Persistence::instance();
    // With no repository, or one that is not valid, the connection stays as the client sent it.
    if (!persistence || !persistence->isValid())
        return;
    DBConnection repository(*persistence);
    QVConnection stored(repository);
    stored.setName(connection.getName());
    // Any failure to load (no such name, repository down) leaves the
    // connection without a password, as the client sent it.
    if (stored.load(true, true) != 0)
        return;
    // The stored password applies only to the same endpoint. A stored connection with the same
    // name but a different port gives no password.
    if (stored.getMgrName() != connection.getMgrName() || stored.getPort() != connection.getPort())
        return;
    const std::string password = stored.getAttribute(QVConnection::Password);
    if (!password.empty())
        connection.setAttribute(QVConnection::Password, password);
}
