#pragma once
// Processes, as the archive's writer marks tell them apart: a mark is the
// writer's process id, negative for a Windows process, so that a reader on
// the other kind of system knows the id is not one it can look up.
#include <cstdint>

int64_t ThisWriterMark();
// Whether the writer of the mark runs now (one of another user counts). A
// writer of the other kind cannot be looked up: it is taken to run.
bool WriterAlive(int64_t mark);
