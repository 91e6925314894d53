/*
 * Builds the process-wide default profile at start-up and frees it; the pooled connection lives
 * only in the inner scope, so it is released before anything is logged.
 */
#include "app/korvessa2_0/defs/profile/DefaultProfile.h"

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/defs/profile/QVProfileImp.h"

const char* const DefaultProfile::NAME = "$system-default";
QVProfile* DefaultProfile::profile_ = nullptr;

bool DefaultProfile::load()
{
    int status;
    {
        DBConnection pooled(*Persistence::instance());
        DBConnection none;

        // A second load deletes the earlier profile first, so pointers taken from get() before it
        // no longer point to a live profile.
        destroy();
        profile_ = new QVProfile(pooled);

        {
            DBTransaction transaction(pooled);
            profile_->setName(NAME);
            status = profile_->load(true, true);
            transaction.commit();
        }
        // The profile lives as long as the server and must not keep a pooled
        // connection out of the pool.
        profile_->setDBConnection(none);
    }
    // Any status other than NotFound is logged as a connection problem.
    if (status == QVProfileImp::Success)
        return true;
    if (status == QVProfileImp::NotFound)
        Logger::log(logger, Logger::Error, 0,
                    "Could not load default profile because it was not found in the repository.");
    else
        Logger::log(logger, Logger::Error, 0,
                    "Could not load default profile because connection errors occurred while "
                    "connecting to the repository.");
    return false;
}

QVProfile* DefaultProfile::get()
{
    return profile_;
}

void DefaultProfile::destroy()
{
    delete profile_;
    profile_ = nullptr;
}
