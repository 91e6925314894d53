#pragma once
// The two ways an error list can refuse an add: a code without a descriptor,
// and a descriptor with a parameter kind it cannot take.

#include "app/korvessa2_0/core/exception/KorvessaException.h"

class SoapErrorNoSerializer : public KorvessaException {
public:
    SoapErrorNoSerializer();
    explicit SoapErrorNoSerializer(const char* message);
    SoapErrorNoSerializer(const SoapErrorNoSerializer& other) = default;
    static SoapErrorNoSerializer make(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

class SoapErrorParamType : public KorvessaException {
public:
    SoapErrorParamType();
    explicit SoapErrorParamType(const char* message);
    SoapErrorParamType(const SoapErrorParamType& other) = default;
    static SoapErrorParamType make(const char* format, ...) __attribute__((format(printf, 1, 2)));
};
