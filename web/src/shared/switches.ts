/**
 * The on/off settings read in several places, and what a missing key stands for.
 * The program writes `setup_done` on every database and treats only '0' as a set-up
 * still to do, so a missing one means set up. A switch that falls back to on is off
 * only at '0'; one that falls back to off is on only at '1'.
 */
const kSwitchFallbacks = {
  setup_done: true,
  gst_enabled: true,
  kot_enabled: true,
  captain_enabled: true,
  feedback_enabled: true,
  loyalty_enabled: false,
  telemetry_enabled: true,
} as const;

export type SwitchKey = keyof typeof kSwitchFallbacks;

export function switchOn(settings: Readonly<Record<string, string | undefined>>, key: SwitchKey): boolean {
  return kSwitchFallbacks[key] ? settings[key] !== '0' : settings[key] === '1';
}
