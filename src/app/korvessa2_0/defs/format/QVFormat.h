#pragma once
// A comparison format together with whether a precision, a scale and a
// timezone apply to it and, where a connection's datatype mapping uses it,
// their values. Copies share one body: a format put into a catalogue or a
// mapping and changed later through another copy is seen changed there too.
#include <cstdint>
#include <string>

#include "platform/kit/RWHandleBase.h"

class QVFormatImp;

class QVFormat : public RWHandleBase {
public:
    // The comparison formats; the same numbers are stored in the repository and
    // sent on the wire. 0 is "no format".
    enum Format : int32_t {
        None = 0,
        String = 1,
        StringEn = 2,
        Binary = 3,
        TimeStamp = 4,
        TimeStampTZ = 5,
        Date = 6,
        Time = 7,
        DateTime = 8,
        SmallDateTime = 9,
        Clob = 10,
        Blob = 11,
        Float = 12,
        DecFloat = 13,
        Interval = 14,
        Number = 15,
        LastFormat = Number
    };

    // Precision and scale start at -1, the timezone empty.
    QVFormat(Format format, bool hasPrecision, bool hasScale, bool hasTimezone);
    QVFormat(const QVFormat& other);
    QVFormat& operator=(const QVFormat& other);
    ~QVFormat() override;

    Format getFormat() const;
    void setFormat(Format format);
    bool hasPrecision() const;
    void setHasPrecision(bool applies);
    int32_t getPrecision() const;
    void setPrecision(int32_t precision);
    bool hasScale() const;
    void setHasScale(bool applies);
    int32_t getScale() const;
    void setScale(int32_t scale);
    bool hasTimezone() const;
    void setHasTimezone(bool applies);
    std::string getTimezone() const;
    void setTimezone(std::string timezone);

private:
    QVFormatImp& imp() const;
};
