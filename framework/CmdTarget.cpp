/*
 * Looks up a message's handler through the chained message maps; the root's empty map, which has
 * no base, ends the walk.
 */
#include "CmdTarget.h"

const MessageMap* CCmdTarget::GetThisMessageMap()
{
    static const MessageMapEntry entries[] = { { 0, 0, 0, nullptr } };
    static const MessageMap map = { nullptr, entries };
    return &map;
}

const MessageMapEntry* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const
{
    for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        // A null thunk ends each table, so an entry without one would hide those after it.
        for (const MessageMapEntry* e = map->entries; e->thunk; ++e) {
            if (e->message != message)
                continue;
            if (message == WM_COMMAND && (e->code != code || e->id != id))
                continue;
            return e;
        }
    }
    return nullptr;
}
