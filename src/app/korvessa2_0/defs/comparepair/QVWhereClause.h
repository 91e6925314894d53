#pragma once
// An SQL partition of one side of a compare pair: a predicate (without the
// word WHERE) and the partition's name. Copies share one body.
#include <string>

#include "platform/kit/RWHandleBase.h"

class QVWhereClauseImp;

class QVWhereClause : public RWHandleBase {
public:
    QVWhereClause();
    QVWhereClause(const QVWhereClause& other);
    QVWhereClause& operator=(const QVWhereClause& other);
    ~QVWhereClause() override;

    std::string getWhereClause() const;
    void setWhereClause(std::string whereClause);
    std::string getName() const;
    void setName(std::string name);

private:
    QVWhereClauseImp& imp() const;
};
