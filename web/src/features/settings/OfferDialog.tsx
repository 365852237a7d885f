import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { Field, Select, TextInput } from '../../shared/ui/controls';
import { RecordDialog } from '../../shared/ui/RecordDialog';
import { checkOffer, dayNumbers, offerDraft, toggleDay, weekdayNames, type OfferDraft } from './offers';
import type { Coupon } from '../../shared/records';

/** One coupon code or happy hour, written straight to the offers table. */
export function OfferDialog({ coupon, onDone, onClose }: { coupon?: Coupon; onDone: () => Promise<void>; onClose: () => void }) {
  const t = useT();
  const [draft, setDraft] = useState(() => offerDraft(coupon));
  const edit = (change: Partial<OfferDraft>) => setDraft((d) => ({ ...d, ...change }));
  const check = checkOffer(draft);
  const days = dayNumbers(draft.days);

  return (
    <RecordDialog
      title={coupon ? t('Edit offer') : t('New offer')}
      width="medium"
      remove={coupon ? { run: () => api.crudDelete('coupons', coupon.id), done: t('Deleted') } : undefined}
      check={
        'row' in check
          ? check
          : { problem: check.problem ? t(check.problem) : draft.autoApply ? t('An offer needs a name and a value.') : t('An offer needs a code and a value.') }
      }
      save={{ run: (row) => api.crudSave('coupons', row), done: t('Offer saved') }}
      onDone={onDone}
      onClose={onClose}
    >
      <div className="settings-segment" role="radiogroup" aria-label={t('Kind of offer')}>
        {[false, true].map((auto) => (
          <button key={String(auto)} type="button" role="radio" aria-checked={draft.autoApply === auto} onClick={() => edit({ autoApply: auto })}>
            {auto ? t('Happy hour (automatic)') : t('Coupon code (cashier enters it)')}
          </button>
        ))}
      </div>
      <div className="settings-columns settings-offer-fields">
        <Field label={draft.autoApply ? t('Name') : t('Code')}>
          <TextInput
            value={draft.code}
            placeholder={draft.autoApply ? 'HAPPYHOUR' : 'WELCOME10'}
            onChange={(e) => edit({ code: e.target.value.toUpperCase() })}
          />
        </Field>
        <Field label={t('Type')}>
          <Select value={draft.kind} onChange={(e) => edit({ kind: e.target.value === 'flat' ? 'flat' : 'percent' })}>
            <option value="percent">%</option>
            <option value="flat">{t('₹ flat')}</option>
          </Select>
        </Field>
        <Field label={t('Value')}>
          <TextInput type="number" min={0} step="any" value={draft.value} onChange={(e) => edit({ value: e.target.value })} />
        </Field>
        <Field label={t('Minimum bill (₹)')}>
          <TextInput type="number" min={0} step="any" value={draft.minBill} onChange={(e) => edit({ minBill: e.target.value })} />
        </Field>
        <Field label={t('From time')}>
          <TextInput type="time" value={draft.startTime} onChange={(e) => edit({ startTime: e.target.value })} />
        </Field>
        <Field label={t('To time')}>
          <TextInput type="time" value={draft.endTime} onChange={(e) => edit({ endTime: e.target.value })} />
        </Field>
        <Field label={t('Valid from')}>
          <TextInput type="date" value={draft.validFrom} onChange={(e) => edit({ validFrom: e.target.value })} />
        </Field>
        <Field label={t('Valid till')}>
          <TextInput type="date" value={draft.validTo} onChange={(e) => edit({ validTo: e.target.value })} />
        </Field>
      </div>
      <div className="settings-days" role="group" aria-label={t('Days (none = every day)')}>
        <span className="field-label">{t('Days (none = every day)')}</span>
        <div className="settings-day-buttons">
          {weekdayNames.map((name, index) => (
            <button
              key={name}
              type="button"
              aria-pressed={days.includes(index + 1)}
              onClick={() => edit({ days: toggleDay(draft.days, index + 1) })}
            >
              {t(name)}
            </button>
          ))}
        </div>
      </div>
      <label className="settings-check">
        <input type="checkbox" checked={draft.active} onChange={(e) => edit({ active: e.target.checked })} />
        {t('Active')}
      </label>
    </RecordDialog>
  );
}
