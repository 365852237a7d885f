// The report's period as local calendar dates ("YYYY-MM-DD"): the restaurant's
// business day, which a UTC date would shift before 05:30 in India.
import { localDate } from '../../shared/dates';

export interface Period {
  from: string;
  to: string;
}

/** A "YYYY-MM-DD" text as local midnight of that day. */
function dayOf(text: string): Date {
  const [year, month, day] = text.split('-').map(Number);
  return new Date(year, month - 1, day);
}

/** The local date `days` days after (or before) a date. */
export function addDays(text: string, days: number): string {
  const date = dayOf(text);
  date.setDate(date.getDate() + days);
  return localDate(date);
}

export type PresetId = 'today' | 'yesterday' | 'this_week' | 'last_week' | 'this_month' | 'last_month';

/** The quick buttons above the report, in their order. */
export const reportPresets: ReadonlyArray<{ id: PresetId; label: string }> = [
  { id: 'today', label: 'Today' },
  { id: 'yesterday', label: 'Yesterday' },
  { id: 'this_week', label: 'This week' },
  { id: 'last_week', label: 'Last week' },
  { id: 'this_month', label: 'This month' },
  { id: 'last_month', label: 'Last month' },
];

/** A preset's range as seen at `now`; weeks begin on Monday. */
export function presetRange(id: PresetId, now: Date = new Date()): Period {
  const today = localDate(now);
  const monday = addDays(today, -((now.getDay() + 6) % 7));
  const firstOfMonth = `${today.slice(0, 8)}01`;
  switch (id) {
    case 'today':
      return { from: today, to: today };
    case 'yesterday':
      return { from: addDays(today, -1), to: addDays(today, -1) };
    case 'this_week':
      return { from: monday, to: today };
    case 'last_week':
      return { from: addDays(monday, -7), to: addDays(monday, -1) };
    case 'this_month':
      return { from: firstOfMonth, to: today };
    case 'last_month': {
      const lastDay = addDays(firstOfMonth, -1);
      return { from: `${lastDay.slice(0, 8)}01`, to: lastDay };
    }
  }
}

/** The first preset whose range is the period, or null. */
export function presetOf(period: Period, now: Date = new Date()): PresetId | null {
  const found = reportPresets.find(({ id }) => {
    const range = presetRange(id, now);
    return range.from === period.from && range.to === period.to;
  });
  return found?.id ?? null;
}

/** How a period names its files: the date alone for one day, else "{from}-to-{to}". */
export function periodName(period: Period): string {
  return period.from === period.to ? period.from : `${period.from}-to-${period.to}`;
}
