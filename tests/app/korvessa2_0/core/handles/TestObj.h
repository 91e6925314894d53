#pragma once

#include <atomic>
#include <vector>

#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/handles/HandleObjImp.h"
#include "app/korvessa2_0/core/handles/SecondsClock.h"

// A handle object that counts its deletions and records its dumps by id.
class TestObjImp : public HandleObjImp {
public:
    TestObjImp(int id, std::vector<int>* dumps) : id_(id), dumps_(dumps) { }
    void dump() override
    {
        if (dumps_ != nullptr)
            dumps_->push_back(id_);
    }
    int id() const { return id_; }

private:
    int id_;
    std::vector<int>* dumps_;
};

class TestObj : public HandleObj {
public:
    explicit TestObj(int id, std::atomic<int>* deletions = nullptr, std::vector<int>* dumps = nullptr)
        : HandleObj(new TestObjImp(id, dumps)), deletions_(deletions)
    { }
    ~TestObj() override
    {
        if (deletions_ != nullptr)
            ++*deletions_;
    }
    void dump() override { body().dump(); }
    int id() const { return static_cast<TestObjImp&>(body()).id(); }

private:
    std::atomic<int>* deletions_;
};

// A clock that tests set by hand.
struct ManualClock {
    std::atomic<int64_t> now{1700000000};
    SecondsClock clock()
    {
        return [this] { return now.load(); };
    }
};
