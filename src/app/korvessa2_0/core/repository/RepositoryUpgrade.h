#pragma once
// Brings a repository made by an older schema script up to the one the
// scripts make now, at start-up, after the version check admitted it. The
// control row's CURRENT_VERSION (the repository's own version) tells what is
// missing; each step and the new version are written in one transaction, so
// a failed step leaves the repository as it was.
//
//   196612 -> 196613: base profile 1 gets the settings of BaseProfileSettings
//                     that it does not hold yet (settings it holds stay).
//   any version:      the table RUNS_UNDER_WAY, when missing (a repository of
//                     196612 made before the table existed), as the back
//                     end's schema script makes it.
#include <cstdint>

class Persistence;

class RepositoryUpgrade {
public:
    static constexpr uint64_t BASE_PROFILE_VERSION = 0x30005;

    // True when the repository is up to date afterwards; a failure is logged.
    static bool run(Persistence& persistence);
};
