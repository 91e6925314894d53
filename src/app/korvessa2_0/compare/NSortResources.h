#pragma once
// The sort-memory request of one work item: on acquire, reserves both sides'
// sorts when the run sorts on the server, and otherwise says it is not
// needed. Waiting for memory is counted in the run factory's sort waiters and
// kept in the work item (waiting mark, retry count, last retry time) from one
// attempt of the run to the next. Runs on the work item's run thread.
//
//   NSortResources request(workItem);
//   request.acquire();
//   switch (request.getStatus()) { case 0: ...sort with request.getReservation()...
//                                   case 1: ...sleep, try again with a new request...
//                                   case 3: ...fail with request.getMessage()... case 4: ...no sort... }
#include <string>

#include "app/korvessa2_0/compare/NSortMemory.h"
#include "app/korvessa2_0/compare/PairRunContext.h"

class NSortResources {
public:
    enum Status { reserved = 0, notNow = 1, refused = 3, notNeeded = 4 };

    explicit NSortResources(const PairRunContext& workItem);
    // Releases the reservation (the streams that used it are gone by then).
    ~NSortResources();
    NSortResources(const NSortResources&) = delete;
    NSortResources& operator=(const NSortResources&) = delete;

    void acquire();
    int getStatus() const { return status_; }
    const std::string& getMessage() const { return message_; }
    NSortMemory& getReservation() { return reservation_; }

private:
    void stopWaiting();

    NSortMemory reservation_;
    PairRunContext workItem_;
    int status_ = notNeeded;
    std::string message_;
};
