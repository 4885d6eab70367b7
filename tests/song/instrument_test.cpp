// The instrument families the gameplay, the boards and the lane tables share: every
// kind belongs to exactly one, and an unknown kind to none.
#include "song/instrument.h"

#include <gtest/gtest.h>

namespace {

// The enumerators are in the same order as the in[] array in FamilyOf, so a loop index casts
// straight to a Family. kNone is the value for "in no family".
enum Family { kDrums, kFiveFret, kPro, kKeys, kVocal, kDance, kNone };

Family FamilyOf(int32_t kind) {
  const bool in[] = {IsDrumKind(kind), IsFiveFretKind(kind), IsProKind(kind),
                     IsKeysKind(kind), IsVocalKind(kind),    IsDanceKind(kind)};
  // Counts how many predicates accept the kind. An overlap is reported by the EXPECT below, and
  // the last matching family is returned.
  int found = 0;
  Family family = kNone;
  for (int f = 0; f < 6; ++f) {
    if (!in[f]) continue;
    ++found;
    family = static_cast<Family>(f);
  }
  EXPECT_LE(found, 1) << "kind " << kind << " is in more than one family";
  return family;
}

TEST(InstrumentFamilies, EveryKindBelongsToExactlyOne) {
  struct Case {
    Instrument kind;
    Family family;
  } cases[] = {
      {Instrument::drums, kDrums},         {Instrument::bass, kFiveFret},       {Instrument::guitar, kFiveFret},
      {Instrument::keys, kKeys},           {Instrument::vocals, kVocal},        {Instrument::drums_adv, kDrums},
      {Instrument::bass_real, kPro},       {Instrument::guitar_real, kPro},     {Instrument::keys_adv, kKeys},
      {Instrument::vocals_harm, kVocal},   {Instrument::guitar_rhythm, kFiveFret}, {Instrument::guitar_coop, kFiveFret},
      {Instrument::dance, kDance},         {Instrument::drums_real, kDrums},    {Instrument::keys_real, kKeys},
  };
  // Ties the table to kInstrumentCount, so adding a kind fails to compile until it has a row here.
  static_assert(sizeof(cases) / sizeof(cases[0]) == kInstrumentCount);
  for (const Case& c : cases) EXPECT_EQ(FamilyOf(InstrumentIndex(c.kind)), c.family) << InstrumentName(c.kind);
  // -1, kInstrumentCount and 100 lie outside the valid range, and none of them may be claimed by
  // any predicate.
  for (int32_t unknown : {-1, kInstrumentCount, 100}) EXPECT_EQ(FamilyOf(unknown), kNone) << unknown;
}

}  // namespace
