// Date ranges of the back-office screens. Every date is a local calendar date
// written "YYYY-MM-DD"; arithmetic goes through local midnight, never through
// UTC, so India's early morning stays on the right day.
import { localDate } from './dates';
import { localeOf, type Lang } from './i18n/translate';

export interface DateRange {
  from: string;
  to: string;
}

/** The local date a "YYYY-MM-DD" text names, at midnight. */
export function dateOf(text: string): Date {
  const [y, m, d] = text.split('-').map(Number);
  return new Date(y, m - 1, d);
}

export function addDays(text: string, days: number): string {
  const date = dateOf(text);
  date.setDate(date.getDate() + days);
  return localDate(date);
}

/** Whole days from `from` to `to` (calendar days, whatever the clock change). */
export function daysBetween(from: string, to: string): number {
  const a = dateOf(from);
  const b = dateOf(to);
  return Math.round((Date.UTC(b.getFullYear(), b.getMonth(), b.getDate()) - Date.UTC(a.getFullYear(), a.getMonth(), a.getDate())) / 86_400_000);
}

/** Weeks begin on Monday. */
export function mondayOf(text: string): string {
  const weekday = (dateOf(text).getDay() + 6) % 7;
  return addDays(text, -weekday);
}

export function firstOfMonth(text: string): string {
  return text.slice(0, 8) + '01';
}

export function lastOfMonth(text: string): string {
  const date = dateOf(firstOfMonth(text));
  return localDate(new Date(date.getFullYear(), date.getMonth() + 1, 0));
}

/** The 1st of the month `months` away from the month of `text`. */
export function shiftMonth(text: string, months: number): string {
  const date = dateOf(text);
  return localDate(new Date(date.getFullYear(), date.getMonth() + months, 1));
}

export interface DatePreset {
  id: string;
  label: string;
  range: (today: string) => DateRange;
}

export const DATE_PRESETS: readonly DatePreset[] = [
  { id: 'today', label: 'Today', range: (t) => ({ from: t, to: t }) },
  { id: 'yesterday', label: 'Yesterday', range: (t) => ({ from: addDays(t, -1), to: addDays(t, -1) }) },
  { id: 'this_week', label: 'This week', range: (t) => ({ from: mondayOf(t), to: t }) },
  { id: 'last_week', label: 'Last week', range: (t) => ({ from: addDays(mondayOf(t), -7), to: addDays(mondayOf(t), -1) }) },
  { id: 'last_7', label: 'Last 7 days', range: (t) => ({ from: addDays(t, -6), to: t }) },
  { id: 'this_month', label: 'This month', range: (t) => ({ from: firstOfMonth(t), to: t }) },
  { id: 'last_month', label: 'Last month', range: (t) => ({ from: shiftMonth(t, -1), to: lastOfMonth(shiftMonth(t, -1)) }) },
  { id: 'last_30', label: 'Last 30 days', range: (t) => ({ from: addDays(t, -29), to: t }) },
  { id: 'this_year', label: 'This year', range: (t) => ({ from: t.slice(0, 5) + '01-01', to: t }) },
];

/** The first preset whose range this is, or null. */
export function matchingPreset(range: DateRange, today: string): DatePreset | null {
  return DATE_PRESETS.find((preset) => {
    const r = preset.range(today);
    return r.from === range.from && r.to === range.to;
  }) ?? null;
}

/** Dates in the user's language (its locale keeps Latin digits). */
function format(text: string, lang: Lang, options: Intl.DateTimeFormatOptions): string {
  return dateOf(text).toLocaleDateString(localeOf(lang), options);
}

const kFull: Intl.DateTimeFormatOptions = { day: 'numeric', month: 'short', year: 'numeric' };

export function fullDate(text: string, lang: Lang): string {
  return format(text, lang, kFull);
}

/**
 * What the range picker shows: a preset's label (still in English, for the
 * caller to translate) or the dates themselves.
 */
export function rangeLabel(range: DateRange, today: string, lang: Lang): { preset: string | null; text: string } {
  const preset = matchingPreset(range, today);
  if (preset) return { preset: preset.label, text: preset.label };
  const { from, to } = range;
  if (from === to) return { preset: null, text: fullDate(from, lang) };
  const sameYear = from.slice(0, 4) === to.slice(0, 4);
  const sameMonth = sameYear && from.slice(5, 7) === to.slice(5, 7);
  const start = sameMonth
    ? format(from, lang, { day: 'numeric' })
    : sameYear
      ? format(from, lang, { day: 'numeric', month: 'short' })
      : fullDate(from, lang);
  return { preset: null, text: `${start} – ${fullDate(to, lang)}` };
}

/** A whole calendar month, or this month up to today, steps by months. */
function isWholeMonth({ from, to }: DateRange, today: string): boolean {
  if (from !== firstOfMonth(from)) return false;
  return to === lastOfMonth(from) || (from === firstOfMonth(today) && to === today);
}

/**
 * The range one step back (-1) or forward (+1); null when a forward step
 * would start after today. A forward step never ends after today.
 */
export function stepRange(range: DateRange, direction: -1 | 1, today: string): DateRange | null {
  let next: DateRange;
  if (isWholeMonth(range, today)) {
    const from = shiftMonth(range.from, direction);
    next = { from, to: lastOfMonth(from) };
  } else {
    const length = daysBetween(range.from, range.to) + 1;
    next = { from: addDays(range.from, direction * length), to: addDays(range.to, direction * length) };
  }
  if (next.from > today) return null;
  return next.to > today ? { from: next.from, to: today } : next;
}

/** Six weeks of dates from the Monday on or before the 1st of the month of `text`. */
export function monthGrid(text: string): string[] {
  const start = mondayOf(firstOfMonth(text));
  return Array.from({ length: 42 }, (_, i) => addDays(start, i));
}

/** The first two letters of a name; a Devanagari letter keeps its vowel sign and joined consonants. */
function firstTwoLetters(name: string): string {
  const letters = [...new Intl.Segmenter(undefined, { granularity: 'grapheme' }).segment(name)].map((part) => part.segment);
  return letters.slice(0, 2).join('');
}

/** The first two letters of each short weekday name, Monday first. */
export function weekdayHeads(lang: Lang): string[] {
  // 2024-01-01 was a Monday.
  return Array.from({ length: 7 }, (_, i) => firstTwoLetters(format(addDays('2024-01-01', i), lang, { weekday: 'short' })));
}

export function monthTitle(text: string, lang: Lang): string {
  return format(text, lang, { month: 'long', year: 'numeric' });
}

/** The single-date picker's label: "Today", "Yesterday", "Tomorrow" (English, for the caller to translate), else the date. */
export function dayLabel(date: string, today: string, lang: Lang): { word: string | null; text: string } {
  const word = date === today ? 'Today' : date === addDays(today, -1) ? 'Yesterday' : date === addDays(today, 1) ? 'Tomorrow' : null;
  return word
    ? { word, text: word }
    : { word: null, text: format(date, lang, { weekday: 'short', day: 'numeric', month: 'short', year: 'numeric' }) };
}

/** Two clicks make a range: the earlier day first, whichever was clicked first. */
export function orderedRange(a: string, b: string): DateRange {
  return a <= b ? { from: a, to: b } : { from: b, to: a };
}
