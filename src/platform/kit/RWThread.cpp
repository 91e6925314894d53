#include "platform/kit/RWThread.h"

RWThread::RWThread() = default;

RWThread::RWThread(RWThreadImp* body) : RWRunnable(body) {}
