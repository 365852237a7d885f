import { localDate } from '../../shared/dates';
import { useT } from '../../shared/i18n/language';
import type { Period } from './period';

/** Two date fields for a period of any length; the later one never runs past today. */
export function PeriodInputs({ period, onChange }: { period: Period; onChange: (period: Period) => void }) {
  const t = useT();
  const today = localDate();
  const set = (from: string, to: string) => {
    if (!from || !to) return;
    onChange(from <= to ? { from, to } : { from: to, to: from });
  };
  return (
    <div className="reports-range">
      <input
        type="date"
        className="input"
        aria-label={t('From')}
        value={period.from}
        max={today}
        onChange={(event) => set(event.target.value, period.to)}
      />
      <span aria-hidden>–</span>
      <input
        type="date"
        className="input"
        aria-label={t('To')}
        value={period.to}
        max={today}
        onChange={(event) => set(period.from, event.target.value)}
      />
    </div>
  );
}
