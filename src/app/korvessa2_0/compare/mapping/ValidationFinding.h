#pragma once
// What the validation found: one entry per failure it reports, an error code
// of the service's code table with its parameters in the order the code's
// parameter list takes them (numbers as numbers, so that the caller formats
// them with the code's own conversions). The validation only lists them; the
// service turns them into its error list and the run's report into a line.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

struct ValidationFinding {
    using Param = std::variant<int32_t, std::string>;

    int32_t code = 0;
    std::vector<Param> params;
};

using ValidationFindings = std::vector<ValidationFinding>;
