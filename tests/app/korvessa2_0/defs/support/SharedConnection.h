#pragma once
// A repository connection that tells how many handles share it, so that a
// test can see which objects a definition handed it to.
#include "app/korvessa2_0/core/repository/DBConnection.h"

class SharedConnection : public DBConnection {
public:
    unsigned holders() const { return bodyPointer()->references(); }
};
