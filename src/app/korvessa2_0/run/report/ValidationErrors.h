#pragma once
// The validation's findings as an error list of the code table: the one
// place where they become error elements and message texts, for the run's
// report and for the service's answers alike.
#include "app/korvessa2_0/compare/mapping/ValidationFinding.h"
#include "app/korvessa2_0/service/errors/SoapError.h"

// A list named "Validation" with one error per finding, in order, each added
// with its parameters as the validation gave them; empty for no findings.
// Throws std::invalid_argument for a finding with more parameters than any
// code of the validation takes (six).
SoapError validationErrors(const ValidationFindings& findings);
