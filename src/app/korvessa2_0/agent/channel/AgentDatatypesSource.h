#pragma once
// Makes format fixing (QVComparePair::fixFormats) read the datatype
// catalogues that the managers' RHSAgentSync companions cache, fetching an
// empty one through a metadata session when asked to. Called once by the
// start-up, after the RHSAgentSyncTable exists.
void installAgentDatatypesSource();
