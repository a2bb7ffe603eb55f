// The damage-modifier catalog as data, in catalog order. Each row names the in-game effect it
// models; rows of one id differ by game build, game mode or value. Where a public page (mostly the
// game's wiki) gives a row's figures, the comment cites it; "not confirmed" marks figures no public
// page we could consult settles, and README lists those rows so users know which to trust.
#include "analysis/damage_mods/catalog.hpp"

#include <string_view>

namespace tessar::analysis::mods {

namespace {

// Game builds of the balance patches that changed a modifier.
constexpr std::uint64_t k2019Oct = 100690;
constexpr std::uint64_t k2021Feb = 115190;
constexpr std::uint64_t k2022Feb = 125589;  // End of Dragons
constexpr std::uint64_t k2022Jun = 131720;
constexpr std::uint64_t k2022Aug = 135242;
constexpr std::uint64_t k2023Feb = 141374;
constexpr std::uint64_t k2023Jun = 147734;
constexpr std::uint64_t k2023Nov = 153978;
constexpr std::uint64_t k2024Aug = 169300;  // Janthir Wilds
constexpr std::uint64_t k2025Jun = 182000;
constexpr std::uint64_t k2026 = 198816;

// Buff ids.
constexpr std::uint32_t kMight = 740, kFury = 725, kRegeneration = 718, kVigor = 726, kSwiftness = 719,
                        kProtection = 717, kAegis = 743, kResolution = 873, kStability = 1122,
                        kResistance = 26980, kVulnerability = 738;
constexpr std::uint32_t kFireAura = 5677, kFrostAura = 5579, kLightAura = 25518, kDarkAura = 39978;
constexpr std::uint32_t kDeathShroud = 790, kReapersShroud = 29446, kHarbingerShroud = 59964, kSoulBarbs = 53489;

constexpr ModifierDef make(std::int32_t signed_id, std::string_view name, std::uint8_t source,
                           std::string_view source_name, std::string_view icon, std::string_view description,
                           double gain) {
  ModifierDef d;
  d.id = std::uint32_t(signed_id < 0 ? -signed_id : signed_id);
  d.name = name;
  d.source = source;
  d.source_name = source_name;
  d.icon = icon;
  d.description = description;
  d.gain = gain;
  if (signed_id < 0) {
    d.direction = kIncoming;
    d.applied_on = kAll;
    d.compared_against = kAll;
  }
  return d;
}

// A negative id is an incoming definition.
constexpr ModifierDef common(std::int32_t id, std::string_view name, std::string_view icon, std::string_view desc,
                             double gain) {
  return make(id, name, kCommon, {}, icon, desc, gain);
}
constexpr ModifierDef gear(std::int32_t id, std::string_view name, std::string_view icon, std::string_view desc,
                           double gain) {
  return make(id, name, kGear, {}, icon, desc, gain);
}
constexpr ModifierDef shared(std::int32_t id, std::string_view name, std::string_view icon, std::string_view desc,
                             double gain) {
  return make(id, name, kShared, {}, icon, desc, gain);
}
constexpr ModifierDef trait(std::int32_t id, std::string_view profession, std::string_view name,
                            std::string_view icon, std::string_view desc, double gain) {
  return make(id, name, kProfession, profession, icon, desc, gain);
}

// Counts how many of the twelve boons are present.
constexpr ModifierDef per_boon(ModifierDef d) {
  d = d.with_buffs({kMight, kFury, kRegeneration, kVigor, kSwiftness, kProtection, kAegis, kResolution, kStability,
                    1187, kResistance, 30328})
          .stacks(kPerStack);
  d.count_distinct = true;
  return d;
}

constexpr ModifierDef counter(ModifierDef d) {
  d.counter = true;
  return d;
}

constexpr ModifierDef on_target(ModifierDef d) {
  d.gain_on_target = true;
  return d;
}

// Present while the necromancer is in any of its shrouds, each with its own buff.
constexpr ModifierDef in_shroud(ModifierDef d) {
  d = d.with_buffs({kDeathShroud, kReapersShroud, kHarbingerShroud});
  d.count_distinct = true;
  return d;
}

constexpr ModifierDef off(ModifierDef d) {
  d.disabled = true;
  return d;
}

// Protection's 33 % reduction seen through a trait that trims the damage a further 10 %.
constexpr double kProtectionTrimmed = -9.85074626865673;

constexpr ModifierDef kRows[] = {
    // Runes: the sixth-rune bonuses gave way to relics with Secrets of the Obscure (wiki, Relic), but no
    // public page we had gives that build, so the rune rows stay open-ended.
    // Rune of the Scholar (6): more strike damage while above 90 % health; figures not confirmed.
    gear(3, "Scholar Rune", "Superior_Rune_of_the_Scholar", "10% if hp >=90%", 10.0).when(kNinety).builds(0, k2021Feb),
    gear(3, "Scholar Rune", "Superior_Rune_of_the_Scholar", "5% if hp >=90%", 5.0).when(kNinety).builds(k2021Feb),
    // Rune of the Eagle (6): more strike damage against foes below 50 % health; figures not confirmed.
    gear(4, "Eagle Rune", "Superior_Rune_of_the_Eagle", "10% if target <50% HP", 10.0).when(kFifty).builds(0, k2021Feb),
    gear(4, "Eagle Rune", "Superior_Rune_of_the_Eagle", "6% if target <50% HP", 6.0).when(kFifty).builds(k2021Feb),
    // Rune of the Thief (6): more strike damage while flanking; figures not confirmed.
    gear(5, "Thief Rune", "Superior_Rune_of_the_Thief", "10% while flanking", 10.0).when(kFlanking),
    // Rune of Hoelbrak (6): less condition damage taken; figures not confirmed.
    gear(-6, "Rune of Hoelbrak", "Superior_Rune_of_Hoelbrak", "-10% condition damage", -10.0).on(kCondition, kCondition),
    // Rune of the Stars (6): less damage taken under Aegis; figures not confirmed.
    gear(-7, "Rune of the Stars", "Superior_Rune_of_the_Stars", "-10% under aegis", -10.0).with_buffs({kAegis}),
    // Food and utilities that reward moving while fighting.
    common(10, "Moving Bonus", "Speed", "5% while moving", 5.0).when(kSourceMoving),
    // Bolt to the Heart (Air): more damage against foes below 50 % health; figures not confirmed.
    trait(11, "Elementalist", "Bolt to the Heart", "Bolt_to_the_Heart", "20% if target <50% HP", 20.0).when(kFifty),
    // Unscathed Contender: more damage while above 90 % health; figures not confirmed.
    trait(18, "Guardian", "Unscathed Contender (HP)", "Unscathed_Contender", "7% if hp >=90%", 7.0)
        .when(kNinety).builds(k2022Aug, k2023Jun),
    trait(18, "Guardian", "Unscathed Contender (HP)", "Unscathed_Contender", "7% if hp >=90%", 7.0)
        .when(kNinety).builds(k2023Jun).in(kPvE),
    trait(18, "Guardian", "Unscathed Contender (HP)", "Unscathed_Contender", "5% if hp >=90%", 5.0)
        .when(kNinety).builds(k2023Jun).in(kSPvPWvW),
    // Close to Death (Spite): more damage against foes below 50 % health.
    trait(21, "Necromancer", "Close to Death", "Close_to_Death", "20% if target <50% HP", 20.0).when(kFifty),
    // Hunter's Tactics (Marksmanship): more damage while flanking; figures not confirmed.
    trait(25, "Ranger", "Hunter's Tactics", "Hunter%27s_Tactics", "10% while flanking", 10.0)
        .when(kFlanking).builds(0, k2021Feb),
    trait(25, "Ranger", "Hunter's Tactics", "Hunter%27s_Tactics", "7.5% while flanking", 7.5)
        .when(kFlanking).builds(k2021Feb, k2022Aug),
    trait(25, "Ranger", "Hunter's Tactics", "Hunter%27s_Tactics", "5% while flanking", 5.0).when(kFlanking).builds(k2022Aug),
    // Warrior's Cunning (Discipline): more damage against foes with barrier.
    trait(36, "Warrior", "Warrior's Cunning (Barrier)", "Warrior%27s_Cunning", "50% against barrier", 50.0)
        .when(kAgainstBarrier).builds(k2019Oct, k2023Jun).in(kPvEWvW),
    trait(36, "Warrior", "Warrior's Cunning (Barrier)", "Warrior%27s_Cunning", "50% against barrier", 50.0)
        .when(kAgainstBarrier).builds(k2023Jun).in(kPvE),
    trait(36, "Warrior", "Warrior's Cunning (Barrier)", "Warrior%27s_Cunning", "10% against barrier", 10.0)
        .when(kAgainstBarrier).builds(k2019Oct, k2023Jun).in(kSPvP),
    trait(36, "Warrior", "Warrior's Cunning (Barrier)", "Warrior%27s_Cunning", "10% against barrier", 10.0)
        .when(kAgainstBarrier).builds(k2023Jun).in(kSPvPWvW),
    // Rune of Strength (6): more strike damage under Might; figures not confirmed (a 2014 forum post gives 7 %).
    gear(41, "Strength Rune", "Superior_Rune_of_Strength", "5% under might", 5.0).with_buffs({kMight}),
    // Rune of Fire (6): more strike damage under Fire Aura; figures not confirmed.
    gear(42, "Fire Rune", "Superior_Rune_of_the_Fire", "10% under fire aura", 10.0).with_buffs({kFireAura}),
    // Rune of Rage (6): more strike damage under Fury; figures not confirmed (a 2014 forum post gives 5 %).
    gear(43, "Rage Rune", "Superior_Rune_of_Rage", "5% under fury", 5.0).with_buffs({kFury}),
    // Relic of the Thief: more damage after an elite skill; figures not confirmed.
    gear(44, "Relic of the Thief", "Relic_of_the_Thief", "10% after elite skill", 10.0).with_buffs({70282}),
    // Relic of Nourys: more damage while Nourys's Hunger lasts, less damage taken meanwhile; figures not confirmed.
    gear(45, "Relic of Nourys", "Relic_of_Nourys", "10% under Nourys's Hunger", 10.0)
        .with_buffs({70390}).builds(k2023Nov, k2024Aug).on(kStrikeCondition, kStrikeCondition),
    gear(45, "Relic of Nourys", "Relic_of_Nourys", "7% under Nourys's Hunger", 7.0)
        .with_buffs({70390}).builds(k2024Aug).on(kStrikeCondition, kStrikeCondition),
    gear(-45, "Relic of Nourys", "Relic_of_Nourys", "-10% under Nourys's Hunger", -10.0).with_buffs({70390}),
    // Relic of the Brawler: more strike damage after breaking a stun; figures not confirmed.
    gear(46, "Relic of the Brawler", "Relic_of_the_Brawler", "10% after stun break", 10.0).with_buffs({70913}),
    // Relic of the Deadeye: more strike damage after a cantrip; figures not confirmed.
    gear(47, "Relic of the Deadeye", "Relic_of_the_Deadeye", "10% under Deadeye's Gaze", 10.0).with_buffs({71431}),
    // Relic of the Weaver: more condition damage after a stance; figures not confirmed.
    gear(48, "Relic of the Weaver", "Relic_of_the_Weaver", "10% under Weave Self", 10.0)
        .with_buffs({73955}).on(kCondition, kCondition),
    // Relic of the Claw: more strike damage against disabled foes; figures not confirmed.
    gear(49, "Relic of the Claw", "Relic_of_the_Claw", "10% under Claw's Fury", 10.0).with_buffs({74410}),
    // Relic of Sorrow: less damage taken under its ward; figures not confirmed.
    gear(-50, "Relic of Sorrow", "Relic_of_Sorrow", "-20% under Sorrow's Ward", -20.0).with_buffs({74793}),
    // Fractal potions: more damage dealt and less taken in fractals; figures not confirmed.
    common(51, "Fractal Offensive", "Fractal_Offensive", "3% per stack", 3.0)
        .with_buffs({32473}).stacks(kPerStack).in(kPvEInstance).on(kStrikeCondition, kStrikeCondition),
    common(-52, "Fractal Defensive", "Fractal_Defensive", "-5% per stack", -5.0)
        .with_buffs({32134}).stacks(kPerStack).in(kPvEInstance),
    // Foods that reduce incoming damage; figures not confirmed.
    common(-53, "Food: -8%", "Plate_of_Beef_Rendang", "-8% damage taken", -8.0).with_buffs({57051}),
    common(-54, "Ascended Food: -10%", "Bowl_of_Fruit_Salad_with_Mint_Garnish", "-10% damage taken", -10.0)
        .with_buffs({57067, 57114}),
    common(-55, "Food: -10%", "Plate_of_Citrus_Clove_Meat", "-10% damage taken", -10.0).with_buffs({57127, 57129}),
    // Emboldened (raid easy mode): more damage per stack; figures not confirmed.
    shared(56, "Emboldened", "Emboldened", "10% per stack", 10.0)
        .with_buffs({68087}).stacks(kPerStack).in(kPvEInstance).on(kStrikeCondition, kStrikeCondition),
    // Vulnerability: 1 % more damage taken per stack, conditions only when Resistance is absent.
    shared(-57, "Vulnerability", "Vulnerability", "1% per stack", 1.0)
        .with_buffs({kVulnerability}).stacks(kPerStack).when(kTargetWithout, kResistance)
        .on(kStrikeCondition, kStrikeCondition),
    // Protection: "reduces strike damage by 33%", not condition damage (wiki, Protection).
    shared(-58, "Protection", "Protection", "-33% under protection", -33.0).with_buffs({kProtection}).on(kStrike, kStrike),
    // Resolution: "reduces incoming damage from conditions by 33%" (wiki, Resolution).
    shared(-59, "Resolution", "Resolution", "-33% under resolution", -33.0)
        .with_buffs({kResolution}).on(kCondition, kCondition).builds(k2022Jun),
    // Frost Aura: "incoming damage is reduced by 10%" (wiki, Aura).
    shared(-60, "Frost Aura", "Frost_Aura", "-10% under frost aura", -10.0).with_buffs({kFrostAura}),
    // Light Aura: "incoming condition damage is reduced by 10%" since 2017-08-08 (wiki, Light Aura);
    // strikes taken under it are not reduced.
    shared(-61, "Light Aura", "Light_Aura", "-10% condition damage under light aura", -10.0)
        .with_buffs({kLightAura}).on(kCondition, kCondition),
    // Dark Aura "reduces incoming condition damage" (wiki, Aura), strikes untouched; the page gives
    // no figure, so the 20 % is not confirmed.
    shared(-62, "Dark Aura", "Dark_Aura", "-20% condition damage under dark aura", -20.0)
        .with_buffs({kDarkAura}).on(kCondition, kCondition),
    // Persisting Flames (Fire): stacking damage from fire fields; figures not confirmed.
    trait(67, "Elementalist", "Persisting Flames", "Persisting_Flames", "1% per stack", 1.0)
        .with_buffs({13342}).stacks(kPerStack).builds(0, k2022Aug),
    trait(67, "Elementalist", "Persisting Flames", "Persisting_Flames", "1.5% per stack", 1.5)
        .with_buffs({13342}).stacks(kPerStack).builds(k2022Aug),
    // Transcendent Tempest: more damage after an overload; figures not confirmed.
    trait(74, "Tempest", "Transcendent Tempest", "Transcendent_Tempest", "7% after overload", 7.0)
        .with_buffs({33574}).builds(0, k2021Feb),
    trait(74, "Tempest", "Transcendent Tempest", "Transcendent_Tempest", "15% after overload", 15.0)
        .with_buffs({33574}).builds(k2021Feb, k2022Aug),
    trait(74, "Tempest", "Transcendent Tempest", "Transcendent_Tempest", "25% after overload", 25.0)
        .with_buffs({33574}).builds(k2022Aug).in(kPvE).on(kStrikeCondition, kStrikeCondition),
    trait(74, "Tempest", "Transcendent Tempest", "Transcendent_Tempest", "15% after overload", 15.0)
        .with_buffs({33574}).builds(k2022Aug).in(kSPvPWvW).on(kStrikeCondition, kStrikeCondition),
    // Tempestuous Aria: more damage after a shout; figures not confirmed.
    trait(75, "Tempest", "Tempestuous Aria", "Tempestuous_Aria", "7% under aria", 7.0).with_buffs({33476}).in(kPvE),
    trait(75, "Tempest", "Tempestuous Aria", "Tempestuous_Aria", "5% under aria", 5.0).with_buffs({33476}).in(kSPvPWvW),
    // Hardy Conduit: Protection reduces a further 10 % of strike damage.
    trait(-78, "Tempest", "Hardy Conduit", "Hardy_Conduit", "-10% under protection", kProtectionTrimmed)
        .with_buffs({kProtection}).on(kStrike, kStrike),
    // Vow of the Untamed: while unleashed the ranger deals more strike damage, and the pet while
    // the ranger is not; the unleashed one takes more damage. Figures not confirmed.
    trait(93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "25% when unleashed", 25.0)
        .with_buffs({53384}).builds(k2022Feb, k2022Jun),
    trait(93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "25% when not unleashed", 25.0)
        .with_buffs({53384}).stacks(kAbsent).by(kMinionsOnly).builds(k2022Feb, k2022Jun),
    trait(93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "15% when unleashed", 15.0)
        .with_buffs({53384}).builds(k2022Jun, k2022Aug),
    trait(93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "15% when not unleashed", 15.0)
        .with_buffs({53384}).stacks(kAbsent).by(kMinionsOnly).builds(k2022Jun, k2022Aug),
    trait(93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "15% when unleashed", 15.0)
        .with_buffs({53384}).builds(k2022Aug).in(kPvE),
    trait(93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "10% when unleashed", 10.0)
        .with_buffs({53384}).builds(k2022Aug, k2023Jun).in(kSPvPWvW),
    trait(93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "7% when unleashed", 7.0)
        .with_buffs({53384}).builds(k2023Jun).in(kSPvPWvW),
    trait(93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "15% when not unleashed", 15.0)
        .with_buffs({53384}).stacks(kAbsent).by(kMinionsOnly).builds(k2022Aug).in(kPvE),
    trait(93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "10% when not unleashed", 10.0)
        .with_buffs({53384}).stacks(kAbsent).by(kMinionsOnly).builds(k2022Aug, k2023Jun).in(kSPvPWvW),
    trait(93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "7% when not unleashed", 7.0)
        .with_buffs({53384}).stacks(kAbsent).by(kMinionsOnly).builds(k2023Jun).in(kSPvPWvW),
    // (before the elite specialisation existed)
    off(trait(93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "25% when unleashed", 25.0))
        .with_buffs({53384}).builds(0, k2022Feb),
    trait(-93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "10% when unleashed", 10.0)
        .with_buffs({53384}).builds(k2022Feb, k2022Jun),
    trait(-93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "10% when unleashed", 10.0)
        .with_buffs({53384}).builds(k2022Jun, k2022Aug).in(kPvE),
    trait(-93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "5% when unleashed", 5.0)
        .with_buffs({53384}).builds(k2022Jun, k2022Aug).in(kSPvPWvW),
    trait(-93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "10% when unleashed", 10.0)
        .with_buffs({53384}).builds(k2022Aug, k2023Jun).in(kPvE),
    trait(-93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "5% when unleashed", 5.0)
        .with_buffs({53384}).builds(k2022Aug, k2023Jun).in(kSPvPWvW),
    trait(-93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "10% when unleashed", 10.0)
        .with_buffs({53384}).builds(k2023Jun, k2024Aug).in(kPvE),
    trait(-93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "5% when unleashed", 5.0)
        .with_buffs({53384}).builds(k2023Jun, k2024Aug).in(kSPvPWvW),
    trait(-93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "7% when unleashed", 7.0)
        .with_buffs({53384}).builds(k2024Aug).in(kPvE),
    trait(-93, "Untamed", "Vow of the Untamed", "Vow_of_the_Untamed", "3% when unleashed", 3.0)
        .with_buffs({53384}).builds(k2024Aug).in(kSPvPWvW),
    // Forest's Fortification: less damage taken while not unleashed; figures not confirmed.
    trait(-94, "Untamed", "Forest's Fortification", "Forest%27s_Fortification", "-10% when not unleashed", -10.0)
        .with_buffs({53384}).stacks(kAbsent).builds(k2022Feb, k2022Aug),
    trait(-94, "Untamed", "Forest's Fortification", "Forest%27s_Fortification", "-15% when not unleashed", -15.0)
        .with_buffs({53384}).stacks(kAbsent).builds(k2022Aug).in(kPvE),
    trait(-94, "Untamed", "Forest's Fortification", "Forest%27s_Fortification", "-10% when not unleashed", -10.0)
        .with_buffs({53384}).stacks(kAbsent).builds(k2022Aug).in(kSPvPWvW),
    // Excessive Energy (Firearms): more damage under Vigor; figures not confirmed.
    trait(98, "Engineer", "Excessive Energy", "Excessive_Energy", "10% under vigor", 10.0).with_buffs({kVigor}),
    // Over Shield: Protection reduces a further 10 % of strike damage.
    trait(-99, "Engineer", "Over Shield", "Over_Shield", "-10% under protection", kProtectionTrimmed)
        .with_buffs({kProtection}).on(kStrike, kStrike),
    // Symbolic Avenger: stacking damage from symbol hits; figures not confirmed.
    trait(107, "Guardian", "Symbolic Avenger", "Symbolic_Avenger", "2% per stack", 2.0)
        .with_buffs({56890}).stacks(kPerStack).builds(0, k2022Aug),
    trait(107, "Guardian", "Symbolic Avenger", "Symbolic_Avenger", "2% per stack", 2.0)
        .with_buffs({56890}).stacks(kPerStack).builds(k2022Aug).in(kPvE),
    trait(107, "Guardian", "Symbolic Avenger", "Symbolic_Avenger", "1% per stack", 1.0)
        .with_buffs({56890}).stacks(kPerStack).builds(k2022Aug).in(kSPvPWvW),
    // Retribution: more damage under Resolution; figures not confirmed.
    trait(108, "Guardian", "Retribution", "Retribution_(trait)", "10% under resolution", 10.0)
        .with_buffs({kResolution}).builds(0, k2022Aug),
    trait(108, "Guardian", "Retribution", "Retribution_(trait)", "7% under resolution", 7.0)
        .with_buffs({kResolution}).builds(k2022Aug),
    // Unscathed Contender: more damage under Aegis; figures not confirmed.
    trait(109, "Guardian", "Unscathed Contender", "Unscathed_Contender", "20% under aegis", 20.0)
        .with_buffs({kAegis}).builds(0, k2019Oct),
    trait(109, "Guardian", "Unscathed Contender", "Unscathed_Contender", "10% under aegis", 10.0)
        .with_buffs({kAegis}).builds(k2019Oct, k2022Aug),
    trait(109, "Guardian", "Unscathed Contender (Aegis)", "Unscathed_Contender", "7% under aegis", 7.0)
        .with_buffs({kAegis}).builds(k2022Aug).in(kPvE),
    trait(109, "Guardian", "Unscathed Contender (Aegis)", "Unscathed_Contender", "5% under aegis", 5.0)
        .with_buffs({kAegis}).builds(k2022Aug).in(kSPvPWvW),
    // Inspired Virtue: more damage per boon present.
    per_boon(trait(111, "Guardian", "Inspired Virtue", "Inspired_Virtue", "1% per boon", 1.0)).builds(k2021Feb, k2026),
    per_boon(trait(111, "Guardian", "Inspired Virtue", "Inspired_Virtue", "0.5% per boon", 0.5)).builds(k2026).in(kPvE),
    per_boon(trait(111, "Guardian", "Inspired Virtue", "Inspired_Virtue", "1% per boon", 1.0)).builds(k2026).in(kSPvPWvW),
    // Illusionary Membrane: more damage under Chaos Aura; figures not confirmed.
    trait(119, "Mesmer", "Illusionary Membrane", "Illusionary_Membrane", "10% under chaos aura", 10.0)
        .with_buffs({10332}).builds(0, k2021Feb),
    trait(119, "Mesmer", "Illusionary Membrane", "Illusionary_Membrane", "7% under chaos aura", 7.0)
        .with_buffs({10332}).builds(k2021Feb, k2022Aug),
    trait(119, "Mesmer", "Illusionary Membrane", "Illusionary_Membrane", "10% under chaos aura", 10.0)
        .with_buffs({10332}).builds(k2022Aug, k2023Jun).in(kPvE),
    trait(119, "Mesmer", "Illusionary Membrane", "Illusionary_Membrane", "5% under chaos aura", 5.0)
        .with_buffs({10332}).builds(k2022Aug, k2023Jun).in(kSPvPWvW),
    trait(119, "Mesmer", "Illusionary Membrane", "Illusionary_Membrane", "10% under chaos aura", 10.0)
        .with_buffs({10332}).builds(k2023Jun).in(kPvE).on(kStrikeCondition, kStrikeCondition),
    trait(119, "Mesmer", "Illusionary Membrane", "Illusionary_Membrane", "5% under chaos aura", 5.0)
        .with_buffs({10332}).builds(k2023Jun).in(kSPvPWvW).on(kStrikeCondition, kStrikeCondition),
    // Soul Barbs: entering or exiting shroud "increases all damage you deal" for a while (wiki,
    // Soul Reaping). The logs put its buff on the necromancer, so it is read there. The 10 % and 6 %
    // are not confirmed by a public page.
    trait(124, "Necromancer", "Soul Barbs", "Soul_Barbs", "10% after entering or exiting shroud", 10.0)
        .with_buffs({kSoulBarbs}).builds(0, k2022Aug).on(kStrikeCondition, kStrikeCondition),
    trait(124, "Necromancer", "Soul Barbs", "Soul_Barbs", "6% after entering or exiting shroud", 6.0)
        .with_buffs({kSoulBarbs}).builds(k2022Aug).on(kStrikeCondition, kStrikeCondition),
    // Death Perception: more critical chance and ferocity "when in a shroud" (+33 % and +300 since
    // 2018-08-28, wiki, Death Perception), so only critical hits gain, in any of the shrouds. What
    // +300 ferocity adds to a critical hit depends on the player's own ferocity, which the log does
    // not state: the 15 % and 10 % are not confirmed by a public page.
    in_shroud(trait(125, "Necromancer", "Death Perception", "Death_Perception", "15% on critical hits in shroud", 15.0))
        .when(kCritical).builds(0, k2022Aug),
    in_shroud(trait(125, "Necromancer", "Death Perception", "Death_Perception", "15% on critical hits in shroud", 15.0))
        .when(kCritical).builds(k2022Aug).in(kPvE),
    in_shroud(trait(125, "Necromancer", "Death Perception", "Death_Perception", "10% on critical hits in shroud", 10.0))
        .when(kCritical).builds(k2022Aug).in(kSPvPWvW),
    // Death Shroud: "direct and condition damage done to the life force pool is reduced by 33% in
    // PvE and 50% in WvW and PvP" (wiki, Death Shroud; older versions of the page said 50 %).
    trait(-126, "BaseNecromancerOnly", "Death Shroud", "Death_Shroud", "-33% in shroud", -33.0)
        .with_buffs({kDeathShroud}).in(kPvE).on(kStrikeCondition, kStrikeCondition),
    trait(-126, "BaseNecromancerOnly", "Death Shroud", "Death_Shroud", "-50% in shroud", -50.0)
        .with_buffs({kDeathShroud}).in(kSPvPWvW).on(kStrikeCondition, kStrikeCondition),
    // Reaper's Shroud: "strike damage done to the life force pool is reduced by 33% in PvE and 50% in
    // WvW and PvP" (wiki, Reaper's Shroud; older versions of the page said 50 %).
    trait(-128, "Reaper", "Reaper's Shroud", "Reaper%27s_Shroud", "-33% strike damage in shroud", -33.0)
        .with_buffs({kReapersShroud}).in(kPvE).on(kStrike, kStrike),
    trait(-128, "Reaper", "Reaper's Shroud", "Reaper%27s_Shroud", "-50% strike damage in shroud", -50.0)
        .with_buffs({kReapersShroud}).in(kSPvPWvW).on(kStrike, kStrike),
    // Infusing Terror: less damage taken after entering shroud; figures not confirmed.
    trait(-129, "Reaper", "Infusing Terror", "Infusing_Terror", "-20% under infusing terror", -20.0)
        .with_buffs({30129}).builds(0, k2022Aug),
    trait(-129, "Reaper", "Infusing Terror", "Infusing_Terror", "-66% under infusing terror", -66.0)
        .with_buffs({30129}).builds(k2022Aug).in(kPvE),
    trait(-129, "Reaper", "Infusing Terror", "Infusing_Terror", "-33% under infusing terror", -33.0)
        .with_buffs({30129}).builds(k2022Aug).in(kSPvPWvW),
    // Force of Nature: more damage after Strength of the Pack; figures not confirmed.
    trait(131, "Ranger", "Force of Nature", "Force_of_Nature", "10% under force of nature", 10.0)
        .with_buffs({63145}).builds(0, k2022Aug).by(kWithMinions),
    trait(131, "Ranger", "Force of Nature", "Force_of_Nature", "25% under force of nature", 25.0)
        .with_buffs({63145}).builds(k2022Aug).in(kPvE).by(kWithMinions),
    trait(131, "Ranger", "Force of Nature", "Force_of_Nature", "10% under force of nature", 10.0)
        .with_buffs({63145}).builds(k2022Aug, k2023Jun).in(kSPvPWvW).by(kWithMinions),
    trait(131, "Ranger", "Force of Nature", "Force_of_Nature", "5% under force of nature", 5.0)
        .with_buffs({63145}).builds(k2023Jun).in(kSPvPWvW).by(kWithMinions),
    // Oakheart Salve: less damage taken under Regeneration; figures not confirmed.
    trait(-132, "Ranger", "Oakheart Salve", "Oakheart_Salve", "-5% under regeneration", -5.0).with_buffs({kRegeneration}),
    // Bloody Roar: more damage while berserk; figures not confirmed.
    trait(170, "Berserker", "Bloody Roar", "Bloody_Roar", "20% while in berserk", 20.0)
        .with_buffs({29502}).builds(0, k2019Oct),
    trait(170, "Berserker", "Bloody Roar", "Bloody_Roar", "15% while in berserk", 15.0)
        .with_buffs({29502}).builds(k2019Oct, k2021Feb),
    trait(170, "Berserker", "Bloody Roar", "Bloody_Roar", "10% while in berserk", 10.0)
        .with_buffs({29502}).builds(k2021Feb, k2022Aug),
    trait(170, "Berserker", "Bloody Roar", "Bloody_Roar", "10% while in berserk", 10.0)
        .with_buffs({29502}).builds(k2022Aug, k2023Feb).in(kPvE),
    trait(170, "Berserker", "Bloody Roar", "Bloody_Roar", "7.5% while in berserk", 7.5)
        .with_buffs({29502}).builds(k2022Aug, k2023Feb).in(kSPvPWvW),
    trait(170, "Berserker", "Bloody Roar", "Bloody_Roar", "15% while in berserk", 15.0)
        .with_buffs({29502}).builds(k2023Feb, k2025Jun).in(kPvE),
    trait(170, "Berserker", "Bloody Roar", "Bloody_Roar", "10% while in berserk", 10.0)
        .with_buffs({29502}).builds(k2023Feb, k2025Jun).in(kSPvPWvW),
    trait(170, "Berserker", "Bloody Roar", "Bloody_Roar", "15% while in berserk", 15.0)
        .with_buffs({29502}).builds(k2025Jun).in(kPvE).on(kStrikeCondition, kStrikeCondition),
    trait(170, "Berserker", "Bloody Roar", "Bloody_Roar", "7.5% while in berserk", 7.5)
        .with_buffs({29502}).builds(k2025Jun).in(kSPvPWvW).on(kStrikeCondition, kStrikeCondition),
    // Berserker's Power: more strike damage per stack of adrenaline spent.
    trait(172, "Warrior", "Berserker's Power", "Berserker%27s_Power", "7% per stack", 7.0)
        .with_buffs({42539}).stacks(kPerStack).builds(0, k2022Aug),
    trait(172, "Warrior", "Berserker's Power", "Berserker%27s_Power", "5.25% per stack", 5.25)
        .with_buffs({42539}).stacks(kPerStack).builds(k2022Aug, k2026),
    trait(172, "Warrior", "Berserker's Power", "Berserker%27s_Power", "5.25% per stack", 5.25)
        .with_buffs({42539}).stacks(kPerStack).builds(k2026).in(kSPvPWvW),
    trait(172, "Warrior", "Berserker's Power", "Berserker%27s_Power", "3.75% per stack", 3.75)
        .with_buffs({42539}).stacks(kPerStack).builds(k2026).in(kPvE),
    // Stalwart Strength: more damage under Stability; figures not confirmed.
    trait(173, "Warrior", "Stalwart Strength", "Stalwart_Strength", "10% under stability", 10.0)
        .with_buffs({kStability}).builds(0, k2022Aug),
    trait(173, "Warrior", "Stalwart Strength", "Stalwart_Strength", "10% under stability", 10.0)
        .with_buffs({kStability}).builds(k2022Aug).in(kPvE),
    trait(173, "Warrior", "Stalwart Strength", "Stalwart_Strength", "7% under stability", 7.0)
        .with_buffs({kStability}).builds(k2022Aug, k2023Jun).in(kSPvPWvW),
    trait(173, "Warrior", "Stalwart Strength", "Stalwart_Strength", "5% under stability", 5.0)
        .with_buffs({kStability}).builds(k2023Jun).in(kSPvPWvW),
    // Empowered: more damage per boon present; figures not confirmed.
    per_boon(trait(174, "Warrior", "Empowered", "Empowered", "1% per boon", 1.0)),
    // Warrior's Sprint: more damage under Swiftness; figures not confirmed.
    trait(175, "Warrior", "Warrior's Sprint", "Warrior%27s_Sprint", "7% under swiftness", 7.0)
        .with_buffs({kSwiftness}).builds(0, k2022Aug),
    trait(175, "Warrior", "Warrior's Sprint", "Warrior%27s_Sprint", "10% under swiftness", 10.0)
        .with_buffs({kSwiftness}).builds(k2022Aug).in(kPvE),
    trait(175, "Warrior", "Warrior's Sprint", "Warrior%27s_Sprint", "3% under swiftness", 3.0)
        .with_buffs({kSwiftness}).builds(k2022Aug).in(kSPvPWvW),
    // Hardened Armor: "strike damage taken is reduced by a percentage while you have resolution",
    // "Damage Reduced: 10%" since 2020-03-17 (wiki, Hardened Armor, undated); the 7 % is not confirmed.
    trait(-176, "Warrior", "Hardened Armor", "Hardened_Armor", "-10% strike damage under resolution", -10.0)
        .with_buffs({kResolution}).builds(0, k2023Jun).on(kStrike, kStrike),
    trait(-176, "Warrior", "Hardened Armor", "Hardened_Armor", "-7% strike damage under resolution", -7.0)
        .with_buffs({kResolution}).builds(k2023Jun).on(kStrike, kStrike),
    // Writs: the whole of a hit above 90 % health, under the writ's buff (Masterful Strength's
    // figures not confirmed).
    counter(common(211, "Writ of Masterful Malice", "Writ_of_Masterful_Malice", "200 condition damage if hp >=90%",
                   100.0))
        .with_buffs({33836}).when(kNinety).on(kCondition, kCondition),
    counter(common(212, "Writ of Masterful Strength", "Writ_of_Masterful_Strength", "200 power if hp >=90%", 100.0))
        .with_buffs({33297}).when(kNinety),
    // Relic of Fireworks: after a weapon skill of 20 s recharge or more, "Damage Increase: 7%" on strikes
    // (wiki, Relic of Fireworks, undated); the later rows' figures and types are not confirmed.
    gear(312, "Relic of Fireworks", "Relic_of_Fireworks", "7% under fireworks", 7.0)
        .with_buffs({76502}).builds(k2023Nov, k2024Aug),
    gear(312, "Relic of Fireworks", "Relic_of_Fireworks", "7% under fireworks", 7.0)
        .with_buffs({76502}).builds(k2024Aug).in(kPvE).on(kStrikeCondition, kStrikeCondition),
    gear(312, "Relic of Fireworks", "Relic_of_Fireworks", "5% under fireworks", 5.0)
        .with_buffs({76502}).builds(k2024Aug).in(kSPvPWvW).on(kStrikeCondition, kStrikeCondition),
    // Inspiring Virtue: more damage after a virtue; figures not confirmed.
    trait(313, "Guardian", "Inspiring Virtue", "Inspiring_Virtue", "10% under inspiring virtue", 10.0)
        .with_buffs({59592}).on(kStrikeCondition, kStrikeCondition),
    // Relic of Mount Balrior: more damage under its buff; figures not confirmed.
    gear(314, "Relic of Mount Balrior", "Relic_of_Mount_Balrior", "10% under Balrior's might", 10.0)
        .with_buffs({76624}).on(kStrikeCondition, kStrikeCondition),
    // Relic of Fire: more damage after a fire field; figures not confirmed.
    gear(318, "Relic of Fire", "Relic_of_Fire", "10% under relic of fire", 10.0).with_buffs({76759}).builds(0, k2024Aug),
    gear(318, "Relic of Fire", "Relic_of_Fire", "7% under relic of fire", 7.0).with_buffs({76759}).builds(k2024Aug),
    // Relic of the Eagle: more damage against foes below 50 % health; figures not confirmed.
    gear(319, "Relic of the Eagle", "Relic_of_the_Eagle", "10% if target <50% HP", 10.0).when(kFifty),
    // Bountiful Hunter: the ranger and its pet deal more damage per boon present.
    per_boon(trait(334, "Ranger", "Bountiful Hunter", "Bountiful_Hunter", "1% per boon", 1.0)).by(kWithMinions),
    // Dark Defiance, later Dark Defense: less damage taken while channelling; figures not confirmed.
    trait(-336, "Necromancer", "Dark Defiance", "Dark_Defiance", "-20% under dark defiance", -20.0)
        .with_buffs({39042}).builds(0, k2023Jun),
    trait(-336, "Necromancer", "Dark Defense", "Dark_Defiance", "-20% under dark defense", -20.0)
        .with_buffs({39042}).builds(k2023Jun),
    // Bloodstone Fervor: more damage per stack of fervor; figures not confirmed.
    gear(344, "Bloodstone Fervor", "Bloodstone_Fervor", "1% per stack", 1.0)
        .with_buffs({76326}).stacks(kPerStack).builds(k2024Aug, k2025Jun),
    gear(344, "Bloodstone Fervor", "Bloodstone_Fervor", "2% per stack", 2.0)
        .with_buffs({76326}).stacks(kPerStack).builds(k2025Jun).in(kPvE).on(kStrikeCondition, kStrikeCondition),
    gear(344, "Bloodstone Fervor", "Bloodstone_Fervor", "1% per stack", 1.0)
        .with_buffs({76326}).stacks(kPerStack).builds(k2025Jun).in(kSPvPWvW).on(kStrikeCondition, kStrikeCondition),
    gear(344, "Bloodstone Fervor", "Bloodstone_Fervor", "3% at full fervor", 3.0)
        .with_buffs({76326}).stacks(kExactly, 3).builds(k2025Jun).in(kPvE).on(kStrikeCondition, kStrikeCondition),
    gear(344, "Bloodstone Fervor", "Bloodstone_Fervor", "1% at full fervor", 1.0)
        .with_buffs({76326}).stacks(kExactly, 3).builds(k2025Jun).in(kSPvPWvW).on(kStrikeCondition, kStrikeCondition),
    // Troubadour: Lute Playing, Altered Chord and Shredding; figures not confirmed.
    trait(361, "Troubadour", "Lute Playing", "Lute_Playing", "10% while playing", 10.0).with_buffs({76865}).in(kPvE),
    trait(361, "Troubadour", "Lute Playing", "Lute_Playing", "5% while playing", 5.0).with_buffs({76865}).in(kSPvPWvW),
    trait(362, "Troubadour", "Altered Chord", "Altered_Chord", "7% under altered chord", 7.0)
        .with_buffs({76885}).in(kPvE).on(kStrikeCondition, kStrikeCondition),
    trait(362, "Troubadour", "Altered Chord", "Altered_Chord", "5% under altered chord", 5.0)
        .with_buffs({76885}).in(kSPvPWvW).on(kStrikeCondition, kStrikeCondition),
    on_target(trait(364, "Troubadour", "Shredding", "Shredding", "1% per stack on target", 1.0))
        .with_buffs({kVulnerability}).stacks(kPerStack).builds(0, k2026),
    on_target(trait(364, "Troubadour", "Shredding (Replaces Lute Playing)", "Shredding", "1% per stack on target", 1.0))
        .with_buffs({kVulnerability}).stacks(kPerStack).builds(k2026).in(kPvE),
    on_target(trait(364, "Troubadour", "Shredding (Replaces Lute Playing)", "Shredding", "0.5% per stack on target", 0.5))
        .with_buffs({kVulnerability}).stacks(kPerStack).builds(k2026).in(kSPvPWvW),
    // Luminary's Blessing: less damage taken per blessing stack; figures not confirmed.
    trait(-368, "Luminary", "Luminary's Blessing", "Luminary%27s_Blessing", "-10% under blessing", -10.0)
        .with_buffs({76958}).builds(0, k2026),
    trait(-368, "Luminary", "Luminary's Blessing", "Luminary%27s_Blessing", "-10% under blessing", -10.0)
        .with_buffs({76958}).builds(k2026).in(kPvE),
    trait(-368, "Luminary", "Luminary's Blessing", "Luminary%27s_Blessing", "-7% under blessing", -7.0)
        .with_buffs({76958}).builds(k2026).in(kSPvPWvW),
    trait(-368, "Luminary", "Luminary's Blessing", "Luminary%27s_Blessing", "-3% per stack", -3.0)
        .with_buffs({77052}).stacks(kPerStack).builds(k2026).in(kPvE),
    trait(-368, "Luminary", "Luminary's Blessing", "Luminary%27s_Blessing", "-2% per stack", -2.0)
        .with_buffs({77052}).stacks(kPerStack).builds(k2026).in(kSPvPWvW),
    // Strengthening Stanzas: Chant of Action grants more damage, Chant of Recuperation less taken;
    // figures not confirmed.
    trait(369, "Paragon", "Strengthening Stanzas: Chant of Action", "Strengthening_Stanzas", "10% under chant", 10.0)
        .with_buffs({77207}).builds(0, k2026),
    trait(369, "Paragon", "Strengthening Stanzas: Chant of Action", "Strengthening_Stanzas", "10% under chant", 10.0)
        .with_buffs({77207}).builds(k2026).in(kPvE),
    trait(369, "Paragon", "Strengthening Stanzas: Chant of Action", "Strengthening_Stanzas", "5% under chant", 5.0)
        .with_buffs({77207}).builds(k2026).in(kSPvPWvW),
    trait(369, "Paragon", "Strengthening Stanzas: Chant of Action", "Strengthening_Stanzas", "5% per stack", 5.0)
        .with_buffs({77297}).stacks(kPerStack).builds(0, k2026),
    trait(369, "Paragon", "Strengthening Stanzas: Chant of Action", "Strengthening_Stanzas", "5% per stack", 5.0)
        .with_buffs({77297}).stacks(kPerStack).builds(k2026).in(kPvE),
    trait(369, "Paragon", "Strengthening Stanzas: Chant of Action", "Strengthening_Stanzas", "2.5% per stack", 2.5)
        .with_buffs({77297}).stacks(kPerStack).builds(k2026).in(kSPvPWvW),
    trait(369, "Paragon", "Strengthening Stanzas: Chant of Action", "Strengthening_Stanzas", "compounding 2%", 2.0)
        .with_buffs({77297}).stacks(kCompounding).builds(k2026).in(kPvEInstance),
    trait(-370, "Paragon", "Strengthening Stanzas: Chant of Recuperation", "Strengthening_Stanzas",
          "-10% under chant", -10.0)
        .with_buffs({77333}).builds(0, k2026),
    trait(-370, "Paragon", "Strengthening Stanzas: Chant of Recuperation", "Strengthening_Stanzas",
          "-10% under chant", -10.0)
        .with_buffs({77333}).builds(k2026).in(kPvE),
    trait(-370, "Paragon", "Strengthening Stanzas: Chant of Recuperation", "Strengthening_Stanzas",
          "-7% under chant", -7.0)
        .with_buffs({77333}).builds(k2026).in(kSPvPWvW),
    trait(-370, "Paragon", "Strengthening Stanzas: Chant of Recuperation", "Strengthening_Stanzas",
          "-3% per stack, 2% base", -3.0)
        .with_buffs({77360}).stacks(kPerStackPlusAddend).builds(k2026).in(kPvEInstance),
    // Amalgam: Willing Host and Plasmatic State; figures not confirmed.
    trait(371, "Amalgam", "Willing Host", "Willing_Host", "10% under willing host", 10.0).with_buffs({77378}).in(kPvE),
    trait(371, "Amalgam", "Willing Host", "Willing_Host", "5% under willing host", 5.0).with_buffs({77378}).in(kSPvPWvW),
    trait(372, "Amalgam", "Plasmatic State", "Plasmatic_State", "2% per stack", 2.0)
        .with_buffs({70767}).stacks(kPerStack).in(kPvE).on(kStrikeCondition, kStrikeCondition),
    trait(372, "Amalgam", "Plasmatic State", "Plasmatic_State", "1% per stack", 1.0)
        .with_buffs({70767}).stacks(kPerStack).in(kSPvPWvW).on(kStrikeCondition, kStrikeCondition),
    // Radiant Armaments: the hammer's damage bonus and the lingering shield's reduction; figures not confirmed.
    trait(374, "Luminary", "Radiant Armaments (Hammer)", "Radiant_Armaments", "10% under hammer", 10.0)
        .with_buffs({79640}).builds(0, k2026),
    trait(374, "Luminary", "Radiant Armaments (Hammer)", "Radiant_Armaments", "10% under hammer", 10.0)
        .with_buffs({79640}).builds(k2026).in(kPvE),
    trait(374, "Luminary", "Radiant Armaments (Hammer)", "Radiant_Armaments", "7% under hammer", 7.0)
        .with_buffs({79640}).builds(k2026).in(kSPvPWvW),
    trait(-376, "Luminary", "Radiant Armaments (Shield Lingering)", "Radiant_Armaments", "-10% under shield", -10.0)
        .with_buffs({69124}),
    // Relic of the First Revenant: less damage taken under its buff; figures not confirmed.
    gear(-389, "Relic of the First Revenant", "Relic_of_the_First_Revenant", "-10% under relic", -10.0)
        .with_buffs({69141}),
    // Resolute Blessing: less damage taken while blessed; figures not confirmed.
    trait(-390, "Luminary", "Resolute Blessing", "Resolute_Blessing", "-10% under blessing", -10.0)
        .with_buffs({69855}).in(kPvE),
    trait(-390, "Luminary", "Resolute Blessing", "Resolute_Blessing", "-5% under blessing", -5.0)
        .with_buffs({69855}).in(kSPvPWvW),
    // Furious Focus: more damage under Fury; figures not confirmed.
    trait(403, "Guardian", "Furious Focus", "Furious_Focus", "7% under fury", 7.0).with_buffs({kFury}).builds(0, k2026),
    trait(403, "Guardian", "Furious Focus", "Furious_Focus", "7% under fury", 7.0).with_buffs({kFury}).builds(k2026).in(kPvE),
    trait(403, "Guardian", "Furious Focus", "Furious_Focus", "5% under fury", 5.0)
        .with_buffs({kFury}).builds(k2026).in(kSPvPWvW),
    // Love Song: less damage taken while the song plays; figures not confirmed.
    trait(-411, "Troubadour", "Love Song", "Love_Song", "-10% under love song", -10.0).with_buffs({57155}).in(kPvE),
    trait(-411, "Troubadour", "Love Song", "Love_Song", "-5% under love song", -5.0).with_buffs({57155}).in(kSPvPWvW),
    // Might thresholds that other effects key on, counted on strike and condition damage.
    shared(422, "Might 25", "Might", "With 25 stacks of Might", 100.0)
        .with_buffs({kMight}).stacks(kExactly, 25).on(kStrikeCondition, kStrikeCondition),
    shared(423, "Might >= 20", "Might", "With at least 20 stacks of Might", 100.0)
        .with_buffs({kMight}).stacks(kAtLeast, 20).on(kStrikeCondition, kStrikeCondition),
    shared(424, "Might <= 15", "Might", "With at most 15 stacks of Might", 100.0)
        .with_buffs({kMight}).stacks(kAtMost, 15).on(kStrikeCondition, kStrikeCondition),
    // Stability thresholds of hits taken.
    shared(-425, "Stability >= 1", "Stability", "With Stability", 100.0).with_buffs({kStability}),
    shared(-426, "Stability >= 3", "Stability", "With at least 3 stacks of Stability", 100.0)
        .with_buffs({kStability}).stacks(kAtLeast, 3),
    shared(-427, "Stability >= 5", "Stability", "With at least 5 stacks of Stability", 100.0)
        .with_buffs({kStability}).stacks(kAtLeast, 5),
    shared(-428, "Stability >= 10", "Stability", "With at least 10 stacks of Stability", 100.0)
        .with_buffs({kStability}).stacks(kAtLeast, 10),
    // Strike hits under Fury.
    shared(429, "Fury", "Fury", "Under Fury", 100.0).with_buffs({kFury}),
    // Relic of the Director: more damage under its buff; figures not confirmed.
    gear(430, "Relic of the Director", "Relic_of_the_Director", "10% under relic", 10.0)
        .with_buffs({57165}).on(kStrikeCondition, kStrikeCondition),
    // Relic of the Doyen: less damage taken under its ward; figures not confirmed.
    gear(-431, "Relic of the Doyen", "Relic_of_the_Doyen", "-10% under relic", -10.0).with_buffs({63240}).builds(0, k2026),
    gear(-431, "Relic of the Doyen", "Relic_of_the_Doyen", "-10% under relic", -10.0)
        .with_buffs({63240}).builds(k2026).in(kPvE),
    gear(-431, "Relic of the Doyen", "Relic_of_the_Doyen", "-5% under relic", -5.0)
        .with_buffs({63240}).builds(k2026).in(kSPvPWvW),
};

}  // namespace

std::span<const ModifierDef> modifier_catalog() { return kRows; }

std::string_view damage_type_name(std::uint8_t code) {
  switch (code) {
    case kAll: return "All Damage";
    case kPower: return "Power Damage";
    case kStrike: return "Strike Damage";
    case kCondition: return "Condition Damage";
    case kLifeLeech: return "Life Leech Damage";
    case kStrikeCondition: return "Strike, Condition Damage";
    case kConditionLifeLeech: return "Condition, Life Leech Damage";
    case kStrikeLifeLeech: return "Strike, Life Leech Damage";
    default: return "Strike, Condition, Life Leech Damage";
  }
}

}  // namespace tessar::analysis::mods
