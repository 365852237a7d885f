import { useT, type Language } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { Card } from '../../shared/ui/controls';
import type { ReportRow } from '../../shared/records';

/** What a row's count counts. */
export type CountUnit = 'bills' | 'qty' | 'entries';

/** A row's count with its word, the word chosen by the count: "1 bill", "2 bills". */
function countText(t: Language['t'], unit: CountUnit, n: number): string {
  switch (unit) {
    case 'bills':
      return t('{n} {n|bill|bills}', { n });
    case 'entries':
      return t('{n} {n|entry|entries}', { n });
    case 'qty':
      return t('{n} qty', { n });
  }
}

/** Bars as long as each amount is against the largest; `label` words a row's name. */
export function BarList({
  title,
  rows,
  unit,
  label = (name) => name,
  scroll,
  wide,
}: {
  title: string;
  rows: readonly ReportRow[];
  unit: CountUnit;
  label?: (name: string) => string;
  scroll?: boolean;
  wide?: boolean;
}) {
  const t = useT();
  const largest = Math.max(1, ...rows.map((row) => row.amount));
  return (
    <Card className={`reports-bars${wide ? ' reports-wide' : ''}`} role="region" aria-label={title}>
      <h2>{title}</h2>
      {rows.length === 0 ? (
        <div className="reports-none">{t('No data')}</div>
      ) : (
        <ul className={scroll ? 'reports-scroll' : undefined}>
          {rows.map((row, i) => (
            <li key={`${row.name}-${i}`}>
              <div className="reports-bar-line">
                <span className="reports-bar-name">{label(row.name)}</span>
                <span className="reports-bar-count">{countText(t, unit, row.count)}</span>
                <span className="reports-bar-amount">{formatMoney(row.amount)}</span>
              </div>
              <div className="reports-bar-track" aria-hidden>
                <div className="reports-bar" style={{ width: `${(Math.max(0, row.amount) / largest) * 100}%` }} />
              </div>
            </li>
          ))}
        </ul>
      )}
    </Card>
  );
}

/** One column per hour, as tall as its sales against the busiest hour. */
export function HourChart({ rows }: { rows: readonly ReportRow[] }) {
  const t = useT();
  const largest = Math.max(1, ...rows.map((row) => row.amount));
  return (
    <Card className="reports-bars" role="region" aria-label={t('Hourly sales')}>
      <h2>{t('Hourly sales')}</h2>
      {rows.length === 0 ? (
        <div className="reports-none">{t('No sales')}</div>
      ) : (
        <div className="reports-hours">
          {rows.map((row) => {
            const tip = `${row.name}:00 · ${formatMoney(row.amount)}`;
            return (
              <div key={row.name} className="reports-hour" title={tip} role="img" aria-label={tip}>
                <div className="reports-hour-bar" style={{ height: `${(Math.max(0, row.amount) / largest) * 160}px` }} />
                <span aria-hidden>{row.name}</span>
              </div>
            );
          })}
        </div>
      )}
    </Card>
  );
}
