/*
 * Implements MetaStats as a handle over one MetaStatsImp body. The default constructor allocates a
 * fresh body, copying and assignment go through RWHandleBase so that copies share it, and each
 * accessor reads or writes one field of that body. Because bodies are shared, a setter called
 * through one copy changes what every copy reads.
 */
#include "app/korvessa2_0/agent/reply/MetaStats.h"

#include "platform/kit/RWBodyBase.h"

// Holds every value with its default: each counter starts at 0 and the side flag starts true.
class MetaStatsImp : public RWBodyBase {
public:
    int64_t rows = 0;
    int64_t rb = 0;
    int64_t rhb = 0;
    int64_t rowsSkipped = 0;
    int64_t blocksSkipped = 0;
    // The two message counters are 32-bit, and every other counter is 64-bit.
    int32_t ipcRcnt = 0;
    int64_t ipcRb = 0;
    int64_t ipcRcb = 0;
    int32_t ipcWcnt = 0;
    int64_t ipcWb = 0;
    int64_t ipcWcb = 0;
    int64_t rhfcnt = 0;
    int64_t rhft = 0;
    int64_t ipccnt = 0;
    int64_t ipct = 0;
    int64_t frcnt = 0;
    int64_t frt = 0;
    int64_t totcnt = 0;
    int64_t tott = 0;
    bool isSource = true;
};

// Allocates a body in which every counter is 0 and the side flag is true.
MetaStats::MetaStats() : RWHandleBase(new MetaStatsImp())
{ }
// Shares other's body rather than making a new one.
MetaStats::MetaStats(const MetaStats& other) : RWHandleBase(other)
{ }
MetaStats& MetaStats::operator=(const MetaStats& other)
{
    // After assignment, this handle shares other's body.
    RWHandleBase::operator=(other);
    return *this;
}
MetaStats::~MetaStats() = default;

MetaStatsImp& MetaStats::imp() const
{
    // The static_cast holds because the default constructor is the only place a body is made, and
    // it always makes a MetaStatsImp.
    return static_cast<MetaStatsImp&>(body());
}

// Zeroes the nineteen counters in the shared body, so every copy sees them zeroed, and leaves
// isSource as it was.
void MetaStats::clear()
{
    MetaStatsImp& s = imp();
    s.rows = 0;
    s.rb = 0;
    s.rhb = 0;
    s.rowsSkipped = 0;
    s.blocksSkipped = 0;
    s.ipcRcnt = 0;
    s.ipcRb = 0;
    s.ipcRcb = 0;
    s.ipcWcnt = 0;
    s.ipcWb = 0;
    s.ipcWcb = 0;
    s.rhfcnt = 0;
    s.rhft = 0;
    s.ipccnt = 0;
    s.ipct = 0;
    s.frcnt = 0;
    s.frt = 0;
    s.totcnt = 0;
    s.tott = 0;
}

bool MetaStats::isSource() const
{
    return imp().isSource;
}
void MetaStats::setSource(bool isSource)
{
    // Like every setter, this writes the shared body, so all copies see the new side.
    imp().isSource = isSource;
}
int64_t MetaStats::getRows() const
{
    return imp().rows;
}
void MetaStats::setRows(int64_t value)
{
    imp().rows = value;
}
int64_t MetaStats::getRb() const
{
    return imp().rb;
}
void MetaStats::setRb(int64_t value)
{
    imp().rb = value;
}
int64_t MetaStats::getRhb() const
{
    return imp().rhb;
}
void MetaStats::setRhb(int64_t value)
{
    imp().rhb = value;
}
int64_t MetaStats::getRowsSkipped() const
{
    return imp().rowsSkipped;
}
void MetaStats::setRowsSkipped(int64_t value)
{
    imp().rowsSkipped = value;
}
int64_t MetaStats::getBlocksSkipped() const
{
    return imp().blocksSkipped;
}
void MetaStats::setBlocksSkipped(int64_t value)
{
    imp().blocksSkipped = value;
}
int32_t MetaStats::getIpcRcnt() const
{
    return imp().ipcRcnt;
}
void MetaStats::setIpcRcnt(int32_t value)
{
    imp().ipcRcnt = value;
}
int64_t MetaStats::getIpcRb() const
{
    return imp().ipcRb;
}
void MetaStats::setIpcRb(int64_t value)
{
    imp().ipcRb = value;
}
int64_t MetaStats::getIpcRcb() const
{
    return imp().ipcRcb;
}
void MetaStats::setIpcRcb(int64_t value)
{
    imp().ipcRcb = value;
}
int32_t MetaStats::getIpcWcnt() const
{
    return imp().ipcWcnt;
}
void MetaStats::setIpcWcnt(int32_t value)
{
    imp().ipcWcnt = value;
}
int64_t MetaStats::getIpcWb() const
{
    return imp().ipcWb;
}
void MetaStats::setIpcWb(int64_t value)
{
    imp().ipcWb = value;
}
int64_t MetaStats::getIpcWcb() const
{
    return imp().ipcWcb;
}
void MetaStats::setIpcWcb(int64_t value)
{
    imp().ipcWcb = value;
}
int64_t MetaStats::getRhfcnt() const
{
    return imp().rhfcnt;
}
void MetaStats::setRhfcnt(int64_t value)
{
    imp().rhfcnt = value;
}
int64_t MetaStats::getRhft() const
{
    return imp().rhft;
}
void MetaStats::setRhft(int64_t value)
{
    imp().rhft = value;
}
int64_t MetaStats::getIpccnt() const
{
    return imp().ipccnt;
}
void MetaStats::setIpccnt(int64_t value)
{
    imp().ipccnt = value;
}
int64_t MetaStats::getIpct() const
{
    return imp().ipct;
}
void MetaStats::setIpct(int64_t value)
{
    imp().ipct = value;
}
int64_t MetaStats::getFrcnt() const
{
    return imp().frcnt;
}
void MetaStats::setFrcnt(int64_t value)
{
    imp().frcnt = value;
}
int64_t MetaStats::getFrt() const
{
    return imp().frt;
}
void MetaStats::setFrt(int64_t value)
{
    imp().frt = value;
}
int64_t MetaStats::getTotcnt() const
{
    return imp().totcnt;
}
void MetaStats::setTotcnt(int64_t value)
{
    imp().totcnt = value;
}
int64_t MetaStats::getTott() const
{
    return imp().tott;
}
void MetaStats::setTott(int64_t value)
{
    imp().tott = value;
}
