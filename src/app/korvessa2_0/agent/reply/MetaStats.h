#pragma once
// An agent's row-hash statistics of one side, as its "stats" reply gives
// them: every value starts at 0, and the side flag starts true (source).
// Copies share one body.
#include <cstdint>

#include "platform/kit/RWHandleBase.h"

class MetaStatsImp;

class MetaStats : public RWHandleBase {
public:
    MetaStats();
    MetaStats(const MetaStats& other);
    MetaStats& operator=(const MetaStats& other);
    ~MetaStats() override;

    // Sets every value to 0; the side flag stays.
    void clear();

    // True when the statistics are the source side's.
    bool isSource() const;
    void setSource(bool isSource);
    // rows hashed ("stats" rows)
    int64_t getRows() const;
    void setRows(int64_t value);
    // row bytes ("stats" rb)
    int64_t getRb() const;
    void setRb(int64_t value);
    // row-hash bytes ("stats" rhb)
    int64_t getRhb() const;
    void setRhb(int64_t value);
    // rows skipped by delta processing
    int64_t getRowsSkipped() const;
    void setRowsSkipped(int64_t value);
    // blocks skipped by delta processing
    int64_t getBlocksSkipped() const;
    void setBlocksSkipped(int64_t value);
    // messages the agent read ("ipc" rcnt)
    int32_t getIpcRcnt() const;
    void setIpcRcnt(int32_t value);
    // bytes the agent read ("ipc" rb)
    int64_t getIpcRb() const;
    void setIpcRb(int64_t value);
    // compressed bytes the agent read
    int64_t getIpcRcb() const;
    void setIpcRcb(int64_t value);
    // messages the agent wrote ("ipc" wcnt)
    int32_t getIpcWcnt() const;
    void setIpcWcnt(int32_t value);
    // bytes the agent wrote
    int64_t getIpcWb() const;
    void setIpcWb(int64_t value);
    // compressed bytes the agent wrote
    int64_t getIpcWcb() const;
    void setIpcWcb(int64_t value);
    // row-hash fetches ("timings")
    int64_t getRhfcnt() const;
    void setRhfcnt(int64_t value);
    // row-hash fetch time
    int64_t getRhft() const;
    void setRhft(int64_t value);
    // messaging count
    int64_t getIpccnt() const;
    void setIpccnt(int64_t value);
    // messaging time
    int64_t getIpct() const;
    void setIpct(int64_t value);
    // further count the agent reports
    int64_t getFrcnt() const;
    void setFrcnt(int64_t value);
    // further time the agent reports
    int64_t getFrt() const;
    void setFrt(int64_t value);
    // total count
    int64_t getTotcnt() const;
    void setTotcnt(int64_t value);
    // total time
    int64_t getTott() const;
    void setTott(int64_t value);

private:
    MetaStatsImp& imp() const;
};
