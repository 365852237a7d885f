import { useState } from 'react';
import { useT } from '../../shared/i18n/language';
import { toPaise } from '../../shared/money';
import { DialogButtons, Field, TextInput } from '../../shared/ui/controls';
import { Dialog } from '../../shared/ui/Dialog';
import type { Charges } from './types';
import type { OrderType } from '../../shared/records';
import './dialogs.css';

const rupees = (paise: number) => String(paise / 100);

/** Packing and delivery charges (only where the order type has them) and the tip. */
export function ChargesDialog({
  orderType,
  charges,
  onApply,
  onClose,
}: {
  orderType: OrderType;
  charges: Charges;
  onApply: (charges: Charges) => void;
  onClose: () => void;
}) {
  const t = useT();
  const [packing, setPacking] = useState(rupees(charges.packing));
  const [delivery, setDelivery] = useState(rupees(charges.delivery));
  const [tip, setTip] = useState(rupees(charges.tip));
  const showPacking = orderType !== 'dine_in';
  const showDelivery = orderType === 'delivery';

  const next: Charges = {
    packing: showPacking ? toPaise(packing) : charges.packing,
    delivery: showDelivery ? toPaise(delivery) : charges.delivery,
    tip: toPaise(tip),
  };
  // A negative charge or tip would quietly take money off the bill.
  const valid = next.packing >= 0 && next.delivery >= 0 && next.tip >= 0;

  const field = (label: string, value: string, set: (text: string) => void, hint?: string) => (
    <Field label={label} hint={hint}>
      <TextInput type="number" min={0} step="any" value={value} onChange={(event) => set(event.target.value)} />
    </Field>
  );

  return (
    <Dialog
      title={t('Charges & tip')}
      onClose={onClose}
      width="small"
      footer={
        <DialogButtons
          onCancel={onClose}
          problem={valid ? null : t('A charge or tip cannot be below 0.')}
          onClick={() => {
            onApply(next);
            onClose();
          }}
        >
          {t('Apply')}
        </DialogButtons>
      }
    >
      <div className="bill-dlg-stack">
        {showPacking ? field(t('Packing charge (₹)'), packing, setPacking) : null}
        {showDelivery ? field(t('Delivery charge (₹)'), delivery, setDelivery) : null}
        {field(t('Tip (₹)'), tip, setTip, t('Collected with the payment, kept outside the bill total'))}
      </div>
    </Dialog>
  );
}
