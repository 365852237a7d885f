import { useState } from 'react';
import { api } from '../../shared/api';
import { useT } from '../../shared/i18n/language';
import { useSession } from '../../shared/session';
import { useAction } from '../../shared/ui/action';
import { Choices, DialogButtons, Field, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { canAdjust, pointsChange } from './customers';
import type { Customer } from '../../shared/records';

/**
 * A correction of a customer's points. Points are money to the customer, so
 * the change asks for approval where the user's discount right needs it, and
 * is written to the audit log like a discount.
 */
export function AdjustPointsDialog({
  customer,
  balance,
  onDone,
  onClose,
}: {
  customer: Customer;
  balance: number;
  onDone: (balance: number) => Promise<void>;
  onClose: () => void;
}) {
  const t = useT();
  const run = useAction();
  const session = useSession();
  const [sign, setSign] = useState<1 | -1>(1);
  const [typed, setTyped] = useState('');
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  const change = pointsChange(sign, typed);

  const save = async () => {
    if (busy) return;
    setBusy(true);
    try {
      const reason = note.trim();
      // Points given by hand are approved like a discount; the program writes the audit entry with the change.
      await session.approveThen('discount', async (approval) => {
        const answer = await run(() => api.adjustPoints(customer.id, change, reason, approval), t('Points updated'));
        if (answer === undefined) return false;
        // The points are changed: the dialog goes once the history shows them, or if reading it fails.
        try {
          await onDone(answer);
        } finally {
          onClose();
        }
        return true;
      });
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog
      title={t('Adjust points')}
      width="small"
      onClose={onClose}
      footer={
        <DialogButtons onCancel={onClose} disabled={busy || !canAdjust(balance, change)} onClick={save}>
          {t('Save')}
        </DialogButtons>
      }
    >
      <div className="customers-fields">
        <p className="customers-line">{t('Current balance: {n}', { n: balance })}</p>
        <Choices
          label={t('Add or remove')}
          options={[
            [1, t('Add points')],
            [-1, t('Remove points')],
          ]}
          value={sign}
          onChange={setSign}
        />
        <Field label={t('Points')}>
          <TextInput type="number" min={1} value={typed} onChange={(e) => setTyped(e.target.value)} />
        </Field>
        <Field label={t('Reason')}>
          <TextInput placeholder={t('e.g. welcome bonus')} value={note} onChange={(e) => setNote(e.target.value)} />
        </Field>
        <p className="customers-line">{t('New balance: {n}', { n: balance + change })}</p>
      </div>
    </Dialog>
  );
}
