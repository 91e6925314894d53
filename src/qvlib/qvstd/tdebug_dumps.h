// Trace dumps of the table definition, the column definition and the record
// header: a start line, one line per field, an end line. Nothing is written
// while tracing is off or a trace module list is set.
#ifndef QVLIB_QVSTD_TDEBUG_DUMPS_H
#define QVLIB_QVSTD_TDEBUG_DUMPS_H

#include "qvlib/qvstd/col_def.h"
#include "qvlib/qvstd/file_def.h"
#include "qvlib/qvstd/std_rec_hdr.h"

void TDEBUG_dumpColumnDef(const col_def* col);
void TDEBUG_dumpStdRecHdr(const std_rec_hdr* hdr);
// withColumns: list the columns after `cols` (each column's own dump follows
// its index when the settings were read and the structures flag is on).
void TDEBUG_dumpFileDef(const file_def* table, int withColumns);

#endif
