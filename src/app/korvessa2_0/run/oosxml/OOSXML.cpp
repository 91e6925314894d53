#include "app/korvessa2_0/run/oosxml/OOSXML.h"

#include "app/korvessa2_0/run/oosxml/OOSXMLImp.h"

// Each call is forwarded to the OOSXMLImp body. The copy, assignment and destructor defaults share
// that body between copies through RWHandleBase.
OOSXML::OOSXML(const std::string& oosFile, const std::string& outputDirectory, const std::string& outputFileName,
               int32_t chunkSize)
    : RWHandleBase(new OOSXMLImp(oosFile, outputDirectory, outputFileName, chunkSize))
{ }
OOSXML::OOSXML(const OOSXML& other) = default;
OOSXML& OOSXML::operator=(const OOSXML& other) = default;
OOSXML::~OOSXML() = default;

OOSXMLImp& OOSXML::imp() const
{
    return static_cast<OOSXMLImp&>(body());
}

int64_t OOSXML::generate()
{
    return imp().generate();
}
int32_t OOSXML::getStatus() const
{
    return imp().getStatus();
}
std::string OOSXML::getErrorText() const
{
    return imp().getErrorText();
}
