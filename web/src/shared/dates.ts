// Times come from the program as local "YYYY-MM-DD HH:MM:SS" texts.
import { localeOf, type Lang } from './i18n/translate';

/** A stored local date-time read as local time; null when empty or unreadable. */
export function parseLocal(text: string | null | undefined): Date | null {
  if (!text) return null;
  const date = new Date(text.trim().replace(' ', 'T'));
  return Number.isNaN(date.getTime()) ? null : date;
}

/** Whole minutes from a stored local time to now, never below 0. */
export function minutesSince(text: string | null | undefined, now: number = Date.now()): number {
  const date = parseLocal(text);
  if (!date) return 0;
  return Math.max(0, Math.floor((now - date.getTime()) / 60_000));
}

const kDateTime: Intl.DateTimeFormatOptions = { day: '2-digit', month: 'short', hour: '2-digit', minute: '2-digit' };
const kDateTimeYear: Intl.DateTimeFormatOptions = { ...kDateTime, year: 'numeric' };

/** Two-digit day, short month, (the year,) two-digit hour and minute; empty for a missing time. */
export function formatDateTime(text: string | null | undefined, lang: Lang = 'en', withYear = false): string {
  const date = parseLocal(text);
  return date ? date.toLocaleString(localeOf(lang), withYear ? kDateTimeYear : kDateTime) : '';
}

/** Today's local date as "YYYY-MM-DD". */
export function localDate(now: Date = new Date()): string {
  const pad = (n: number) => String(n).padStart(2, '0');
  return `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}
