import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { kMaxReasonChars } from './orders';

describe('the limits the page shares with the program', () => {
  it('holds a cancel or NC reason to the length the program stores', () => {
    const header = readFileSync(new URL('../../../src/core/stored_values.h', import.meta.url), 'utf8');
    expect(/kReasonChars = (\d+);/.exec(header)?.[1]).toBe(String(kMaxReasonChars));
  });
});
