#pragma once
// The body of RHS_DBSort (see RHS_DBSort.h). Two threads touch it: the runner
// (constructor, connect, start, nextRow, stop, cancel, destructor) and the
// reader. Shared between them: the state and the error (RHSImp's locks), the
// stop request (stop lock), the queue and the run state. The slowed-down
// flag, the resume count and the statistics fields are the reader's alone:
// the queue-full hook runs on the reader's thread.
#include <cstdint>
#include <memory>

#include "app/korvessa2_0/agent/channel/QVMgr.h"
#include "app/korvessa2_0/agent/channel/RHSAgent.h"
#include "app/korvessa2_0/agent/reply/MetaResult.h"
#include "app/korvessa2_0/engine/TableInfo.h"
#include "app/korvessa2_0/compare/rowhash/DeltaSkipDecision.h"
#include "app/korvessa2_0/compare/rowhash/KeyOrderCheck.h"
#include "app/korvessa2_0/compare/rowhash/QBuffer.h"
#include "app/korvessa2_0/compare/rowhash/RHSImp.h"
#include "app/korvessa2_0/compare/rowhash/RowBuffers.h"
#include "app/korvessa2_0/defs/connection/QVConnection.h"
#include "platform/kit/RWMutexLock.h"
#include "platform/kit/RWThreadAttribute.h"
#include "platform/kit/RWThreadFunction.h"

class RHS_DBSortImp : public RHSImp {
public:
    RHS_DBSortImp(int side, const PairRunContext& workItem);
    RHS_DBSortImp(int side, const QBuffer& queue, const PairRunContext& workItem);
    ~RHS_DBSortImp() override;

    RowBuffer nextRow() override { return rows_.next(); }
    RowBuffersImp* rowCursor() override { return &rows_.cursor(); }
    int connect() override;
    int start() override;
    int stop() override;
    int cancel() override;
    RHSAgent& getAgent() override { return agent_; }
    TableInfo& getTableInfo() override { return tableInfo_; }
    void shareDeltaSkipDecision(const DeltaSkipDecision& decision) override { deltaDecision_ = decision; }

    const QBuffer& getQueue() const { return queue_; }

    // The reader thread's body.
    void reader();
    // Runs on the reader's thread when its write first finds the queue full.
    void onQueueFull();
    // Fetches the agent's statistics when an interval has passed; false only
    // when a fetch failed.
    bool statsDue(uint64_t rows);
    bool getStats();
    bool getDeltaInfo();

private:
    void init();
    // The reader's loop: false when it ended through an error; sets
    // toldToStop when the run state answered stop.
    bool readBlocks(bool& toldToStop);
    // Walks the length fields of a block: its row count, or -1 when a length
    // field or a row runs past the end.
    static int64_t countRows(const unsigned char* data, int32_t length);
    // Whether the reader may ask for the next block before it has queued the
    // one that took the rows to rowsAfterBlock: not when statistics are due
    // first or a stop was asked for.
    bool askEarly(uint64_t rowsAfterBlock);
    bool isStopRequested();
    void failFromException(const char* text, const char* line);
    // Starts, on the agent's session, the row-hash query the request
    // describes; notes whether it carries this side's base change ids.
    bool startQuery(AgentRequest request);
    // Starts the agent, its session and the log-on: false with the error set.
    bool openSession();
    // Delta processing: whether the agent left out every partition of this
    // side unchanged since the base run (its delta information says so),
    // and, once the side told that it skipped, whether the other side's word
    // makes this side read its rows after all.
    bool agentSkippedAll() const;
    bool otherSideReads();
    // Starts the query again, without the base's change ids, in a new agent
    // session; the report says why.
    bool readWhole(const std::string& why);
    unsigned long parent() const { return getCreatorThreadHash(); }
    unsigned long self() const;
    uintptr_t agentIdentity() const;

    QVConnection connection_;
    QBuffer queue_;
    RowBuffers rows_;
    QVMgr manager_;
    RHSAgent agent_;
    RWThreadAttribute threadAttribute_;
    RWThreadFunction reader_;
    std::unique_ptr<MetaResult> tableMetadata_;
    TableInfo tableInfo_;
    // The database sorts: each block is checked for key order before the
    // merge sees it. Not for a stream that feeds the server's sort.
    bool checkKeyOrder_ = false;
    std::unique_ptr<KeyOrderCheck> keyOrder_;
    bool slowedDown_ = false;
    uint32_t resumeCount_ = 0;
    int32_t statsIntervalSeconds_ = 0;
    uint64_t statsIntervalRows_ = 0;
    int64_t lastStatsTime_ = -1;
    uint64_t lastStatsRows_ = 0;
    RWMutexLock stopLock_;
    bool stopRequested_ = false;
    // Shared with the other side's reader by the runner; alone until then.
    DeltaSkipDecision deltaDecision_;
    // The query under way carries the base's change ids of this side: its
    // agent may leave rows out.
    bool queryWithBase_ = false;
};
