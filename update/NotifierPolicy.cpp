#include "update/NotifierPolicy.h"

bool PolicyTurnsNotifierOff(const PolicySetting& machine, const PolicySetting& user)
{
    const PolicySetting& deciding = machine.set ? machine : user;
    return deciding.set && deciding.value != 0;
}
