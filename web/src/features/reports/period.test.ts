import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import { localDate } from '../../shared/dates';
import { periodName, presetOf, presetRange } from './period';

// The restaurant's clock: India, 5 h 30 min ahead of UTC, where a UTC date is
// still yesterday's until 05:30 in the morning.
const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = 'Asia/Kolkata';
});
afterAll(() => {
  process.env.TZ = zone;
});
afterEach(() => {
  vi.useRealTimers();
});

describe('local dates in India', () => {
  it.each([
    ['just after midnight', '2026-03-01T18:31:00Z', '2026-03-02'],
    ['at 05:29', '2026-03-01T23:59:00Z', '2026-03-02'],
    ['at 05:30', '2026-03-02T00:00:00Z', '2026-03-02'],
    ['just before midnight', '2026-03-02T18:29:00Z', '2026-03-02'],
    ['on new year night', '2025-12-31T18:45:00Z', '2026-01-01'],
  ])('today %s is the local date, not the UTC one', (_, instant, today) => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(instant));
    expect(localDate()).toBe(today);
    expect(presetRange('today')).toEqual({ from: today, to: today });
  });
});

describe('the quick periods', () => {
  // 00:20 on Monday 2 March 2026 in India is still Sunday 1 March in UTC.
  const monday = new Date('2026-03-01T18:50:00Z');

  it.each<[string, string, string]>([
    ['today', '2026-03-02', '2026-03-02'],
    ['yesterday', '2026-03-01', '2026-03-01'],
    ['this_week', '2026-03-02', '2026-03-02'],
    ['last_week', '2026-02-23', '2026-03-01'],
    ['this_month', '2026-03-01', '2026-03-02'],
    ['last_month', '2026-02-01', '2026-02-28'],
  ])('%s just after midnight on a Monday runs %s to %s', (id, from, to) => {
    expect(presetRange(id, monday)).toEqual({ from, to });
  });

  it('reaches back into last year in January, and weeks begin on Monday', () => {
    const sunday = new Date('2026-01-04T06:00:00Z');
    expect(presetRange('last_month', sunday)).toEqual({ from: '2025-12-01', to: '2025-12-31' });
    expect(presetRange('this_week', sunday)).toEqual({ from: '2025-12-29', to: '2026-01-04' });
    expect(presetRange('last_week', sunday)).toEqual({ from: '2025-12-22', to: '2025-12-28' });
  });

  it('names the first preset that matches, so a Monday this week reads as today', () => {
    expect(presetOf({ from: '2026-03-02', to: '2026-03-02' }, monday)).toBe('today');
    expect(presetOf({ from: '2026-02-01', to: '2026-02-28' }, monday)).toBe('last_month');
    expect(presetOf({ from: '2026-02-02', to: '2026-02-28' }, monday)).toBeNull();
  });

  it('names files by the date alone for one day', () => {
    expect(periodName({ from: '2026-03-02', to: '2026-03-02' })).toBe('2026-03-02');
    expect(periodName({ from: '2026-02-01', to: '2026-02-28' })).toBe('2026-02-01-to-2026-02-28');
  });
});
