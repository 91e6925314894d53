/*
 * Out-of-line virtual destructor for the list-reply item value class.
 */
#include "app/korvessa2_0/agent/reply/MetaResultObject.h"

MetaResultObject::~MetaResultObject() = default;
