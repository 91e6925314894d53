#pragma once
// One column of a compare pair: its name, its datatype as the database
// reports it with the datatype number, and the comparison format with its
// precision, scale and timezone. Copies share one body: a column taken from a
// pair and changed changes the pair's column.
#include <cstdint>
#include <string>

#include "app/korvessa2_0/defs/format/QVFormat.h"
#include "platform/kit/RWHandleBase.h"

class QVColumnImp;

class QVColumn : public RWHandleBase {
public:
    // An empty column: datatype number 3000 (unknown), format 0, precision
    // and scale -1.
    QVColumn();
    explicit QVColumn(std::string name);
    QVColumn(const QVColumn& other);
    QVColumn& operator=(const QVColumn& other);
    ~QVColumn() override;

    std::string getName() const;
    void setName(std::string name);
    std::string getDatatype() const;
    void setDatatype(std::string datatype);
    int32_t getDatatypeNumber() const;
    void setDatatypeNumber(int32_t number);
    QVFormat::Format getFormat() const;
    void setFormat(QVFormat::Format format);
    int32_t getPrecision() const;
    void setPrecision(int32_t precision);
    int32_t getScale() const;
    void setScale(int32_t scale);
    std::string getTimezone() const;
    void setTimezone(std::string timezone);

private:
    QVColumnImp& imp() const;
};
