#pragma once
// Removes the out-of-sync files of a compare pair's older runs beyond the
// number the run's profile keeps (its age-oos-files setting; 0 keeps all).
// The names come from the run history of the pair's job, group and compare
// pair, oldest first; the run in progress is not recorded yet, so its file
// stays in addition. Only files inside the server's "oos" output directory
// are removed: any other listed name is logged and kept. Reports nothing to
// its caller. Used by one thread at a time.
//
//   AgeOOS(workItem).purge();
#include "app/korvessa2_0/compare/PairRunContext.h"
#include "platform/kit/RWHandleBase.h"

class AgeOOSImp;

class AgeOOS : public RWHandleBase {
public:
    explicit AgeOOS(const PairRunContext& workItem);
    ~AgeOOS() override;

    void purge();

private:
    AgeOOSImp& imp() const;
};
