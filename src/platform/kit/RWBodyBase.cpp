/*
 * The virtual destructor is defined out of line, so handles can delete any derived body through an
 * RWBodyBase pointer.
 */
#include "platform/kit/RWBodyBase.h"

RWBodyBase::~RWBodyBase() = default;
