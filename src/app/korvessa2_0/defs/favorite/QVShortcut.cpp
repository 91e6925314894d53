/*
 * Each accessor reaches the body through imp(), and copying or assigning copies only the handle,
 * so a name, parameter or id set through one copy is seen by every copy.
 */
#include "app/korvessa2_0/defs/favorite/QVShortcut.h"

#include <utility>

#include "app/korvessa2_0/defs/favorite/QVShortcutImp.h"

QVShortcut::QVShortcut() : RWHandleBase(new QVShortcutImp())
{ }
QVShortcut::QVShortcut(std::string name) : RWHandleBase(new QVShortcutImp(std::move(name)))
{ }
QVShortcut::QVShortcut(const QVShortcut& other) = default;
QVShortcut& QVShortcut::operator=(const QVShortcut& other) = default;
QVShortcut::~QVShortcut() = default;

QVShortcutImp& QVShortcut::imp() const
{
    return static_cast<QVShortcutImp&>(body());
}

std::string QVShortcut::getName() const
{
    return imp().name_;
}
void QVShortcut::setName(std::string name)
{
    imp().name_ = std::move(name);
}
void QVShortcut::addParam(std::string param)
{
    imp().params_.push_back(std::move(param));
}
size_t QVShortcut::paramsSize() const
{
    return imp().params_.size();
}
// Both iterators point into the shared vector, so an addParam through any copy may invalidate
// them.
QVShortcut::Params::const_iterator QVShortcut::paramsBegin() const
{
    return imp().params_.cbegin();
}
QVShortcut::Params::const_iterator QVShortcut::paramsEnd() const
{
    return imp().params_.cend();
}
int32_t QVShortcut::getShortcutId() const
{
    return imp().shortcutId_;
}
void QVShortcut::setShortcutId(int32_t id)
{
    imp().shortcutId_ = id;
}
