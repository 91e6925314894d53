#include "app/korvessa2_0/defs/comparepair/QVComparePairImp.h"

#include <iterator>

namespace {

// Indexed by QVComparePairImp::FlagText.
const std::string kFlagTexts[] = {
    "Y", "N", "Y", "N", "Y", "N", "Y", "N",  // COMPARE_COLUMNS: key, hash, literal, omit
    "Y", "N", "Y", "N", "Y", "N",            // FORMATS: key, hash, literal
    "S", "T",                                // FORMATS side
    "S", "T",                                // ENSCRIBE_INFO side
    "S", "T",                                // PARTITION_INFO side
};
static_assert(std::size(kFlagTexts) == QVComparePairImp::FlagTextCount, "one text per flag");

}  // namespace

const std::string& QVComparePairImp::flagText(FlagText which) { return kFlagTexts[which]; }

QVComparePairImp::QVComparePairImp(const DBConnection& connection)
    : connection_(connection),
      profile_(connection),
      createDate_(RWDateTime::now()),
      modifyDate_(RWDateTime::now()),
      validationDate_(RWDateTime::now()),
      deltaStartTime_(RWDateTime::setNull) {}

QVComparePairImp::QVComparePairImp()
    : createDate_(RWDateTime::now()),
      modifyDate_(RWDateTime::now()),
      validationDate_(RWDateTime::now()),
      deltaStartTime_(RWDateTime::setNull) {}

QVComparePairImp::~QVComparePairImp() = default;
