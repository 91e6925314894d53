/*
 * Base64DataImp holds the decoded buffer and its length. Base64Data is the handle over it, and it
 * reads the buffer through imp() without copying it.
 */
#pragma once
// The bytes decoded from a base64 text (base64Decode), owned until the last
// copy goes.
#include <cstddef>
#include <string>

#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class Base64DataImp : public RWBodyBase {
public:
    explicit Base64DataImp(const std::string& text);
    ~Base64DataImp() override;
    Base64DataImp(const Base64DataImp&) = delete;
    Base64DataImp& operator=(const Base64DataImp&) = delete;

    // This is nullptr when base64Decode could not allocate. In that case length stays 0, and the
    // destructor's free is then harmless.
    unsigned char* data = nullptr;
    size_t length = 0;
};

class Base64Data : public RWHandleBase {
public:
    explicit Base64Data(const std::string& text);

    const unsigned char* getData() const { return imp().data; }
    size_t getLength() const { return imp().length; }

private:
    // The cast holds because the only constructor creates a Base64DataImp body.
    Base64DataImp& imp() const { return static_cast<Base64DataImp&>(body()); }
};
