#pragma once
// The settings that base profile 1 ("$base") holds in a repository of
// version 196613 and later: the value of every setting a run reads, as the
// run takes it when no profile says otherwise. The schema scripts seed the
// same rows; RepositoryUpgrade adds them to a repository made before.
#include <cstddef>
#include <cstdint>

struct BaseProfileSetting {
    int32_t paramId; // PROFILE_DETAILS.PARAM_ID, the setting's service id
    bool isText; // PARAM_TYPE "S " (STR_VAL, NULL when empty) or "I " (INT_VAL)
    int32_t intValue;
    const char* text;
};

extern const BaseProfileSetting kBaseProfileSettings[];
extern const size_t kBaseProfileSettingCount;
