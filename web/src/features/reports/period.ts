// The report's period as local calendar dates ("YYYY-MM-DD"): the restaurant's
// business day, which a UTC date would shift before 05:30 in India.
import { DATE_PRESETS, type DatePreset, type DateRange } from '../../shared/dateRange';
import { localDate } from '../../shared/dates';

export type Period = DateRange;

const kQuick = ['today', 'yesterday', 'this_week', 'last_week', 'this_month', 'last_month'];

/** The quick buttons above the report, in the presets' order. */
export const reportPresets: readonly DatePreset[] = DATE_PRESETS.filter((preset) => kQuick.includes(preset.id));

/** A quick button's range as seen at `now`. */
export function presetRange(id: string, now: Date = new Date()): Period {
  const preset = reportPresets.find((p) => p.id === id) ?? reportPresets[0];
  return preset.range(localDate(now));
}

/** The quick button whose range the period is (the first that matches), or null. */
export function presetOf(period: Period, now: Date = new Date()): string | null {
  const today = localDate(now);
  const found = reportPresets.find((preset) => {
    const range = preset.range(today);
    return range.from === period.from && range.to === period.to;
  });
  return found?.id ?? null;
}

/** How a period names its files: the date alone for one day, else "{from}-to-{to}". */
export function periodName(period: Period): string {
  return period.from === period.to ? period.from : `${period.from}-to-${period.to}`;
}
