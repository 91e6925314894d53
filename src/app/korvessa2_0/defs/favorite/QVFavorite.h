#pragma once
// A favourite: a named list of shortcuts that a client keeps on the server.
// The name is unique and never changes; shortcuts and their parameters come
// back in the order they were stored. Copies share one body. No locks: a
// favourite is used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/korvessa2_0/core/repository/DBConnection.h"
#include "app/korvessa2_0/defs/favorite/QVShortcut.h"
#include "platform/kit/RWDateTime.h"
#include "platform/kit/RWHandleBase.h"

class QVFavoriteImp;

class QVFavorite : public RWHandleBase {
public:
    using Shortcuts = std::vector<QVShortcut>;

    // A new favourite whose repository operations use the connection.
    explicit QVFavorite(const DBConnection& connection);
    // A new favourite on a repository connection that is not valid.
    QVFavorite();
    QVFavorite(const QVFavorite& other);
    QVFavorite& operator=(const QVFavorite& other);
    ~QVFavorite() override;

    std::string getName() const;
    void setName(std::string name);
    // Appends a handle on the shortcut's body.
    void addShortcut(const QVShortcut& shortcut);
    size_t shortcutsSize() const;
    Shortcuts::const_iterator shortcutsBegin() const;
    Shortcuts::const_iterator shortcutsEnd() const;
    // Change token: the hash of MODIFY_DATE as the last load read it.
    uint32_t getModifyDateHash() const;
    void setModifyDateHash(uint32_t hash);
    // The dates as last read; null for a favourite never loaded.
    RWDateTime getCreateDate() const;
    RWDateTime getModifyDate() const;

    // Repository operations, each one transaction on the favourite's repository
    // connection; they answer QVFavoriteImp::Status codes. Create stores the
    // favourite with its shortcuts and parameters; load (by name, or by id)
    // appends the stored shortcuts in order; update needs the change token of a
    // load and replaces every shortcut and parameter; remove deletes them all.
    int create();
    int load(bool byName);
    int update();
    int remove();

private:
    QVFavoriteImp& imp() const;
};
