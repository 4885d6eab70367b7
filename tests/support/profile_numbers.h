// Every whole-number key of a profile file, for tests that give them all one value.
#pragma once

#include <array>
#include <cstdint>

#include "song/profile.h"

namespace testsupport {

// Each entry is a pointer to one int32_t member, so a loop can reach every key without naming it.
// The declared count must cover the entries, because more than 40 initialisers do not compile.
inline constexpr std::array<int32_t Profile::*, 40> kProfileNumbers = {
    &Profile::NECKSPEED, &Profile::NECKSPEEDREALGUITAR, &Profile::FAVOURITEGUITAR, &Profile::FAVOURITEREALGUITAR,
    &Profile::FAVOURITEDRUMS, &Profile::FAVOURITEKEYS, &Profile::FAVOURITEBASSSKILL, &Profile::FAVOURITEGUITARSKILL,
    &Profile::FAVOURITEDRUMSSKILL, &Profile::FAVOURITEKEYSSKILL, &Profile::FAVOURITEREALKEYSSKILL,
    &Profile::FAVOURITEREALDRUMSSKILL, &Profile::FAVOURITEADVANCEDDRUMSSKILL, &Profile::FAVOURITEREALBASSSKILL,
    &Profile::FAVOURITEREALGUITARSKILL, &Profile::DRUMSASSIST, &Profile::GUITARASSIST, &Profile::KEYSASSIST,
    &Profile::DANCEASSIST, &Profile::REALKEYSLANECOUNT, &Profile::BLINDMODE, &Profile::NECKANGLE,
    &Profile::LEGACYDRUMLANECOUNT, &Profile::REALDRUMLAYOUT, &Profile::REALGUITARLEGACYCUTOFF,
    &Profile::REALGUITARLEGACYSTRINGFILTER, &Profile::REALGUITARFRETCOUNT, &Profile::VELOCITYMODE,
    &Profile::OPPOSITEHANDGHOSTING, &Profile::RIDECRASHFLIP, &Profile::BOTSKILL, &Profile::FOURLANEFREESTYLETYPE,
    &Profile::WHAMMYFX, &Profile::WHAMMYDIRECTION, &Profile::LEGACYKEYSFINGERLAYOUT, &Profile::MIDILINKPROFILE,
    &Profile::MIDILINKTYPE, &Profile::AUTOMIDILINK, &Profile::BASSDRUMCAMERASHAKE, &Profile::GUITARTILT};

// Writes `value` through each member pointer in list order. Fields missing from the list keep what
// they held, and a field listed twice is simply written twice.
inline void SetEveryProfileNumber(Profile& p, int32_t value) {
  for (int32_t Profile::*field : kProfileNumbers) p.*field = value;
}

}  // namespace testsupport
