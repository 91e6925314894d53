#include "app/korvessa2_0/defs/profile/DefaultProfile.h"

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/profile/QVProfile.h"
#include "app/korvessa2_0/defs/profile/QVProfileImp.h"

namespace {
QVProfile* defaultProfile = nullptr;
}

bool loadDefaultProfile() {
  int status;
  {
    DBConnection pooled(*Persistence::instance());
    DBConnection none;

    deleteDefaultProfile();
    defaultProfile = new QVProfile(pooled);

    {
      DBTransaction transaction(pooled);
      defaultProfile->setName("$system-default");
      status = defaultProfile->load(true, true);
      transaction.commit();
    }
    // The profile lives as long as the server; it must not keep a pooled
    // connection out of the pool. The pooled one goes back here.
    defaultProfile->setDBConnection(none);
  }
  if (status == QVProfileImp::Success) return true;
  if (status == QVProfileImp::NotFound)
    Logger::log(logger, Logger::Error, 0,
                "Could not load default profile because it was not found in the repository.");
  else
    Logger::log(logger, Logger::Error, 0,
                "Could not load default profile because connection errors occurred while "
                "connecting to the repository.");
  return false;
}

QVProfile* getDefaultProfile() { return defaultProfile; }

void deleteDefaultProfile() {
  delete defaultProfile;
  defaultProfile = nullptr;
}
