import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  DATE_PRESETS,
  dayLabel,
  matchingPreset,
  monthGrid,
  orderedRange,
  rangeLabel,
  stepRange,
  weekdayHeads,
  type DateRange,
} from './dateRange';
import { localDate } from './dates';

// A restaurant's day is India's local day.
const zoneBefore = process.env.TZ;
beforeAll(() => {
  process.env.TZ = 'Asia/Kolkata';
});
afterAll(() => {
  process.env.TZ = zoneBefore;
});

const r = (from: string, to: string): DateRange => ({ from, to });

describe('presets', () => {
  it('give their ranges on a Wednesday in the middle of a month', () => {
    const today = '2025-01-15';
    expect(Object.fromEntries(DATE_PRESETS.map((p) => [p.id, p.range(today)]))).toEqual({
      today: r('2025-01-15', '2025-01-15'),
      yesterday: r('2025-01-14', '2025-01-14'),
      this_week: r('2025-01-13', '2025-01-15'),
      last_week: r('2025-01-06', '2025-01-12'),
      last_7: r('2025-01-09', '2025-01-15'),
      this_month: r('2025-01-01', '2025-01-15'),
      last_month: r('2024-12-01', '2024-12-31'),
      last_30: r('2024-12-17', '2025-01-15'),
      this_year: r('2025-01-01', '2025-01-15'),
    });
  });

  it('a Sunday belongs to the week that began on Monday; last month of March is February', () => {
    expect(DATE_PRESETS.find((p) => p.id === 'this_week')!.range('2025-03-02')).toEqual(r('2025-02-24', '2025-03-02'));
    expect(DATE_PRESETS.find((p) => p.id === 'last_month')!.range('2024-03-31')).toEqual(r('2024-02-01', '2024-02-29'));
  });

  it('the first matching preset names a range, so a Monday’s week reads "Today"', () => {
    expect(matchingPreset(r('2025-01-13', '2025-01-13'), '2025-01-13')?.id).toBe('today');
    expect(matchingPreset(r('2025-01-01', '2025-01-15'), '2025-01-15')?.id).toBe('this_month');
    expect(matchingPreset(r('2025-01-02', '2025-01-15'), '2025-01-15')).toBeNull();
  });
});

describe('rangeLabel', () => {
  it.each([
    ['a preset', r('2025-01-14', '2025-01-14'), 'en', 'Yesterday'],
    ['one day', r('2025-01-05', '2025-01-05'), 'en', '5 Jan 2025'],
    ['within a month', r('2025-01-03', '2025-01-08'), 'en', '3 – 8 Jan 2025'],
    ['across months', r('2024-11-28', '2024-12-03'), 'en', '28 Nov – 3 Dec 2024'],
    ['across years', r('2024-12-28', '2025-01-03'), 'en', '28 Dec 2024 – 3 Jan 2025'],
    ['Marathi months with Latin digits', r('2025-01-03', '2025-01-08'), 'mr', '3 – 8 जाने, 2025'],
  ] as const)('%s', (_, range, lang, want) => {
    expect(rangeLabel(range, '2025-01-15', lang).text).toBe(want);
  });
});

describe('stepRange', () => {
  it.each([
    ['this month on its last day: back to the whole last month', r('2025-01-01', '2025-01-31'), -1, '2025-01-31', r('2024-12-01', '2024-12-31')],
    ['this month on its last day: no step forward', r('2025-01-01', '2025-01-31'), 1, '2025-01-31', null],
    ['this month on the 15th: back to the whole last month', r('2025-03-01', '2025-03-15'), -1, '2025-03-15', r('2025-02-01', '2025-02-28')],
    ['a whole past month forward to the next whole month', r('2024-12-01', '2024-12-31'), 1, '2025-03-15', r('2025-01-01', '2025-01-31')],
    ['forward into this month ends today', r('2025-02-01', '2025-02-28'), 1, '2025-03-15', r('2025-03-01', '2025-03-15')],
    ['three days step by three days', r('2025-01-03', '2025-01-05'), -1, '2025-01-15', r('2024-12-31', '2025-01-02')],
    ['forward from a range ending yesterday ends today', r('2025-01-12', '2025-01-14'), 1, '2025-01-15', r('2025-01-15', '2025-01-15')],
    ['today cannot step forward', r('2025-01-15', '2025-01-15'), 1, '2025-01-15', null],
    ['a week across the clock change keeps seven days', r('2025-03-24', '2025-03-30'), -1, '2025-04-10', r('2025-03-17', '2025-03-23')],
  ] as const)('%s', (_, range, direction, today, want) => {
    expect(stepRange(range, direction, today)).toEqual(want);
  });
});

describe('calendar', () => {
  it('shows six weeks from the Monday on or before the 1st', () => {
    const grid = monthGrid('2025-02-20');
    expect(grid).toHaveLength(42);
    expect(grid[0]).toBe('2025-01-27');
    expect(grid[5]).toBe('2025-02-01');
    expect(grid[41]).toBe('2025-03-09');
    // A month that begins on a Monday starts on its 1st.
    expect(monthGrid('2025-09-10')[0]).toBe('2025-09-01');
  });

  it('heads its columns with two letters of the weekday, Monday first', () => {
    expect(weekdayHeads('en')).toEqual(['Mo', 'Tu', 'We', 'Th', 'Fr', 'Sa', 'Su']);
    // Whole Devanagari letters: a vowel sign is never cut from its consonant.
    expect(weekdayHeads('mr')).toEqual(['सोम', 'मंग', 'बुध', 'गुरु', 'शुक्र', 'शनि', 'रवि']);
  });

  it('two clicks make a range with the earlier day first', () => {
    expect(orderedRange('2025-01-20', '2025-01-12')).toEqual(r('2025-01-12', '2025-01-20'));
    expect(orderedRange('2025-01-12', '2025-01-20')).toEqual(r('2025-01-12', '2025-01-20'));
  });
});

describe('dayLabel', () => {
  it.each([
    ['2025-01-15', 'Today'],
    ['2025-01-14', 'Yesterday'],
    ['2025-01-16', 'Tomorrow'],
    ['2025-01-10', 'Fri, 10 Jan, 2025'],
  ])('%s → %s', (date, want) => {
    expect(dayLabel(date, '2025-01-15', 'en').text).toBe(want);
  });
});

describe('the local day', () => {
  afterEach(() => {
    vi.useRealTimers();
  });

  it.each([
    ['just after midnight', '2025-01-31T18:35:00Z', '2025-02-01'],
    ['just before 05:30, when UTC is still on the day before', '2025-01-31T23:59:00Z', '2025-02-01'],
    ['late evening', '2025-01-31T18:00:00Z', '2025-01-31'],
  ])('%s', (_, instant, want) => {
    vi.useFakeTimers();
    vi.setSystemTime(new Date(instant));
    const today = localDate();
    expect(today).toBe(want);
    expect(DATE_PRESETS.find((p) => p.id === 'this_month')!.range(today).from).toBe(want.slice(0, 8) + '01');
  });
});
