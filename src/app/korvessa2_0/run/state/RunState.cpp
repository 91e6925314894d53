/*
 * Implements the RunState handle by forwarding each call to its RunStateImp body. setState swaps
 * in the new state, then passes it to the manager, whose answer it returns and logs. The static
 * helpers map a state number to its log name, and a run's error count and cancel flag to its final
 * state.
 */
#include "app/korvessa2_0/run/state/RunState.h"

#include "app/korvessa2_0/core/log/Logger.h"
#include "app/korvessa2_0/run/state/RunStateImp.h"
#include "app/korvessa2_0/run/state/RunStateMgrImp.h"

namespace {
const char* const kStateNames[] = {"state_initial", "state_running", "state_error", "state_cancelled",
                                   "state_finished"};
}

RunState::RunState(RunStateImp* body) : RWHandleBase(body)
{ }

RunStateImp& RunState::imp() const
{
    return static_cast<RunStateImp&>(body());
}

RunState::State RunState::endState(int errors, bool cancelled)
{
    // Cancellation is checked first. For example, errors 3 and cancelled false give state_error,
    // and errors 0 give state_finished.
    return cancelled ? state_cancelled : errors != 0 ? state_error : state_finished;
}

const char* RunState::stateName(int state)
{
    // The range check keeps the index within the five names of kStateNames.
    if (state < state_initial || state > state_finished)
        return "state_unknown";
    return kStateNames[state];
}

int RunState::setState(int state)
{
    RunStateImp& self = imp();
    // The state is stored before the manager is notified; the exchange returns the previous state,
    // which the log lines use.
    const int previous = self.exchangeState(state);
    const int answer = self.manager()->notify(state);
    const char* name = self.name().c_str();
    // At most three lines are logged: leaving the initial state, any state other than running, and
    // a stop answer.
    if (previous == state_initial)
        Logger::log(logger, Logger::Info, 0, "%s: transitioning from initial state", name);
    if (state != state_running)
        Logger::log(logger, Logger::Info, 0, "%s: transitioning to state %s", name, stateName(state));
    if (answer == answerStop)
        Logger::log(logger, Logger::Info, 0, "%s: told to STOP from state %s to state %s", name, stateName(previous),
                    stateName(state));
    return answer;
}

int RunState::getState() const
{
    return imp().state();
}

std::string RunState::getName() const
{
    return imp().name();
}

void RunState::setThread(unsigned threadId)
{
    imp().setThread(threadId);
}

void RunState::clearThread()
{
    imp().clearThread();
}

bool RunState::hasThread() const
{
    return imp().hasThread();
}

unsigned RunState::getThreadId() const
{
    return imp().threadId();
}
