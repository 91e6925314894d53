/*
 * Builds a Report whose body is a ReportThreadedImp, so every print takes that body's mutex.
 */
#include "app/korvessa2_0/run/report/ReportThreaded.h"

#include "app/korvessa2_0/run/report/ReportThreadedImp.h"

ReportThreaded::ReportThreaded(const std::string& fileName) : Report(new ReportThreadedImp(fileName))
{ }
