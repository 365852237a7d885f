import { useRef, useState } from 'react';
import { useT } from '../../shared/i18n/language';
import { formatMoney, toPaise } from '../../shared/money';
import { payModeLabel } from '../../shared/orders';
import { Button, DialogButtons, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import { canSettle, emptyParts, partModes, partPayments, remaining, restValue, statusOf, type PartMode } from './partPayment';
import type { Payment } from '../../shared/records';
import './dialogs.css';

/**
 * One bill paid in several modes. `total` is what is to be paid (tip in,
 * points out). `onSettle` answers whether the settlement went through; only
 * then does the dialog close.
 */
export function PartPaymentDialog({
  total,
  onSettle,
  onClose,
}: {
  total: number;
  onSettle: (payments: Payment[]) => Promise<boolean>;
  onClose: () => void;
}) {
  const t = useT();
  const [fields, setFields] = useState(emptyParts);
  const [busy, setBusy] = useState(false);
  const rows = useRef<HTMLDivElement>(null);

  const left = remaining(total, fields);
  const status = statusOf(left);

  const setField = (mode: PartMode, text: string) => setFields((current) => ({ ...current, [mode]: text }));

  const rest = (mode: PartMode) => {
    setField(mode, restValue(total, fields, mode));
    // Back into the field, so that Enter settles.
    rows.current?.querySelector<HTMLInputElement>(`input[data-mode="${mode}"]`)?.focus();
  };

  const settle = async () => {
    if (busy || !canSettle(total, fields)) return;
    setBusy(true);
    let settled = false;
    try {
      settled = await onSettle(partPayments(fields));
    } catch {
      settled = false;
    }
    if (settled) onClose();
    else setBusy(false);
  };

  return (
    <Dialog
      title={t('Part payment')}
      onClose={onClose}
      width="small"
      footer={
        <DialogButtons
          onCancel={onClose}
          disabled={busy}
          problem={
            canSettle(total, fields)
              ? null
              : partModes.some((mode) => toPaise(fields[mode]) < 0)
                ? t('An amount cannot be below 0.')
                : t('The amounts must add up to {amount}.', { amount: formatMoney(total) })
          }
          onClick={() => void settle()}
        >
          {t('Settle {amount}', { amount: formatMoney(total) })}
        </DialogButtons>
      }
    >
      <div className="bill-dlg-stack" ref={rows}>
        {partModes.map((mode) => (
          <div key={mode} className="bill-dlg-pay-row">
            <span className="bill-dlg-pay-label">{t(payModeLabel(mode))}</span>
            <TextInput
              type="number"
              min={0}
              step="any"
              data-mode={mode}
              aria-label={t(payModeLabel(mode))}
              placeholder="₹"
              value={fields[mode]}
              disabled={busy}
              onChange={(event) => setField(mode, event.target.value)}
            />
            <Button disabled={busy} aria-label={t('Rest by {mode}', { mode: t(payModeLabel(mode)) })} onClick={() => rest(mode)}>
              {t('Rest')}
            </Button>
          </div>
        ))}
        <div className={`bill-dlg-status bill-dlg-status-${status.kind}`} role="status">
          {status.kind === 'paid'
            ? `${t('Fully paid')} · ${t('Enter to settle')}`
            : status.kind === 'remaining'
              ? t('Remaining {amount}', { amount: formatMoney(status.amount) })
              : t('Excess {amount}', { amount: formatMoney(status.amount) })}
        </div>
      </div>
    </Dialog>
  );
}
