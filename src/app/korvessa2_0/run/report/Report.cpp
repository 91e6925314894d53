/*
 * Forwards each Report call to the ReportImp body that the handle holds, and imp() casts body()
 * down to it. printf gathers its arguments into a va_list and takes the same vprintf path, so both
 * entry points end in the body's single write.
 */
#include "app/korvessa2_0/run/report/Report.h"

#include "app/korvessa2_0/run/report/ReportImp.h"

Report::Report(const std::string& fileName) : RWHandleBase(new ReportImp(fileName))
{ }

Report::Report(ReportImp* body) : RWHandleBase(body)
{ }

ReportImp& Report::imp() const
{
    return static_cast<ReportImp&>(body());
}

bool Report::open()
{
    return imp().open();
}

bool Report::close()
{
    return imp().close();
}

bool Report::printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const bool result = imp().vprintf(format, args);
    va_end(args);
    return result;
}

bool Report::vprintf(const char* format, va_list args)
{
    return imp().vprintf(format, args);
}

std::string Report::getLastError() const
{
    return imp().getLastError();
}

void Report::setFileName(const std::string& fileName)
{
    imp().setFileName(fileName);
}

std::string Report::getFileName() const
{
    return imp().getFileName();
}
