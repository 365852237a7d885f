// The billing screen's dialogs: at most one open at a time, named by the
// screen's state; each closes through the screen's events.
import { useT } from '../../shared/i18n/language';
import type { View } from '../../shared/navigation';
import { lineLabel } from '../../shared/orders';
import { SendBillDialog } from '../../shared/SendBillDialog';
import type { billingActions } from './actions';
import { ChargesDialog } from './ChargesDialog';
import { CustomerDialog } from './CustomerDialog';
import { DiscountDialog } from './DiscountDialog';
import { ItemNoteDialog } from './ItemNoteDialog';
import type { Redemption } from './loyalty';
import { MergeDialog } from './MergeDialog';
import type { BillPreview } from './model';
import { MoveTableDialog } from './MoveTableDialog';
import { PartPaymentDialog } from './PartPaymentDialog';
import { ReasonDialog } from './ReasonDialog';
import type { BillingState, ScreenEvent } from './screen';
import { SplitDialog } from './SplitDialog';
import { SwitchTableDialog } from './SwitchTableDialog';
import type { Customer } from '../../shared/records';

export interface BillingDialogsProps {
  state: BillingState;
  preview: BillPreview;
  redeem: Redemption;
  captainOn: boolean;
  send: (event: ScreenEvent) => void;
  /** Built at each use: the actions read the screen as it stands when they run. */
  actions: () => ReturnType<typeof billingActions>;
  lookupCustomer: (phone: string) => Promise<Customer | null>;
  leaveTo: (view: View) => void;
  navigate: (view: View) => void;
}

export function BillingDialogs({ state, preview, redeem, captainOn, send, actions, lookupCustomer, leaveTo, navigate }: BillingDialogsProps) {
  const t = useT();
  const { dialog, reference } = state;
  const { loaded, orderType, table, cart, customer, discount, charges } = state.draft;
  const noteLine = dialog?.kind === 'note' ? cart.find((line) => line.key === dialog.key) : undefined;
  const closeDialog = () => send({ type: 'dialogOpened', dialog: null });

  return (
    <>
      {dialog?.kind === 'customer' ? (
        <CustomerDialog
          value={customer}
          orderType={orderType}
          captainOn={captainOn}
          staff={reference?.staff ?? []}
          lookup={lookupCustomer}
          onSave={(value) => {
            send({ type: 'customerSet', customer: value });
            void lookupCustomer(value.phone);
            closeDialog();
          }}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'discount' ? (
        <DiscountDialog
          discount={discount}
          subtotal={preview.subtotal}
          coupons={reference?.coupons ?? []}
          applyManual={(next) => actions().applyDiscount(next)}
          onApply={(next) => {
            send({ type: 'discountSet', discount: next });
            closeDialog();
          }}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'charges' ? (
        <ChargesDialog
          orderType={orderType}
          charges={charges}
          onApply={(next) => {
            send({ type: 'chargesSet', charges: next });
            closeDialog();
          }}
          onClose={closeDialog}
        />
      ) : null}
      {noteLine ? (
        <ItemNoteDialog
          dish={lineLabel(noteLine)}
          note={noteLine.note}
          onSave={(note) => send({ type: 'noteSet', key: noteLine.key, note })}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'part' ? (
        <PartPaymentDialog
          total={redeem.toPay}
          onSettle={(payments) => actions().settleParts(payments)}
          // A settlement may already have opened the WhatsApp dialog in its place.
          onClose={() => send({ type: 'dialogClosed', kind: 'part' })}
        />
      ) : null}
      {dialog?.kind === 'nc' ? (
        <ReasonDialog
          title={t('Complimentary (NC) bill')}
          label={t('Reason')}
          placeholder={t("e.g. Owner's guest, staff meal")}
          confirmText={t('Save as NC')}
          onConfirm={(reason) => actions().confirmNc(reason)}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'cancel' ? (
        <ReasonDialog
          title={t('Cancel order')}
          label={t('Reason')}
          placeholder={t('e.g. Customer left')}
          confirmText={t('Cancel order')}
          onConfirm={(reason) => actions().confirmCancel(reason)}
          onClose={closeDialog}
        />
      ) : null}
      {dialog?.kind === 'move' ? (
        <MoveTableDialog currentTableId={table.id} onMove={(target) => void actions().moveTo(target)} onClose={closeDialog} />
      ) : null}
      {dialog?.kind === 'merge' && loaded ? (
        <MergeDialog currentOrderId={loaded.id} onMerge={(other) => void actions().mergeFrom(other)} onClose={closeDialog} />
      ) : null}
      {dialog?.kind === 'split' ? (
        <SplitDialog lines={cart} onCreate={(chosen) => void actions().createSplit(chosen)} onClose={closeDialog} />
      ) : null}
      {dialog?.kind === 'whatsapp' ? (
        <SendBillDialog
          order={dialog.order}
          phone={dialog.phone}
          onDone={() => {
            closeDialog();
            leaveTo({ page: 'floor' });
          }}
        />
      ) : null}
      {dialog?.kind === 'switch' ? (
        <SwitchTableDialog
          currentTableId={orderType === 'dine_in' ? table.id : null}
          onPick={(target) => {
            closeDialog();
            navigate(target);
          }}
          onClose={closeDialog}
        />
      ) : null}
    </>
  );
}
