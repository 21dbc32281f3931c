// The program's reports of its locks: nothing. The test builds link a check
// of the order in their place, so this file holds these functions only.
#include "win/LockOrder.h"

namespace win {

void NoteLockEntered(LockRank, const char *, const char *, int) {}
void NoteLockLeft(LockRank, const char *) {}
void NoteLockMustBeHeld(LockRank, const char *, bool, const char *, int) {}
void NoteUserInterfaceThread(unsigned) {}
void CheckUserInterfaceThread(const char *) {}

}  // namespace win
