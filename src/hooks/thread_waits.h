// The game's threads wait by polling. Each hook here runs once in a round of such a loop, and turns
// it into a real wait.
#pragma once

#include "qor/ppc/context.h"

// An idle job worker blocks until a job is queued, for a millisecond at most.
void HalvornJobWaitHook();
// True: one worker was woken, in place of the game's pulse that wakes them all.
bool HalvornJobWakeOneHook();
// The main thread watches a job's word for a moment, without taking the queue's lock.
void HalvornSpinWaitHook(PPCRegister& jobs, PPCRegister& offset);

// Loops that spin briefly and then sleep in slices.
void HalvornWaitSliceHook(PPCRegister& must_retry);
void HalvornWaitSlice2Hook(PPCRegister& first, PPCRegister& second);
void HalvornWaitSlice3Hook();

// The two loops that wait for a vertical blank, and the callbacks that end their waits.
void HalvornVblankSleepHook(PPCRegister& count, PPCRegister& target);
void HalvornVblankSleep2Hook(PPCRegister& count, PPCRegister& target);
void HalvornVblankWakeHook();
void HalvornVblankWake2Hook();
