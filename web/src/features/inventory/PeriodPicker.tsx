import { useT } from '../../shared/i18n/language';
import { TextInput } from '../../shared/ui/controls';

/** From and to dates of the purchases shown. */
export function PeriodPicker({ from, to, onChange }: { from: string; to: string; onChange: (from: string, to: string) => void }) {
  const t = useT();
  return (
    <span className="inventory-period">
      <TextInput type="date" aria-label={t('From')} value={from} max={to} onChange={(e) => e.target.value && onChange(e.target.value, to)} />
      <span aria-hidden>–</span>
      <TextInput type="date" aria-label={t('To')} value={to} min={from} onChange={(e) => e.target.value && onChange(from, e.target.value)} />
    </span>
  );
}
