#pragma once

#include <string>

// The toolkit's error class: carries one text, read back with why().
class RWxmsg {
public:
    explicit RWxmsg(const char* text);
    explicit RWxmsg(const std::string& text);
    virtual ~RWxmsg();

    const char* why() const;

private:
    std::string text_;
};
