// Must not compile under clang's thread-safety analysis: state read
// without the lock that guards it, and the receive thread's state touched
// from code that does not run as that thread.
#include "panes/list_disp.h"
#include "protocol/interp.h"

int ReadsTheDumpAddressWithoutItsLock(CInterp& interp) { return interp.m_dumpAddr; }
void WritesTheCycleStateFromAnotherThread(CInterp& interp) { interp.m_lastCode = 0; }
