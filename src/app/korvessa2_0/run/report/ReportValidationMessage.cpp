#include "app/korvessa2_0/compare/mapping/Validation.h"
#include "app/korvessa2_0/run/report/Report.h"
#include "app/korvessa2_0/service/errors/SoapError.h"

void Report::writeValidationMessage(const Validation& validation)
{
    const SoapError message = validation.formatMessage();
    printf("%s\n", message.getMessage());
}
