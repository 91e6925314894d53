#pragma once

#include <pthread.h>

#include "platform/kit/RWxmsg.h"

// One value of T per thread; a thread that never set it reads T().
// A thread's value is destroyed when the thread ends.
template <class T> class RWTThreadLocal {
public:
    RWTThreadLocal()
    {
        if (pthread_key_create(&key_, &destroyValue) != 0)
            throw RWxmsg("Cannot create thread-local storage");
    }
    ~RWTThreadLocal()
    {
        delete static_cast<T*>(pthread_getspecific(key_));
        pthread_key_delete(key_);
    }
    RWTThreadLocal(const RWTThreadLocal&) = delete;
    RWTThreadLocal& operator=(const RWTThreadLocal&) = delete;

    RWTThreadLocal& operator=(const T& value)
    {
        getValue() = value;
        return *this;
    }

    operator T() const { return getValue(); }

    T& getValue() const
    {
        T* value = static_cast<T*>(pthread_getspecific(key_));
        if (!value) {
            value = new T();
            pthread_setspecific(key_, value);
        }
        return *value;
    }

private:
    static void destroyValue(void* value) { delete static_cast<T*>(value); }

    pthread_key_t key_;
};
