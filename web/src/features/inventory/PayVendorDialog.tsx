import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { formatMoney, toPaise, withinDue } from '../../shared/money';
import type { Purchase } from '../../shared/records';
import { useAction } from '../../shared/ui/action';
import { DialogButtons, Field, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';

/** A later payment against a purchase bought on credit. */
export function PayVendorDialog({ purchase, onDone, onClose }: { purchase: Purchase; onDone: () => Promise<void>; onClose: () => void }) {
  const t = useT();
  const run = useAction();
  const [amount, setAmount] = useState(() => String(purchase.due / 100));
  const paise = toPaise(amount);

  const pay = async () => {
    const done = await run(async () => {
      await api.payPurchase(purchase.id, paise);
      await onDone();
      return true;
    }, t('Payment recorded'));
    if (done) onClose();
  };

  return (
    <Dialog
      title={t('Pay vendor')}
      width="small"
      onClose={onClose}
      footer={
        <DialogButtons onCancel={onClose} problem={withinDue(paise, purchase.due) ? null : paise > 0 ? t('The amount cannot be more than is due.') : t('Type an amount above 0.')} onClick={pay}>
          {t('Pay {amount}', { amount: formatMoney(paise) })}
        </DialogButtons>
      }
    >
      <div className="inventory-fields">
        <Field label={t('Amount (due {amount})', { amount: formatMoney(purchase.due) })}>
          <TextInput type="number" min={0} value={amount} onChange={(e) => setAmount(e.target.value)} />
        </Field>
      </div>
    </Dialog>
  );
}
