import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { formatMoney, toPaise, withinDue } from '../../shared/money';
import type { Due } from '../../shared/records';
import { useAction } from '../../shared/ui/action';
import { DialogButtons, Field, Select, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';

const modes = [
  ['cash', 'Cash'],
  ['upi', 'UPI'],
  ['card', 'Card'],
  ['other', 'Other'],
] as const;

/**
 * Money received against a bill given on credit: never more than is due. A
 * refused receive leaves the dialog and the dues as they were.
 */
export function ReceiveDialog({ due, onDone, onClose }: { due: Due; onDone: () => Promise<void>; onClose: () => void }) {
  const t = useT();
  const run = useAction();
  const [amount, setAmount] = useState(() => String(due.due / 100));
  const [mode, setMode] = useState('cash');
  const paise = toPaise(amount);
  const [received, setReceived] = useState(false);

  const receive = async () => {
    const done = await run(async () => {
      await api.receiveDue(due.id, mode, paise);
      return true;
    }, t('Payment received'));
    if (!done) return;
    // The payment is stored: Receive stays off so that it cannot be taken twice,
    // and the dialog goes once the dues show it, or if reading them fails.
    setReceived(true);
    try {
      await onDone();
    } finally {
      onClose();
    }
  };

  return (
    <Dialog
      title={`${t('Receive payment')} · ${due.billNo ?? `#${due.id}`}`}
      width="small"
      onClose={onClose}
      footer={
        <DialogButtons onCancel={onClose} disabled={received}
          problem={withinDue(paise, due.due) ? null : paise > 0 ? t('The amount cannot be more than is due.') : t('Type an amount above 0.')} onClick={receive}>
          {t('Receive {amount}', { amount: formatMoney(paise) })}
        </DialogButtons>
      }
    >
      <div className="customers-fields">
        <p className="customers-line">
          {due.customerName || due.customerPhone || '—'} · {t('due')} <strong>{formatMoney(due.due)}</strong>
        </p>
        <Field label={t('Amount (₹)')}>
          <TextInput type="number" min={0} value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
        <Field label={t('Mode')}>
          <Select value={mode} onChange={(e) => setMode(e.target.value)}>
            {modes.map(([value, label]) => (
              <option key={value} value={value}>
                {t(label)}
              </option>
            ))}
          </Select>
        </Field>
      </div>
    </Dialog>
  );
}
