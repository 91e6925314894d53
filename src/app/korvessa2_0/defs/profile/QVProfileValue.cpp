/*
 * Converts a setting's text to a 32-bit integer, clamping values out of range.
 */
#include "app/korvessa2_0/defs/profile/QVProfileValue.h"

#include "app/korvessa2_0/defs/repository/RecordSteps.h"

int32_t QVProfileValue::getIntValue() const
{
    return RecordSteps::toInt(value_);
}
