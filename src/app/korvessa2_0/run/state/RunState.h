#pragma once
// One participant (a thread) of a compare pair's comparison. Every report of a
// new state goes to the compare pair's RunStateMgr, whose answer says whether
// the participant may go on (1) or must stop now (2): after the first error or
// cancellation of any participant every answer is "stop".
//
//   RunState state = runStateMgr.newRunState(name);
//   state.setThread(rwThreadId().hash());
//   if (state.setState(RunState::state_running) == RunState::answerStop) ...;
//   state.clearThread();
//
// Copies share one participant. An empty RunState (default constructed) is a
// participant not yet registered; only isValid may be called on it.

#include <string>

#include "platform/kit/RWHandleBase.h"

class RunStateImp;

class RunState : public RWHandleBase {
public:
    // States of a participant; their log names are stateName's.
    enum State { state_initial = 0, state_running = 1, state_error = 2, state_cancelled = 3, state_finished = 4 };
    // Answers of the manager.
    enum Answer { answerGoOn = 1, answerStop = 2 };

    RunState() = default;
    explicit RunState(RunStateImp* body);
    ~RunState() override = default;

    // Stores the state, tells the manager and logs the transition; returns the
    // manager's answer.
    int setState(int state);
    int getState() const;
    std::string getName() const;

    // Records (or forgets) the numeric id of the participant's thread, shown
    // by the thread listing while set.
    void setThread(unsigned threadId);
    void clearThread();
    bool hasThread() const;
    unsigned getThreadId() const;

    // "state_initial" ... "state_finished"; "state_unknown" for other values.
    static const char* stateName(int state);
    // The state a compare pair's run ends in: cancelled when it was cancelled,
    // whatever errors the cancel left behind (as its completion line, its
    // statistics and its history say), else error when it counted errors,
    // else finished.
    static State endState(int errors, bool cancelled);

private:
    RunStateImp& imp() const;
};
