import { describe, expect, it } from 'vitest';
import { switchOn, type SwitchKey } from './switches';

describe('switchOn', () => {
  // Each switch: what a missing key, '0' and '1' read as.
  const cases: [SwitchKey, boolean, boolean, boolean][] = [
    ['setup_done', true, false, true],
    ['gst_enabled', true, false, true],
    ['kot_enabled', true, false, true],
    ['captain_enabled', true, false, true],
    ['feedback_enabled', true, false, true],
    ['loyalty_enabled', false, false, true],
    ['telemetry_enabled', true, false, true],
  ];
  it.each(cases)('%s: missing %s, "0" %s, "1" %s', (key, missing, zero, one) => {
    expect(switchOn({}, key)).toBe(missing);
    expect(switchOn({ [key]: '0' }, key)).toBe(zero);
    expect(switchOn({ [key]: '1' }, key)).toBe(one);
  });
});
