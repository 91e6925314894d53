// The memory of SQLite's page caches: one pool for the whole process, in a
// mapping marked for huge pages (see HugePages.h). A scan fills its
// connection's cache (2 MB) page by page; each page was a malloc and, on the
// virtual machines agents run on, a first-touch fault of 10-25 us: 10-20 ms
// of an agent's CPU. The pool is touched once when SQLite lays out its slots.
// Pages that do not fit (a larger page size, the pool used up) come from
// malloc as before.
#pragma once

// Sets the pool up where the kernel offers huge pages; call before SQLite is
// first used (it takes the setting only before it initialises). Answers
// whether the pool is in use.
bool usePageCachePool();
