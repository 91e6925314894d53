#include "agent/KeyOrderCheck.h"

#include "app/korvessa/colcmp.h"
#include "app/korvessa2_0/defs/format/FormatNames.h"

KeyOrderCheck::KeyOrderCheck(const RowLayout& layout, bool nullsHigh)
    : keyCount_(layout.keyCount), nullsHigh_(nullsHigh), previous_(layout.keyCount), previousNull_(layout.keyCount, 0)
{
    for (size_t i = 0; i < keyCount_; ++i)
        compareTypes_.push_back(compTypeOfFormat(layout.image[i].format));
}

bool KeyOrderCheck::next(const RowEncoder& encoder)
{
    const size_t n = keyCount_;
    bool inOrder = true;
    if (havePrevious_) {
        C_ColumnValue source[64], target[64];
        int types[64];
        int slots = int(n < 64 ? n : 64);
        for (int i = 0; i < slots; ++i) {
            const std::string* current = encoder.keyValue(size_t(i));
            source[i] = C_ColumnValue{previousNull_[i] || previous_[i].empty()
                                          ? nullptr
                                          : reinterpret_cast<const unsigned char*>(previous_[i].data()),
                                      previousNull_[i] ? int(COLCMP_NULL_LENGTH) : int(previous_[i].size()), 1, i};
            target[i] = C_ColumnValue{
                !current || current->empty() ? nullptr : reinterpret_cast<const unsigned char*>(current->data()),
                current ? int(current->size()) : int(COLCMP_NULL_LENGTH), 1, i};
            types[i] = compareTypes_[i];
        }
        C_ColumnLocator locator{};
        locator.count = slots;
        locator.sourceValues = source;
        locator.targetValues = target;
        locator.compareTypes = types;
        locator.rowHashSlot = -1;
        inOrder = COLCMP_compareRows(&locator, nullptr, nullsHigh_ ? 1 : 0) <= 0;
    }
    for (size_t i = 0; i < n; ++i) {
        const std::string* current = encoder.keyValue(i);
        previousNull_[i] = current == nullptr;
        if (current)
            previous_[i].assign(*current);
    }
    havePrevious_ = true;
    return inOrder;
}
