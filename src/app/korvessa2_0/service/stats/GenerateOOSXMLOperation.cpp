// FinishedStatsGenerateOOSXML: the out-of-sync file of one finished compare-pair
// run as out-of-sync XML files under the data directory, written on the
// serving thread, and their place recorded in the pair run's row.
#include "app/korvessa2_0/core/config/Hierarchy.h"
#include "app/korvessa2_0/core/repository/DBTransaction.h"
#include "app/korvessa2_0/core/repository/Persistence.h"
#include "app/korvessa2_0/defs/comparepair/QVComparePair.h"
#include "app/korvessa2_0/defs/group/QVGroup.h"
#include "app/korvessa2_0/defs/job/QVJob.h"
#include "app/korvessa2_0/run/oosxml/OOSXML.h"
#include "app/korvessa2_0/run/oosxml/OOSXMLWriterLock.h"
#include "app/korvessa2_0/service/common/DefinitionListOperations.h"
#include "app/korvessa2_0/service/errors/SoapFault.h"
#include "app/korvessa2_0/service/frame/OperationFrame.h"
#include "app/korvessa2_0/stats/history/QVComparePairRuns.h"
#include "soapH.h"

namespace {

// Out-of-sync records per chunk file.
const int32_t kChunkRecords = 500;

// Answers for the load statuses of the definitions the files are named after.
bool loadGroup(SoapError& errors, QVGroup& group, const DBConnection& connection)
{
    // The status of this first load is not checked; it fills in the name so that the errors of the
    // second, full load can name the group.
    group.load(false, false); // by id, for the name only
    // Status 2 answers error 32 and status 4 answers error 2, each naming the group. Status 6 is a
    // database failure, and any other status gives 31.
    switch (group.load(true, true)) {
    case 0:
        return true;
    case 2:
        errors.add(32, "Group", group.getName().c_str());
        return false;
    case 4:
        errors.add(2, "Group", group.getName().c_str());
        return false;
    case 6:
        addPersistenceError(errors, connection);
        return false;
    default:
        errors.add(31);
        return false;
    }
}

bool loadComparePair(SoapError& errors, QVComparePair& pair, const DBConnection& connection)
{
    // Each definition type numbers its load statuses its own way: a database failure is 6 for a
    // group, 8 for a compare pair and 10 for a job.
    switch (pair.load(1)) {
    case 0:
        return true;
    case 4:
        errors.add(2, "Compare Pair", pair.getName().c_str());
        return false;
    case 8:
        addPersistenceError(errors, connection);
        return false;
    default:
        errors.add(31);
        return false;
    }
}

bool loadJob(SoapError& errors, QVJob& job, const DBConnection& connection)
{
    switch (job.load(false, true)) {
    case 0:
        return true;
    case 4:
        errors.add(2, "Job", job.getName().c_str());
        return false;
    case 10:
        addPersistenceError(errors, connection);
        return false;
    default:
        errors.add(31);
        return false;
    }
}

} // namespace

