/*
 * Holds what QVShortcut copies share: the name, the parameter texts in the order added, and the
 * SHORTCUT_ID, which is 0 until set; only QVShortcut reaches it.
 */
#pragma once
// Body of a QVShortcut.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/kit/RWBodyBase.h"

class QVShortcutImp : public RWBodyBase {
public:
    QVShortcutImp() = default;
    explicit QVShortcutImp(std::string name) : name_(std::move(name)) { }
    ~QVShortcutImp() override = default;

private:
    friend class QVShortcut;

    std::string name_;
    int32_t shortcutId_ = 0;
    std::vector<std::string> params_;
};
