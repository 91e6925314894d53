#pragma once
// The server-wide bound on open definition lists. Each open list keeps one
// pooled repository connection until it is closed or its metadata session
// ends; so that half of the pool always remains for runs and other calls, at
// most kMaxOpenDefinitionLists lists are open at once. A place is taken
// before a list takes its connection and given back when the list goes.

#include <atomic>
#include <memory>
#include <utility>

constexpr int kMaxOpenDefinitionLists = 10;

class DefinitionListPlace {
public:
    // Takes a place; when all are taken throws HandleMgrNoMoreHandles with
    // "No free definition list handles: ".
    DefinitionListPlace();
    ~DefinitionListPlace();
    DefinitionListPlace(const DefinitionListPlace&) = delete;
    DefinitionListPlace& operator=(const DefinitionListPlace&) = delete;

    // Places taken in the whole server.
    static int taken();

private:
    static std::atomic<int> taken_;
};

// A definition list that holds its place for as long as it lives; the list
// table of a metadata session deletes it on close or with the session. The
// place is taken by the caller before the list's repository connection.
template <class List> class PlacedDefinitionList : public List {
public:
    template <class... Args>
    explicit PlacedDefinitionList(std::unique_ptr<DefinitionListPlace> place, Args&&... args)
        : List(std::forward<Args>(args)...), place_(std::move(place))
    { }

private:
    std::unique_ptr<DefinitionListPlace> place_;
};
