#include "update/NotifierPolicy.h"

bool PolicyTurnsNotifierOff(const PolicySetting& machine, const PolicySetting& user)
{
    const PolicySetting& deciding = machine.set ? machine : user;
    return deciding.set && deciding.value != 0;
}

bool PolicyLetsNotifierRun(PolicyReads& reads)
{
    // Registry virtualization, which a 32-bit program without an execution
    // level gets on Windows, would merge the user's VirtualStore copy of the
    // machine's key, which the user can write, over the administrator's
    // value. It does not apply to an operation made while the thread
    // impersonates, and the thread's impersonation of the process's own
    // token leaves the token itself as it is. Without the impersonation the
    // read is the merged view.
    const bool impersonating = reads.ImpersonateSelf();
    const PolicySetting machine = reads.ReadMachine();
    // A thread left impersonating would not be virtualized either: a standard
    // user's write of the settings would be refused after a request went out.
    // So the run ends here, having sent and written nothing.
    if (impersonating && !reads.RevertToSelf())
        return false;
    return !PolicyTurnsNotifierOff(machine, reads.ReadUser());
}
