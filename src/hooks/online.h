// Online play among friends: a shorter wait for strangers, and a neutral name in the main menu.
#pragma once

#include "qor/ppc/context.h"

void HalvornMatchmakerHook(PPCRegister& match);
void HalvornTextKeyHook(PPCRegister& key);
