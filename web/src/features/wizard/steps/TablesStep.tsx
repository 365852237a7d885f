import { Plus, Trash2 } from 'lucide-react';
import { useLanguage } from '../../../shared/i18n/language';
import { Button, TextInput } from '../../../shared/ui/controls';
import { tableTotal, type AreaRow } from '../wizard';
import { StepHead, type StepProps } from './parts';

export function TablesStep({ state, dispatch }: StepProps) {
  const t = useLanguage().t;
  const locked = !state.replaceTables;
  const setRow = (key: number, patch: Partial<Omit<AreaRow, 'key'>>) => dispatch({ type: 'areaEdited', key, patch });
  const named = state.areas.filter((a) => a.name.trim()).length;
  return (
    <section>
      <StepHead title={t('Set up your tables')} text={t('Add each area with how many tables it has. Names are created automatically (T1, T2…).')} />
      {!state.firstRun ? (
        <label className="wizard-check">
          <input type="checkbox" checked={state.replaceTables} onChange={(e) => dispatch({ type: 'replaceTablesSet', on: e.target.checked })} />
          {t('Replace my current tables with this layout')}
        </label>
      ) : null}
      <table className={locked ? 'wizard-areas wizard-dim' : 'wizard-areas'}>
        <thead>
          <tr>
            <th>{t('Area')}</th>
            <th>{t('Prefix')}</th>
            <th>{t('Tables')}</th>
            <th>{t('Seats')}</th>
            <th aria-label={t('Remove')} />
          </tr>
        </thead>
        <tbody>
          {state.areas.map((row, i) => (
            <tr key={row.key}>
              <td>
                <TextInput aria-label={t('Area {n}', { n: i + 1 })} placeholder="Garden" disabled={locked} value={row.name} onChange={(e) => setRow(row.key, { name: e.target.value })} />
              </td>
              <td>
                <TextInput
                  aria-label={t('Prefix of area {n}', { n: i + 1 })}
                  disabled={locked}
                  maxLength={4}
                  value={row.prefix}
                  onChange={(e) => setRow(row.key, { prefix: e.target.value.toUpperCase().slice(0, 4) })}
                />
              </td>
              <td>
                <TextInput
                  aria-label={t('Tables in area {n}', { n: i + 1 })}
                  type="number"
                  min={1}
                  max={200}
                  disabled={locked}
                  value={row.count}
                  onChange={(e) => setRow(row.key, { count: e.target.value })}
                />
              </td>
              <td>
                <TextInput
                  aria-label={t('Seats in area {n}', { n: i + 1 })}
                  type="number"
                  min={1}
                  disabled={locked}
                  value={row.seats}
                  onChange={(e) => setRow(row.key, { seats: e.target.value })}
                />
              </td>
              <td>
                <Button
                  variant="ghost"
                  disabled={locked}
                  aria-label={t('Remove area {n}', { n: i + 1 })}
                  title={t('Remove')}
                  onClick={() => dispatch({ type: 'areaRemoved', key: row.key })}
                >
                  <Trash2 size={16} aria-hidden />
                </Button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      <Button disabled={locked} onClick={() => dispatch({ type: 'areaAdded' })}>
        <Plus size={16} aria-hidden /> {t('Add area')}
      </Button>
      <div className="wizard-chips" aria-hidden>
        {state.areas.map((row) => (
          <div key={row.key} className="wizard-chip-row">
            {Array.from({ length: Math.min(Math.max(Number(row.count) || 0, 0), 30) }, (_, n) => (
              <span key={n} className="wizard-chip">
                {row.prefix}
                {n + 1}
              </span>
            ))}
          </div>
        ))}
      </div>
      <p className="wizard-muted">
        {t('{tables} {tables|table|tables} in {areas} {areas|area|areas}. Area-wise pricing (e.g. AC hall +₹10) can be set later in Table Setup.', {
          tables: tableTotal(state.areas),
          areas: named,
        })}
      </p>
    </section>
  );
}
