// The program icon, 32 x 32 in 16 colours or fewer.
#include "res/resources.h"

namespace {
#include "res/kestrane.xpm"
}  // namespace

const char* const* ProgramIconXpm() { return kestrane_icon; }
