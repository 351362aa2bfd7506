#pragma once
// The scenario driver's `chara` answer: the loaded model's settings file, the motion playing
// and its priority, and every parameter and part opacity after the last update:
//   {"ok":true,"model":FILE|null,"motion":FILE|null,"priority":N,
//    "params":{ID:VALUE,...},"parts":{ID:OPACITY,...}}
// Asking never creates the manager.

#include <string>

std::string charaStateJson();
