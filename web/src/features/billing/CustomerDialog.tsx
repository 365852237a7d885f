import { useRef, useState } from 'react';
import { useT } from '../../shared/i18n/language';
import { formatMoney } from '../../shared/money';
import { LoadSequence } from '../../shared/newest';
import { isOn } from '../../shared/orders';
import { roleLabels } from '../../shared/permissions';
import { DialogButtons, Field, Select, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import type { CustomerFields } from './types';
import type { Customer, OrderType, User } from '../../shared/records';
import './dialogs.css';

/** A mobile number this long is looked up while it is still being typed. */
export const kLookupLength = 10;

const phoneText = (text: string) => text.replace(/[^\d+]/g, '');

function paxOf(text: string): number {
  const pax = Math.floor(Number(text));
  return Number.isFinite(pax) && pax > 0 ? pax : 0;
}

/** Customer, persons, captain and order note; the values reach the order with the next save. */
export function CustomerDialog({
  value,
  orderType,
  captainOn,
  staff,
  lookup,
  onSave,
  onClose,
}: {
  value: CustomerFields;
  orderType: OrderType;
  captainOn: boolean;
  staff: User[];
  lookup: (phone: string) => Promise<Customer | null>;
  /** The screen takes the values and looks the saved phone up itself, once. */
  onSave: (value: CustomerFields) => void;
  onClose: () => void;
}) {
  const t = useT();
  const [phone, setPhone] = useState(value.phone);
  const [name, setName] = useState(value.name);
  const [address, setAddress] = useState(value.address);
  const [pax, setPax] = useState(value.pax > 0 ? String(value.pax) : '');
  const [note, setNote] = useState(value.note);
  const [captain, setCaptain] = useState(value.captainId == null ? '' : String(value.captainId));
  const [found, setFound] = useState<Customer | null>(null);
  // Only the newest lookup may fill the form: an older answer belongs to a number no longer typed.
  const asked = useRef(new LoadSequence());

  const find = async (number: string) => {
    const ticket = asked.current.begin();
    let customer: Customer | null = null;
    try {
      customer = await lookup(number);
    } catch {
      customer = null;
    }
    if (!asked.current.isNewest(ticket)) return;
    setFound(customer);
    if (!customer) return;
    const known = customer;
    setName((typed) => (typed.trim() ? typed : (known.name ?? '')));
    setAddress((typed) => (typed.trim() ? typed : (known.address ?? '')));
  };

  const save = () => {
    onSave({ name, phone, address, pax: paxOf(pax), note, captainId: captain ? Number(captain) : null });
    onClose();
  };

  const waiters = staff.filter((user) => isOn(user.active) || String(user.id) === captain);

  return (
    <Dialog
      title={t(captainOn ? 'Customer & captain' : 'Customer')}
      onClose={onClose}
      width="medium"
      footer={
        <DialogButtons onCancel={onClose} onClick={save}>
          {t('Save')}
        </DialogButtons>
      }
    >
      <div className="bill-dlg-grid">
        <Field label={t('Mobile')}>
          <TextInput
            inputMode="tel"
            autoComplete="off"
            value={phone}
            onChange={(event) => {
              const typed = phoneText(event.target.value);
              const before = phone;
              setPhone(typed);
              if (typed.length === kLookupLength && typed !== before) void find(typed);
            }}
            onBlur={() => void find(phone)}
          />
        </Field>
        <Field label={t('Name')}>
          <TextInput autoComplete="off" value={name} onChange={(event) => setName(event.target.value)} />
        </Field>
        {found ? (
          <div className="bill-dlg-card bill-dlg-wide" data-testid="customer-card">
            <span>{t('{n} {n|visit|visits}', { n: found.visits })}</span>
            <span>{t('Spent {amount}', { amount: formatMoney(found.spent) })}</span>
            {found.lastVisit ? <span>{t('Last {date}', { date: found.lastVisit.slice(0, 10) })}</span> : null}
            {found.due > 0 ? <span className="bill-dlg-accent">{t('Due {amount}', { amount: formatMoney(found.due) })}</span> : null}
            {found.notes ? <span className="bill-dlg-card-notes">{found.notes}</span> : null}
          </div>
        ) : null}
        {orderType === 'delivery' ? (
          <div className="bill-dlg-wide">
            <Field label={t('Address')}>
              <TextInput autoComplete="off" value={address} onChange={(event) => setAddress(event.target.value)} />
            </Field>
          </div>
        ) : null}
        <Field label={t('Persons (pax)')}>
          <TextInput type="number" min={0} step={1} value={pax} onChange={(event) => setPax(event.target.value)} />
        </Field>
        {captainOn ? (
          <Field label={t('Captain / waiter')}>
            <Select value={captain} onChange={(event) => setCaptain(event.target.value)}>
              <option value="">{t('Not assigned')}</option>
              {waiters.map((user) => (
                <option key={user.id} value={String(user.id)}>
                  {`${user.name} (${t(roleLabels[user.role] ?? user.role)})`}
                </option>
              ))}
            </Select>
          </Field>
        ) : null}
        <div className="bill-dlg-wide">
          <Field label={t('Order note')}>
            <TextInput autoComplete="off" value={note} onChange={(event) => setNote(event.target.value)} />
          </Field>
        </div>
      </div>
    </Dialog>
  );
}
