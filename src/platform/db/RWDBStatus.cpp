/*
 * Builds a status from its parts and masks a secret text in its three messages; the codes and
 * vendor numbers are left as they are.
 */
#include "platform/db/RWDBStatus.h"

#include <utility>

RWDBStatus::RWDBStatus(ErrorCode code, std::string message, long vendorError1, std::string vendorMessage1,
                       long vendorError2, std::string vendorMessage2)
    : code_(code), message_(std::move(message)), vendorError1_(vendorError1),
      vendorMessage1_(std::move(vendorMessage1)), vendorError2_(vendorError2),
      vendorMessage2_(std::move(vendorMessage2))
{ }

namespace {
void replaceAll(std::string& text, const std::string& secret)
{
    // An empty secret is skipped: finding it would match at every position, and the loop would
    // keep inserting masks without end.
    if (secret.empty())
        return;
    // The search resumes five characters past each match, just after the inserted mask.
    for (size_t pos = text.find(secret); pos != std::string::npos; pos = text.find(secret, pos + 5))
        text.replace(pos, secret.size(), "*****");
}
} // namespace

void RWDBStatus::scrub(const std::string& secret)
{
    replaceAll(message_, secret);
    replaceAll(vendorMessage1_, secret);
    replaceAll(vendorMessage2_, secret);
}
