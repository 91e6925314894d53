#pragma once
// The common base of the counters records of live statistics, so that a
// handle of any kind can hand out its record (StatsHandle::stats), and a
// handle of a known kind the record of that kind.

struct StatsCounters { };
