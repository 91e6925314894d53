#pragma once
#include "app/korvessa2_0/core/handles/HandleObj.h"
#include "app/korvessa2_0/core/handles/HandleObjImp.h"

// One authorization session of a web-service client.
class SessionImp : public HandleObjImp {
public:
    void dump() override;
    void* getData() const { return data_; }

private:
    // Never set by the server; kept so that dump shows a value in its place.
    void* data_ = nullptr;
};

class Session : public HandleObj {
public:
    Session();
    void dump() override;
};
