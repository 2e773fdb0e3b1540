// The message map dispatcher: the most derived entry wins, bases are
// searched after it, and commands match on their id and notification code.
#include <gtest/gtest.h>

#include "framework/CmdTarget.h"

namespace {

class Base : public CCmdTarget {
public:
    int last = 0;
    void OnPaintBase() { last = 1; }
    void OnSizeBase() { last = 2; }
    void OnCommand7() { last = 7; }
    DECLARE_MESSAGE_MAP()
};

class Derived : public Base {
public:
    void OnPaintDerived() { last = 10; }
    void OnClicked8() { last = 8; }
    DECLARE_MESSAGE_MAP()
};

// Code and id are both 0, as Dispatch passes by default. The handler is called through self, a
// name ZELMO_THUNK has to provide.
#define ON_TEST_MESSAGE(msg, memberFxn) { msg, 0, 0, ZELMO_THUNK(self->memberFxn(); return 0;) },

BEGIN_MESSAGE_MAP(Base, CCmdTarget)
    ON_TEST_MESSAGE(WM_PAINT, OnPaintBase)
    ON_TEST_MESSAGE(WM_SIZE, OnSizeBase)
    ON_COMMAND(7, OnCommand7)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(Derived, Base)
    ON_TEST_MESSAGE(WM_PAINT, OnPaintDerived)
    { WM_COMMAND, BN_DOUBLECLICKED, 8, ZELMO_THUNK(self->OnClicked8(); return 0;) },
END_MESSAGE_MAP()

int Dispatch(CCmdTarget& target, UINT message, UINT code = 0, UINT id = 0)
{
    // FindMessageEntry only looks the entry up; the handler runs at the thunk call below, so a
    // result of -1 also means last was left alone.
    const MessageMapEntry* entry = target.FindMessageEntry(message, code, id);
    if (!entry)
        return -1;
    entry->thunk(&target, 0, 0);
    return 0;
}

TEST(MessageMap, MostDerivedHandlerWinsAndBaseEntriesStillApply)
{
    Derived d;
    Dispatch(d, WM_PAINT);
    EXPECT_EQ(d.last, 10);
    // Derived has no WM_SIZE entry, so the search goes on to Base and OnSizeBase sets last to 2.
    Dispatch(d, WM_SIZE);
    EXPECT_EQ(d.last, 2);
    Base b;
    Dispatch(b, WM_PAINT);
    EXPECT_EQ(b.last, 1);
}

TEST(MessageMap, CommandsMatchIdAndCode)
{
    Derived d;
    EXPECT_EQ(Dispatch(d, WM_COMMAND, 0, 7), 0);
    EXPECT_EQ(d.last, 7);
    // Id 7 is mapped, but by an entry that matched code 0 above, so the same id with another code
    // finds nothing.
    EXPECT_EQ(Dispatch(d, WM_COMMAND, BN_DOUBLECLICKED, 7), -1);
    EXPECT_EQ(Dispatch(d, WM_COMMAND, BN_DOUBLECLICKED, 8), 0);
    EXPECT_EQ(d.last, 8);
    EXPECT_EQ(Dispatch(d, WM_COMMAND, 0, 8), -1);
    EXPECT_EQ(Dispatch(d, WM_MOVE), -1);
}

}  // namespace
