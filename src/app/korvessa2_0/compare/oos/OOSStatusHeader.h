#pragma once
// The status area at the start of an out-of-sync file (5000 spaces); it
// carries no data of its own and is the argument of COOSFileOutput::writePad.
#include "platform/kit/RWBodyBase.h"
#include "platform/kit/RWHandleBase.h"

class OOSStatusHeaderImp : public RWBodyBase { };

class OOSStatusHeader : public RWHandleBase {
public:
    OOSStatusHeader() : RWHandleBase(new OOSStatusHeaderImp) { }
};
