#pragma once
// The settings descriptions that Describe answers: which settings exist, their
// labels, types, ranges, allowed values and defaults. The profile settings
// show the default profile's values, copied in once per process.

#include <stdsoap2.h>

struct qv__DescribeResponse;

// Points the response at the tables of the type (0 to 4); any other type
// leaves the response as it is (name 0, no groups).
void describeSettings(struct soap* soap, int type, qv__DescribeResponse& response);

// Builds the tables and copies the default profile's values into their
// defaults, once per process; later calls only see that it is done.
void initDescribeTables();
