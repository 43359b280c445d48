// Heap bytes of the whole program, counted by replacing the global operator
// new and delete (link heap_counter.cpp into the program), to measure what
// a data structure costs.
#pragma once

long long HeapLiveBytes();
long long HeapPeakBytes();
// Starts the peak again from the present live count.
void HeapResetPeak();
