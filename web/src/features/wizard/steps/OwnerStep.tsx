import { Check, Plus, Trash2 } from 'lucide-react';
import { useLanguage } from '../../../shared/i18n/language';
import { useSettings } from '../../../shared/settings';
import { Button, Field, Select, TextInput } from '../../../shared/ui/controls';
import { ownerHasPin, type StaffRole, type StaffRow } from '../wizard';
import { StepHead, type StepProps } from './parts';

const kRoles: ReadonlyArray<readonly [StaffRole, string]> = [
  ['cashier', 'Cashier'],
  ['manager', 'Manager'],
  ['captain', 'Captain'],
];

export function OwnerStep({ state, dispatch }: StepProps) {
  const t = useLanguage().t;
  const { settings } = useSettings();
  const hasPin = ownerHasPin(state, settings);
  const setRow = (key: number, patch: Partial<Pick<StaffRow, 'name' | 'role' | 'pin'>>) => dispatch({ type: 'staffEdited', key, patch });
  const roles = kRoles.filter(([role]) => role !== 'captain' || state.captain);
  return (
    <section>
      <StepHead
        title={state.firstRun ? t('Create your owner login') : t('Owner & staff')}
        text={
          state.firstRun
            ? t('Everyone logs in to Lumvaro with their own PIN. Keep yours secret.')
            : t('Change your name or PIN, or add more staff. Leave the PIN empty to keep it.')
        }
      />
      <div className="wizard-fields wizard-narrow">
        <Field label={t('Owner name *')}>
          <TextInput autoFocus value={state.ownerName} placeholder={t('Your name')} onChange={(e) => dispatch({ type: 'ownerNameEdited', value: e.target.value })} />
        </Field>
        <Field label={state.firstRun && !hasPin ? t('New PIN *') : t('New PIN')} hint={hasPin ? t('Already set — leave empty to keep') : t('4–6 digits')}>
          <TextInput
            type="password"
            inputMode="numeric"
            maxLength={6}
            autoComplete="new-password"
            value={state.pin}
            onChange={(e) => dispatch({ type: 'pinEdited', value: e.target.value })}
          />
        </Field>
        <Field label={t('Repeat PIN')}>
          <TextInput
            type="password"
            inputMode="numeric"
            maxLength={6}
            autoComplete="new-password"
            value={state.pin2}
            onChange={(e) => dispatch({ type: 'pinRepeated', value: e.target.value })}
          />
        </Field>
      </div>
      <div className="wizard-box">
        <div className="wizard-box-head">
          <strong>{t('Add staff now (optional)')}</strong>
          <Button onClick={() => dispatch({ type: 'staffAdded' })}>
            <Plus size={16} aria-hidden /> {t('Add')}
          </Button>
        </div>
        {state.staff.length === 0 ? (
          <p className="wizard-muted">
            {state.captain
              ? t('You can also add cashiers, managers and captains later in Staff.')
              : t('You can also add cashiers, managers later in Staff.')}
          </p>
        ) : (
          <ul className="wizard-staff">
            {state.staff.map((row) =>
              row.saved ? (
                <li key={row.key} className="wizard-staff-saved">
                  <Check size={16} aria-hidden /> <strong>{row.name}</strong> <span>{t(kRoles.find(([r]) => r === row.role)?.[1] ?? row.role)}</span>
                  <span className="wizard-muted">{t('saved · edit later in Staff')}</span>
                </li>
              ) : (
                <li key={row.key} className="wizard-staff-row">
                  <TextInput aria-label={t('Name')} placeholder={t('Name')} value={row.name} onChange={(e) => setRow(row.key, { name: e.target.value })} />
                  <Select aria-label={t('Role')} value={row.role} onChange={(e) => setRow(row.key, { role: e.target.value as StaffRole })}>
                    {roles.map(([role, label]) => (
                      <option key={role} value={role}>
                        {t(label)}
                      </option>
                    ))}
                  </Select>
                  <TextInput
                    aria-label={t('PIN')}
                    placeholder={t('PIN')}
                    type="password"
                    inputMode="numeric"
                    maxLength={6}
                    value={row.pin}
                    onChange={(e) => setRow(row.key, { pin: e.target.value })}
                  />
                  <Button variant="ghost" aria-label={t('Remove')} title={t('Remove')} onClick={() => dispatch({ type: 'staffRemoved', key: row.key })}>
                    <Trash2 size={16} aria-hidden />
                  </Button>
                </li>
              ),
            )}
          </ul>
        )}
      </div>
    </section>
  );
}
