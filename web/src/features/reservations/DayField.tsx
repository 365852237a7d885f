import { useT } from '../../shared/i18n/language';
import { TextInput } from '../../shared/ui/controls';

/** Any day, past or future, picked from the calendar; an empty pick is not taken. */
export function DayField({ value, onChange }: { value: string; onChange: (day: string) => void }) {
  const t = useT();
  return (
    <TextInput
      type="date"
      className="reservations-day-field"
      aria-label={t('Day')}
      value={value}
      onChange={(e) => e.target.value && onChange(e.target.value)}
    />
  );
}
