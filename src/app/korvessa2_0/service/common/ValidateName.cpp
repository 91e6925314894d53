/*
 * Checks a name's length, then each byte against a 256-entry table of allowed bytes built once.
 * The first failing check adds its code and ends the check.
 */
#include "app/korvessa2_0/service/common/ValidateName.h"

#include <array>
#include <cstring>

#include "app/korvessa2_0/service/errors/SoapError.h"

namespace {

// Built once on first use (a function-local static: the initialisation runs
// under the runtime's lock shared by every caller) and only read afterwards.
const std::array<bool, 256>& allowedBytes()
{
    static const std::array<bool, 256> allowed = [] {
        std::array<bool, 256> set{};
        for (int c = 'A'; c <= 'Z'; ++c)
            set[c] = true;
        for (int c = 'a'; c <= 'z'; ++c)
            set[c] = true;
        for (int c = '0'; c <= '9'; ++c)
            set[c] = true;
        // The backslash is in the set as well.
        for (unsigned char c : {'_', '.', '$', '=', '\\'})
            set[c] = true;
        return set;
    }();
    return allowed;
}

} // namespace

bool validateName(SoapError& errors, const char* kind, const char* name, unsigned maximumLength)
{
    const std::array<bool, 256>& allowed = allowedBytes();
    // A null name is read as empty but skips the empty-name error, so it passes.
    const char* text = name ? name : "";
    const size_t length = std::strlen(text);
    if (length == 0 && name) {
        errors.add(177, kind, text);
        return false;
    }
    // Length is checked before the bytes, so a long name with bad bytes gets only 179.
    if (length > maximumLength) {
        errors.add(179, kind, static_cast<int>(maximumLength), text);
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        // Casting to unsigned char makes bytes of 128 and above index the table instead of going
        // negative; all of them are false.
        if (!allowed[static_cast<unsigned char>(text[i])]) {
            errors.add(177, kind, text);
            return false;
        }
    }
    return true;
}
