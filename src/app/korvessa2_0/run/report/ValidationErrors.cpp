#include "app/korvessa2_0/run/report/ValidationErrors.h"

#include <cstddef>
#include <stdexcept>

namespace {

// The most parameters a code of the validation takes.
constexpr std::size_t kMaxFindingParams = 6;

// Adds the finding with its parameters passed one by one, each as the kind
// it holds (a number or a text), so the code table formats them exactly as
// when the validation added them itself.
template <typename... Args> void addFinding(SoapError& errors, const ValidationFinding& finding, Args... args)
{
    constexpr std::size_t next = sizeof...(Args);
    if constexpr (next < kMaxFindingParams) {
        if (next < finding.params.size()) {
            const ValidationFinding::Param& param = finding.params[next];
            if (const int32_t* number = std::get_if<int32_t>(&param))
                addFinding(errors, finding, args..., *number);
            else
                addFinding(errors, finding, args..., std::get<std::string>(param).c_str());
            return;
        }
    }
    errors.add(finding.code, args...);
}

} // namespace

SoapError validationErrors(const ValidationFindings& findings)
{
    SoapError errors("Validation");
    for (const ValidationFinding& finding : findings) {
        if (finding.params.size() > kMaxFindingParams)
            throw std::invalid_argument("validation finding with more than six parameters");
        addFinding(errors, finding);
    }
    return errors;
}