int qv__FinishedStatsGenerateOOSXML(struct soap* soap, struct qv__RunId* run_id,
                                    struct qv__FinishedStatsGenerateOOSXMLResponse& response)
{
    // A null run_id is refused ahead of the operation frame.
    KORV_NULL_GUARD(run_id, "run_id");
    // Needs both an authorization and a metadata session, unlike the read-only statistics calls.
    return runServiceOperation(
        soap, "qv:FinishedStatsGenerateOOSXML", kCheckAuthorization | kCheckMetaSession,
        [&](ServiceContext&, SoapError& errors) {
            soap_default_qv__FinishedStatsGenerateOOSXMLResponse(soap, &response);
            const int runNum = run_id->run_id, groupNum = run_id->group_num, pairNum = run_id->compare_pair_num;
            // All three numbers must be set, because only a single compare-pair run has an
            // out-of-sync file. A partial id answers error 171 with the three numbers, the same
            // error an unknown run gets.
            if (runNum == 0 || groupNum == 0 || pairNum == 0) {
                errors.add(171, runNum, groupNum, pairNum);
                return false;
            }
            DBConnection connection(*Persistence::instance());
            QVComparePairRuns pairRun(connection);
            pairRun.setRunId(static_cast<uint32_t>(runNum));
            pairRun.setGroupNum(static_cast<uint32_t>(groupNum));
            pairRun.setComparePairNum(static_cast<uint32_t>(pairNum));
            // ExactRun loads the row with exactly these three numbers. Status 3 (no such run)
            // gives the same error 171 as a partial id.
            switch (pairRun.load(QVComparePairRuns::ExactRun)) {
            case 0:
                break;
            case 1:
                addPersistenceError(errors, connection);
                return false;
            case 3: // no such compare-pair run
                errors.add(171, runNum, groupNum, pairNum);
                return false;
            default:
                errors.add(31);
                return false;
            }
            const std::string oosFile = pairRun.getOOSFileName();
            // A pair run without an out-of-sync file has nothing to convert, so it answers error
            // 182.
            if (oosFile.empty()) {
                errors.add(182);
                return false;
            }

            // Group, compare pair and job are loaded for their names, which place the files in the
            // directory hierarchy. The pair is looked up under its group's name, so the group must
            // load first.
            QVGroup group(connection);
            group.setId(static_cast<int32_t>(pairRun.getGroupId()));
            if (!loadGroup(errors, group, connection))
                return false;
            QVComparePair pair(connection);
            pair.setGroupName(group.getName());
            pair.setId(static_cast<int32_t>(pairRun.getComparePairId()));
            if (!loadComparePair(errors, pair, connection))
                return false;
            QVJob job(connection);
            job.setId(static_cast<int32_t>(pairRun.getJobId()));
            if (!loadJob(errors, job, connection))
                return false;

            // The place is named from the job, the run, the group and the pair. Its run id carries
            // only the run number, with the group and pair numbers set to 0.
            Hierarchy place("oosxml", job.getName(), RunID(static_cast<uint32_t>(runNum), 0, 0), group.getName(),
                            pair.getName(), "oosxml", 0);
            const std::string directory = place.getDirectory();
            // The directories are made before anything is written; a failure answers error 181
            // with the reason and the directory.
            if (!place.createDirectories()) {
                errors.add(181, place.getLastError().c_str(), directory.c_str());
                return false;
            }
            {
                // The writer lock for this exact run, group and pair lasts only for this block, so
                // it is released once the files are written and before the database update.
                OOSXMLWriterLock writing(RunID(static_cast<uint32_t>(runNum), static_cast<uint32_t>(groupNum),
                                               static_cast<uint32_t>(pairNum)));
                OOSXML xml(oosFile, directory, place.getFileName(), kChunkRecords);
                // A negative result means failure. Status 2 is reported against the directory
                // (error 181), status 3 against the out-of-sync input file (error 180), and
                // anything else is 31.
                if (xml.generate() < 0) {
                    const std::string why = xml.getErrorText();
                    if (xml.getStatus() == 2)
                        errors.add(181, why.c_str(), directory.c_str());
                    else if (xml.getStatus() == 3)
                        errors.add(180, why.c_str(), oosFile.c_str());
                    else
                        errors.add(31);
                    return false;
                }
            }

            // The recorded name is the hierarchy's file name with ".oosxml" added; for example,
            // "pair" is stored as "pair.oosxml".
            const std::string fileName = place.getFileName() + ".oosxml";
            // The row is updated in its own transaction on the same connection, begun only after
            // the files exist, so a failed write never records a place.
            DBTransaction transaction(connection);
            QVComparePairRuns recorded(transaction);
            recorded.setOOSXMLDirectory(directory);
            recorded.setOOSXMLFileName(fileName);
            recorded.setRunId(static_cast<uint32_t>(runNum));
            recorded.setGroupNum(static_cast<uint32_t>(groupNum));
            recorded.setComparePairNum(static_cast<uint32_t>(pairNum));
            // A failed begin, a non-zero update status or a commit that is not valid all answer
            // with the transaction's database error. The files already written stay in the
            // directory.
            if (transaction.beginFailed() || recorded.updateOOSXMLFile() != 0 || !transaction.commit().isValid()) {
                addPersistenceError(errors, transaction);
                return false; // the transaction's end rolls back what it began
            }
            // The reply carries the same directory and file name that were stored in the row.
            response.oosxml_directory = soapText(soap, directory);
            response.oosxml_filename = soapText(soap, fileName);
            return true;
        });
}
