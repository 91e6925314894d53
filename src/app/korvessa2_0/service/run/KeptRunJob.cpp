/*
 * Holds a run job for the length of one service call. The constructor keeps the handle's entry in
 * the factory and checks that the caller owns it. Only then does it take the job's mutex. The
 * destructor acts only when found_ is set: it lets the mutex go first, then either deletes the
 * entry or unkeeps it.
 */
#include "app/korvessa2_0/service/run/KeptRunJob.h"

#include "app/korvessa2_0/core/handles/HandleMgrJanitorBadHandle.h"
#include "app/korvessa2_0/run/jobs/RunJobFactory.h"

KeptRunJob::KeptRunJob(uint64_t handle, uint64_t caller, SoapError& errors) : handle_(handle), job_(std::string())
{
    RunJobFactory* factory = RunJobFactory::getInstance();
    try {
        job_ = factory->keepRunJob(handle);
    } catch (const HandleMgrJanitorBadHandle&) {
        errors.add(4, "Run Job");
        return;
    }
    // On an owner mismatch the keep just taken is undone here. The destructor does nothing while
    // found_ is false.
    if (job_.getOwner() != caller) {
        factory->unKeepRunJob(handle);
        job_ = RunJob(std::string());
        errors.add(4, "Run Job");
        return;
    }
    found_ = true;
    calling_ = std::make_unique<RWMutexLock::LockGuard>(job_.getMutex());
}

KeptRunJob::~KeptRunJob()
{
    if (!found_)
        return;
    // The lock is released before the entry is unkept or deleted.
    calling_.reset();
    RunJobFactory* factory = RunJobFactory::getInstance();
    if (remove_)
        factory->deleteRunJob(handle_);
    else
        factory->unKeepRunJob(handle_);
}
