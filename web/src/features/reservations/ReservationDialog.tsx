import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { phoneTyped } from '../../shared/phone';
import type { DiningTable, Reservation } from '../../shared/records';
import { Field, Select, TextInput } from '../../shared/ui/controls';
import { RecordDialog } from '../../shared/ui/RecordDialog';
import {
  canSaveReservation,
  dayOf,
  newReservation,
  reservationToSave,
  timeOf,
  withDate,
  withTime,
  type ReservationDraft,
} from './reservations';

/** One booking. It closes only once the program stored the change; a refusal keeps what was typed. */
export function ReservationDialog({
  reservation,
  day,
  tables,
  onSaved,
  onDeleted,
  onClose,
}: {
  reservation?: Reservation;
  day: string;
  tables: readonly DiningTable[];
  /** Called with the saved booking's day. */
  onSaved: (day: string) => Promise<void>;
  onDeleted: () => Promise<void>;
  onClose: () => void;
}) {
  const t = useT();
  const [draft, setDraft] = useState<ReservationDraft>(() => reservation ?? newReservation(day));
  const edit = (change: Partial<ReservationDraft>) => setDraft((d) => ({ ...d, ...change }));
  // Each list is read again inside the action: a saved booking brings its own day into view.
  const save = async (row: Partial<Reservation>) => {
    await api.crudSave('reservations', row);
    await onSaved(dayOf(draft.reservedFor));
  };
  const remove = async (id: number) => {
    await api.crudDelete('reservations', id);
    await onDeleted();
  };

  return (
    <RecordDialog
      title={reservation ? t('Edit reservation') : t('New reservation')}
      remove={reservation ? { run: () => remove(reservation.id), done: t('Deleted') } : undefined}
      check={
        canSaveReservation(draft)
          ? { row: reservationToSave(draft) }
          : { problem: t("A booking needs the guest's name, a date and time, and at least 1 guest.") }
      }
      save={{ run: save, done: t('Reservation saved') }}
      onDone={async () => {}}
      onClose={onClose}
    >
      <div className="reservations-fields">
        <Field label={t('Guest name')}>
          <TextInput value={draft.customerName} onChange={(e) => edit({ customerName: e.target.value })} />
        </Field>
        <Field label={t('Mobile')}>
          <TextInput inputMode="tel" value={draft.phone} onChange={(e) => edit({ phone: phoneTyped(e.target.value) })} />
        </Field>
        <Field label={t('Date')}>
          <TextInput type="date" value={dayOf(draft.reservedFor)} onChange={(e) => edit({ reservedFor: withDate(draft.reservedFor, e.target.value) })} />
        </Field>
        <Field label={t('Time')}>
          <TextInput type="time" value={timeOf(draft.reservedFor)} onChange={(e) => edit({ reservedFor: withTime(draft.reservedFor, e.target.value) })} />
        </Field>
        <Field label={t('Guests')}>
          <TextInput type="number" min={1} step={1} value={Number.isNaN(draft.pax) ? '' : draft.pax} onChange={(e) => edit({ pax: e.target.value === '' ? NaN : Number(e.target.value) })} />
        </Field>
        <Field label={t('Table')}>
          <Select value={draft.tableId === null ? '' : String(draft.tableId)} onChange={(e) => edit({ tableId: e.target.value === '' ? null : Number(e.target.value) })}>
            <option value="">{t('Assign later')}</option>
            {tables.map((table) => (
              <option key={table.id} value={table.id}>
                {t('{name} ({n} {n|seat|seats})', { name: table.name, n: table.seats })}
              </option>
            ))}
          </Select>
        </Field>
        <Field label={t('Note')}>
          <TextInput placeholder={t('e.g. Birthday, needs high chair')} value={draft.note} onChange={(e) => edit({ note: e.target.value })} />
        </Field>
      </div>
    </RecordDialog>
  );
}
