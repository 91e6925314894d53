/*
 * Implements the connect step of SystemMappingValidationParams. It either adopts the agents the
 * metadata session already holds for two given handles, or loads each side's connection and starts
 * and logs on a fresh meta agent. The source side is always handled before the target, and &&
 * stops at the first side that fails. Failures add numbered codes to the shared error list and
 * return false.
 */
#include "app/korvessa2_0/service/comparepair/SystemMappingValidationParams.h"

#include "app/korvessa2_0/service/errors/SoapFault.h"

SystemMappingValidationParams::SystemMappingValidationParams(uint64_t srcConnHandle, uint64_t targConnHandle,
                                                             const QVComparePair& comparePair,
                                                             const MetaSession& metaSession, const SoapError& error,
                                                             const DBConnection& repository)
    : srcConnHandle(srcConnHandle), targConnHandle(targConnHandle), comparePair(comparePair), metaSession(metaSession),
      error(error), repository(repository), srcAgent(RHSAgent::KindMeta, QVMgr()),
      targAgent(RHSAgent::KindMeta, QVMgr())
{ }

SystemMappingValidationParams::~SystemMappingValidationParams() = default;

bool SystemMappingValidationParams::connect()
{
    // Both handles must be non-zero to reuse the session; if either is zero, both sides get new
    // agents.
    if (srcConnHandle != 0 && targConnHandle != 0) {
        if (!metaSession.isConnection(srcConnHandle) || !metaSession.isConnection(targConnHandle)) {
            error.add(4, "Connection");
            return false;
        }
        srcAgent = metaSession._getAgent(srcConnHandle);
        targAgent = metaSession._getAgent(targConnHandle);
        // The connection definitions are still loaded so that callers can read both of them.
        return loadConnection(QVComparePair::source) && loadConnection(QVComparePair::target);
    }
    return startAgent(QVComparePair::source) && startAgent(QVComparePair::target);
}

bool SystemMappingValidationParams::loadConnection(QVComparePair::side side)
{
    const bool isSource = side == QVComparePair::source;
    QVConnection connection(repository);
    connection.setName(isSource ? comparePair.getSrcConnectionName() : comparePair.getTargConnectionName());
    // Status 4 reports code 2 with the name, 6 adds the repository error, and any other non-zero
    // status becomes code 31.
    const int status = connection.load(true, true);
    if (status == 0) {
        (isSource ? srcConnection : targConnection) = connection;
        return true;
    }
    if (status == 4)
        error.add(2, "Connection", connection.getName().c_str());
    else if (status == 6)
        addPersistenceError(error, repository);
    else
        error.add(31);
    return false;
}

bool SystemMappingValidationParams::startAgent(QVComparePair::side side)
{
    if (!loadConnection(side))
        return false;
    const bool isSource = side == QVComparePair::source;
    const QVConnection& connection = isSource ? srcConnection : targConnection;
    // Hung up when this copy goes, unless it becomes the side's agent.
    RHSAgent agent(RHSAgent::KindMeta, QVMgr(connection));
    // On a failed start, code 16 names the manager and port before the agent's own error is added.
    if (!agent.start()) {
        error.add(16, connection.getMgrName().c_str(), static_cast<int>(connection.getPort()));
        addAgentError(agent);
        return false;
    }
    const std::string user = connection.getAttribute(QVConnection::Username);
    const std::string password = RHSAgent::logonPassword(connection);
    if (!agent.logon(user.c_str(), password.c_str(), isSource)) {
        error.add(28);
        addAgentError(agent);
        return false;
    }
    (isSource ? srcAgent : targAgent) = agent;
    return true;
}

void SystemMappingValidationParams::addAgentError(const RHSAgent& agent)
{
    error.add(26, static_cast<int>(agent.getLastError()), agent.getLastErrorMessage());
    if (agent.getLastError() == RHSErrorRemote)
        error.add(27, agent.getLastRemoteError(), agent.getLastRemoteErrorMessage());
}
