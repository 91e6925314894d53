// RunJobModify: run options, a profile override, partition overrides and the
// choice of compare pairs for a prepared run, changed in the plan in one
// selection; answers the command line that runs the same, when there is one.
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/service/errors/SoapFault.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "app/korvessa2_0/service/run/KeptRunJob.h"
#include "app/korvessa2_0/service/run/OfferedCommandLine.h"
#include "soapH.h"

namespace {

const int32_t kProfileOverride = 1806;
const int32_t kOutcomeFlags = 15;
const int32_t kRunPairs = 16;

// The run flags of the request, or-ed; values that are no run flag are
// skipped.
int32_t runFlagsOf(const qv__ArrayOfRunFlags* flags)
{
    int32_t all = 0;
    for (int i = 0; flags && i < flags->__size; ++i) {
        const int32_t flag = flags->__ptr[i];
        if (flag == 1 || flag == 2 || flag == 4 || flag == 8 || flag == kOutcomeFlags || flag == kRunPairs)
            all |= flag;
    }
    return all;
}

Work::RunPairs runPairsOf(const qv__ArrayOfRunPair* pairs)
{
    Work::RunPairs chosen;
    for (int i = 0; pairs && i < pairs->__size; ++i)
        chosen.insert(RunPair(pairs->__ptr[i].group_id, pairs->__ptr[i].compare_pair_id,
                              pairs->__ptr[i].delta_run_id)); // the first of one pair stays
    return chosen;
}

// One side of an override: a partition name, else a where clause, else an
// Enscribe key range.
void fillSide(Partition& side, const char* name, const char* whereClause, const qv__EnscribePartition* keys)
{
    if (name) {
        side.setName(name);
    } else if (whereClause) {
        side.setWhereClause(whereClause);
    } else if (keys) {
        QVEnscribePartition& range = side.getEnscribePartition();
        if (keys->start_key)
            range.setStartKey(keys->start_key);
        if (keys->end_key)
            range.setEndKey(keys->end_key);
        range.setAscii(keys->is_ascii);
    }
}

Work::PartitionOverrides overridesOf(const qv__ArrayOfPartitionOverride* overrides)
{
    Work::PartitionOverrides all;
    for (int i = 0; overrides && i < overrides->__size; ++i) {
        const qv__PartitionOverride& o = overrides->__ptr[i];
        PartitionInfo info(o.group_id, o.compare_pair_id);
        fillSide(info.getSrcPartition(), o.src_partition_name, o.src_where_clause, o.src_enscribe_partition);
        fillSide(info.getTargPartition(), o.targ_partition_name, o.targ_where_clause, o.targ_enscribe_partition);
        all.emplace(RunPair(o.group_id, o.compare_pair_id, 0), info); // the first of one pair stays
    }
    return all;
}

// Loads the override profile by name; false after adding the failure.
bool loadProfile(SoapError& errors, QVProfile& profile, const DBConnection& connection)
{
    switch (profile.load(true, true)) {
    case 0:
        return true;
    case 2:
        errors.add(32, "Profile", profile.getName().c_str());
        return false;
    case 4:
        errors.add(2, "Profile", profile.getName().c_str());
        return false;
    case 6:
        addPersistenceError(errors, connection);
        return false;
    default:
        errors.add(31);
        return false;
    }
}

} // namespace

int qv__RunJobModify(struct soap* soap, ULONG64 run_job_handle, struct qv__ArrayOfNameValuePair* run_options,
                     struct qv__ArrayOfPartitionOverride* partition_overrides,
                     struct qv__ArrayOfRunFlags* compare_pair_flags, struct qv__ArrayOfRunPair* compare_pairs,
                     bool delta_processing_enabled, struct qv__RunJobModifyResponse& response)
{
    return runServiceOperation(soap, "qv:RunJobModify", kCheckAuthorization, [&](ServiceContext&, SoapError& errors) {
        soap_default_qv__RunJobModifyResponse(soap, &response);
        KeptRunJob kept(run_job_handle, errors);
        if (!kept.found())
            return false;
        RunJob& job = kept.job();
        // A list opened before goes past its end; clients open it again.
        job.setCursor(job.getComparePairs().end());
        bool commandLinePossible = true;

        const int32_t flags = runFlagsOf(compare_pair_flags);
        if (compare_pair_flags && compare_pair_flags->__size > 0 && (flags & kOutcomeFlags) != kOutcomeFlags)
            commandLinePossible = false;
        Work::RunPairs chosen;
        if (flags & kRunPairs) {
            chosen = runPairsOf(compare_pairs);
            commandLinePossible = false;
        }
        const Work::PartitionOverrides overrides = overridesOf(partition_overrides);
        if (partition_overrides && partition_overrides->__size > 0)
            commandLinePossible = false;

        std::string profileName;
        if (run_options && run_options->__size > 0) {
            RunOptions options;
            for (int i = 0; i < run_options->__size; ++i) {
                const qv__NameValuePair& entry = run_options->__ptr[i];
                if (entry.is_default && *entry.is_default)
                    continue;
                const std::string value = entry.value ? entry.value : "";
                if (entry.name == kProfileOverride) {
                    profileName = value;
                } else {
                    options.setOption(entry.name, value);
                    commandLinePossible = false;
                }
            }
            job.setRunOptions(options);
        }

        QVProfile profile;
        if (!profileName.empty()) {
            DBConnection connection(*Persistence::instance());
            profile = QVProfile(connection);
            profile.setName(profileName);
            if (!loadProfile(errors, profile, connection))
                return false;
        }

        if (job.selectComparePairs(chosen, flags, overrides, profile, delta_processing_enabled) != 0) {
            errors.add(232, job.getWork().getPlanError().c_str());
            return false;
        }
        // The profile override stays with the run job until another replaces
        // it, so the line names the one in effect, not only one sent now.
        const std::string line = commandLinePossible ? offeredCommandLine(job.getJob().getName(),
                                                                          job.getWork().getOverrideProfile().getName())
                                                     : "This execution cannot be done on the command line";
        response.command_line.__ptr = static_cast<char**>(soap_malloc(soap, sizeof(char*)));
        response.command_line.__ptr[0] = soap_strdup(soap, line.c_str());
        response.command_line.__size = 1;
        return true;
    });
}
