/*
 * Builds the exception from a connection's last status: the message joins the connection's failure
 * text with what was left undone, and the code list is copied at once so it outlives the
 * connection.
 */
#include "app/korvessa2_0/core/repository/RepositoryFailure.h"

#include "app/korvessa2_0/core/repository/DBConnection.h"

RepositoryFailure::RepositoryFailure(const DBConnection& connection, const std::string& undone)
    : KorvessaException("RepositoryFailure", (connection.describeFailure() + "; " + undone).c_str()),
      codes_(codesOf(connection))
{ }

RepositoryFailure::Codes RepositoryFailure::codesOf(const DBConnection& connection)
{
    Codes codes = {{connection.getErrorCode(), connection.getErrorMessage()}};
    const long vendor1 = connection.getVendorError1();
    // A zero first back-end code ends the list, so the second is never read without the first.
    if (vendor1 != 0) {
        codes.emplace_back(static_cast<int>(vendor1), connection.getVendorMessage1());
        const long vendor2 = connection.getVendorError2();
        if (vendor2 != 0)
            codes.emplace_back(static_cast<int>(vendor2), connection.getVendorMessage2());
    }
    return codes;
}
