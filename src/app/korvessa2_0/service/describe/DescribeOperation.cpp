// Describe: the settings descriptions of profiles, connections, DDL expansion,
// user preferences and run options.
#include "app/korvessa2_0/service/describe/DescribeSettings.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "soapH.h"

int qv__Describe(struct soap* soap, enum qv__DescriptionType type, struct qv__DescribeResponse& response)
{
    return runServiceOperation(soap, "qv:Describe", kCheckAuthorization, [&](ServiceContext&, SoapError&) {
        soap_default_qv__DescribeResponse(soap, &response);
        describeSettings(soap, static_cast<int>(type), response);
        return true;
    });
}
