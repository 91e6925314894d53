/*
 * Decodes the text once on construction into a body that frees the buffer when the body is
 * destroyed.
 */
#include "app/korvessa2_0/run/oosxml/Base64Data.h"

#include <cstdlib>

#include "app/korvessa2_0/run/oosxml/Base64.h"

Base64DataImp::Base64DataImp(const std::string& text)
{
    data = base64Decode(text, length);
}

Base64DataImp::~Base64DataImp()
{
    std::free(data);
}

Base64Data::Base64Data(const std::string& text) : RWHandleBase(new Base64DataImp(text))
{ }
