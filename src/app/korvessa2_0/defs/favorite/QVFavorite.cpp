/*
 * A handle that forwards everything to its shared QVFavoriteImp body. The accessors read and write
 * the body's fields directly, and the four operations run the body's repository steps. Because
 * copies share one body, a change made through one copy is seen through every other copy.
 */
#include "app/korvessa2_0/defs/favorite/QVFavorite.h"

#include <utility>

#include "app/korvessa2_0/defs/favorite/QVFavoriteImp.h"

QVFavorite::QVFavorite(const DBConnection& connection) : RWHandleBase(new QVFavoriteImp(connection))
{ }
QVFavorite::QVFavorite() : RWHandleBase(new QVFavoriteImp())
{ }
QVFavorite::QVFavorite(const QVFavorite& other) = default;
QVFavorite& QVFavorite::operator=(const QVFavorite& other) = default;
QVFavorite::~QVFavorite() = default;

QVFavoriteImp& QVFavorite::imp() const
{
    return static_cast<QVFavoriteImp&>(body());
}

std::string QVFavorite::getName() const
{
    return imp().name_;
}
void QVFavorite::setName(std::string name)
{
    imp().name_ = std::move(name);
}
void QVFavorite::addShortcut(const QVShortcut& shortcut)
{
    imp().shortcuts_.push_back(shortcut);
}
size_t QVFavorite::shortcutsSize() const
{
    return imp().shortcuts_.size();
}
QVFavorite::Shortcuts::const_iterator QVFavorite::shortcutsBegin() const
{
    return imp().shortcuts_.cbegin();
}
QVFavorite::Shortcuts::const_iterator QVFavorite::shortcutsEnd() const
{
    return imp().shortcuts_.cend();
}
uint32_t QVFavorite::getModifyDateHash() const
{
    return imp().modifyDateHash_;
}
// Lets a client supply the change token from an earlier load, which the next update compares with
// the stored MODIFY_DATE.
void QVFavorite::setModifyDateHash(uint32_t hash)
{
    imp().modifyDateHash_ = hash;
}
RWDateTime QVFavorite::getCreateDate() const
{
    return imp().createDate_;
}
RWDateTime QVFavorite::getModifyDate() const
{
    return imp().modifyDate_;
}

int QVFavorite::create()
{
    return imp().create();
}
int QVFavorite::load(bool byName)
{
    return imp().load(byName);
}
int QVFavorite::update()
{
    return imp().update();
}
int QVFavorite::remove()
{
    return imp().remove();
}
