/*
 * Prints every finding of the validation as the single message text of a "Validation" error list,
 * followed by one newline.
 */
#include "app/korvessa2_0/compare/mapping/Validation.h"
#include "app/korvessa2_0/run/report/Report.h"
#include "app/korvessa2_0/run/report/ValidationErrors.h"

void Report::writeValidationMessage(const Validation& validation)
{
    const SoapError message = validationErrors(validation.findings());
    printf("%s\n", message.getMessage());
}
