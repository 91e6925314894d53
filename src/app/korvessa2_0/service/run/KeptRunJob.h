#pragma once
// The run-job lookup every operation on a run-job handle starts with: the
// handle's run job is kept in the factory's table (so the janitor spares it)
// and its own mutex is held for the rest of the call, so two calls on one
// handle take turns. At the end of the call the mutex is let go and the entry
// goes back to the idle set, or is removed from the table when the call asked
// for it (RunJob).
//
//   KeptRunJob kept(handle, context.authorizationHandle(), errors);
//   if (!kept.found())
//       return false;                 // code 4 "Run Job" is in the list
//   kept.job().getWork() ...

#include <cstdint>
#include <memory>

#include "app/korvessa2_0/run/jobs/RunJob.h"
#include "app/korvessa2_0/service/errors/SoapError.h"

class KeptRunJob {
public:
    // An unknown or expired handle, or one that another session prepared
    // (its owner is not `caller`, the caller's authorization handle), adds
    // code 4 with "Run Job"; found() is false then and nothing is kept.
    KeptRunJob(uint64_t handle, uint64_t caller, SoapError& errors);
    ~KeptRunJob();
    KeptRunJob(const KeptRunJob&) = delete;
    KeptRunJob& operator=(const KeptRunJob&) = delete;

    bool found() const { return found_; }
    RunJob& job() { return job_; }
    // The entry leaves the table at the end of the call instead of going idle.
    void removeAtEnd() { remove_ = true; }

private:
    uint64_t handle_;
    bool found_ = false;
    bool remove_ = false;
    RunJob job_;
    std::unique_ptr<RWMutexLock::LockGuard> calling_;
};
