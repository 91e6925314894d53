// A file layer over SQLite's default one for the databases an agent reads.
// SQLite reads a page per system call (a 4 KB pread). Once the reads of a
// database file run in order (near enough: a page may come before its
// neighbour), this layer reads ahead in one larger read (32 KB, doubling to
// 256 KB while the order holds) and serves the following pages from it.
// A scan of rows of a few hundred bytes reads a page every dozen rows: the
// row-hash agent of such a table spent about a quarter less CPU. Row checks in
// key order, a few rows apart, read one leaf page after the next: with 1 % of
// a table's rows checked, a confirm agent spent a fifth to a third less CPU
// per check. Reads far apart (key look-ups spread over the table) go
// straight to the file.
//
// Bytes read ahead are served only within the read transaction that read
// them: any lock change (rollback journal) or write-ahead-log index lock
// (WAL) drops them, and so does any write. Within one read transaction the
// pages SQLite reads from the database file do not change: writers wait for
// the shared lock, and a checkpoint writes only pages the reader takes from
// the log.
#pragma once

// The layer's name for sqlite3_open_v2, registering it on first use (not as
// the default); null when it cannot be registered.
const char* readAheadVfsName();
