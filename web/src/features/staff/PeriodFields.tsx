import { useT } from '../../shared/i18n/language';
import { TextInput } from '../../shared/ui/controls';

/** The attendance period as two date fields; an empty or reversed pick is not taken. */
export function PeriodFields({ from, to, onChange }: { from: string; to: string; onChange: (from: string, to: string) => void }) {
  const t = useT();
  return (
    <div className="staff-period">
      <label className="staff-period-field">
        <span>{t('From')}</span>
        <TextInput type="date" value={from} max={to} onChange={(e) => e.target.value && e.target.value <= to && onChange(e.target.value, to)} />
      </label>
      <label className="staff-period-field">
        <span>{t('To')}</span>
        <TextInput type="date" value={to} min={from} onChange={(e) => e.target.value && e.target.value >= from && onChange(from, e.target.value)} />
      </label>
    </div>
  );
}
