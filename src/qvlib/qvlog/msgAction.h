// Severity actions: what raising a message of a severity does (report it on
// the console, print its contexts, send it to the legacy output, end the
// process). Actions run in list order; their phase decides when the error
// context runs them (4 first, then 2, then 1).
#ifndef QVLIB_QVLOG_MSGACTION_H
#define QVLIB_QVLOG_MSGACTION_H

#include "qvlib/qvlog/qvmsg.h"

class CAction {
public:
    typedef bool (*MessageRoutine)(CMessage* message);
    typedef bool (*RecordRoutine)(void* record);

    CAction();
    ~CAction();
    CAction(const CAction&) = delete;
    CAction& operator=(const CAction&) = delete;

    // Sets the action from its name; false for an unknown name or any argument.
    bool Init(const char* name, const char* argument);
    bool Execute(CMessage* message);
    int GetPhase() const { return m_Phase; }
    const char* GetName() const { return m_Name; }
    bool IsUsable() const { return m_Action != nullptr || m_Record != nullptr; }

private:
    char* m_Name;
    char* m_Argument;
    MessageRoutine m_Action;
    RecordRoutine m_Record;
    int m_Phase;
};

// Prints one context item through qvInfoNoLog, with its registered name when
// withName is set and type labels when withLabels is set.
void qvPrintContextItem(CContext* context, ContextItemID id, bool withName, bool withLabels);

#endif
