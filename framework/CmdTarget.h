#pragma once
// Message maps: small static tables (message, notification code, control id,
// handler thunk) looked up by one dispatcher, most derived class first.
#include <windows.h>

class CCmdTarget;

using MessageThunk = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct MessageMapEntry {
    UINT message;
    UINT code;  // WM_COMMAND only: the notification code
    UINT id;    // WM_COMMAND only: the control or command id
    MessageThunk thunk;
};

struct MessageMap {
    const MessageMap* (*base)();
    const MessageMapEntry* entries;
};

class CCmdTarget {
public:
    virtual ~CCmdTarget() = default;
    virtual const MessageMap* GetMessageMap() const { return GetThisMessageMap(); }

    // The handler for a message, searched from this class up to the root.
    const MessageMapEntry* FindMessageEntry(UINT message, UINT code, UINT id) const;

protected:
    static const MessageMap* GetThisMessageMap();
};

#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const MessageMap* GetThisMessageMap();      \
public:                                                \
    const MessageMap* GetMessageMap() const override;

// The handler thunks are lambdas defined inside the class's own member
// function, so they may call its protected handlers.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                  \
    const MessageMap* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const MessageMap* theClass::GetThisMessageMap() {                           \
        using ThisClass [[maybe_unused]] = theClass;                            \
        using TheBaseClass = baseClass;                                         \
        static const MessageMapEntry entries[] = {

#define END_MESSAGE_MAP()                                                       \
            { 0, 0, 0, nullptr } };                                             \
        static const MessageMap map = { &TheBaseClass::GetThisMessageMap, entries }; \
        return &map;                                                            \
    }

#define ZELMO_THUNK(body) \
    [](CCmdTarget* target, WPARAM wParam, LPARAM lParam) -> LRESULT { \
        ThisClass* self = static_cast<ThisClass*>(target); (void)self; (void)wParam; (void)lParam; body }

#define ON_COMMAND(id, memberFxn) \
    { WM_COMMAND, 0, (id), ZELMO_THUNK(self->memberFxn(); return 0;) },
