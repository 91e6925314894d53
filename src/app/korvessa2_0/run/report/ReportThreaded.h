#pragma once
// The report kind the system creates: safe for prints from several threads,
// each print written whole (see Report).

#include <string>

#include "app/korvessa2_0/run/report/Report.h"

class ReportThreaded : public Report {
public:
    explicit ReportThreaded(const std::string& fileName);
    ~ReportThreaded() override = default;
};
