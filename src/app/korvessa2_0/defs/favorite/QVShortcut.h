#pragma once
// One shortcut of a favourite: a name with an ordered list of parameter
// texts, which the server stores and gives back without reading them.
// Copies share one body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/RWHandleBase.h"

class QVShortcutImp;

class QVShortcut : public RWHandleBase {
public:
    using Params = std::vector<std::string>;

    QVShortcut();
    explicit QVShortcut(std::string name);
    QVShortcut(const QVShortcut& other);
    QVShortcut& operator=(const QVShortcut& other);
    ~QVShortcut() override;

    std::string getName() const;
    void setName(std::string name);
    void addParam(std::string param);
    size_t paramsSize() const;
    Params::const_iterator paramsBegin() const;
    Params::const_iterator paramsEnd() const;
    // SHORTCUT_ID of the row a load read the shortcut from (set by the load
    // only, read by the load of its parameters).
    int32_t getShortcutId() const;
    void setShortcutId(int32_t id);

private:
    QVShortcutImp& imp() const;
};
