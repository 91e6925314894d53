#pragma once
// What one client may take of the serving pool. A serving thread is a scarce
// thing (eight of them serve every client), so each limit keeps one client
// from holding one longer, or making it work harder, than a real request needs.

namespace ServingLimits {

// A kept-alive client that sends nothing gives its thread back after this long.
const int kIdleSeconds = 60;
// A new connection must send its first byte within this long of its accept.
const int kFirstByteSeconds = 2;
// From the first byte of a request to its last.
const int kRequestSeconds = 30;
// While accepted connections wait for a thread, a request that stalls this
// long gives its thread to them (the connection is closed).
const int kStallWhileOthersWaitMs = 500;
// Request size (headers not counted); far above any request of this service.
const long long kMaxRequestBytes = 16LL * 1024 * 1024;
// Accepted connections waiting for a serving thread; past it a new one is
// closed at once.
const unsigned kMaxWaitingConnections = 256;
// Work of the runtime's element scan (see RequestScan).
const unsigned kMaxAttributesPerElement = 256;
const unsigned kMaxNamespacesInScope = 1024;
const unsigned kMaxDepth = 256;
// How long the serving threads have to come back once the stop has ended the
// listener, the housekeeper and the running jobs (the thread that asked the
// stop waits for those); the clean-up goes on without those that have not.
const int kStopGraceMs = 3000;
// Serving threads that wait on an agent manager (handshake, agent start) lend
// their places: the pool gets one more thread per such wait, up to this many
// in all, so that other clients are still answered (ServingThreadLoan).
const int kMaxSpareThreads = 16;
// The longest a serving thread waits in one go, so that it sees a stop or
// waiting connections.
const int kWaitSliceMs = 200;

} // namespace ServingLimits
