/*
 * Handle side of the agent protocol document: each call here forwards to the IpcXmlImp body
 * reached through imp(), so handles made by copying or assignment build, serialise and parse the
 * same shared document.
 */
#include "app/korvessa2_0/agent/xml/IpcXml.h"

#include "app/korvessa2_0/agent/xml/IpcXmlImp.h"

IpcXml::IpcXml() : RWHandleBase(new IpcXmlImp())
{ }
IpcXml::IpcXml(const IpcXml& other) : RWHandleBase(other)
{ }

IpcXml& IpcXml::operator=(const IpcXml& other)
{
    RWHandleBase::operator=(other);
    return *this;
}

IpcXml::~IpcXml() = default;

IpcXmlImp& IpcXml::imp() const
{
    return static_cast<IpcXmlImp&>(body());
}

bool IpcXml::serialize(DYNBUF& buffer, int32_t reserve)
{
    return imp().serialize(buffer, reserve);
}
bool IpcXml::parse(const char* text)
{
    return imp().parse(text);
}
bool IpcXml::parseBuffer(const DYNBUF& buffer)
{
    return imp().parseBuffer(buffer);
}
xmlNodePtr IpcXml::getRoot() const
{
    return imp().getRoot();
}
