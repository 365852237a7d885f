// The actions that move an order along: hold, KOT, print, settle, cancel,
// move, merge and split. Each runs alone under the screen's busy flag and
// saves the cart first unless it says otherwise.
import type { Dispatch } from 'react';
import { api } from '../../shared/api';
import { errorText } from '../../shared/errors';
import type { View } from '../../shared/navigation';
import { billLines } from '../../shared/print/layouts';
import { billPrinterMissing, kotPrinterSetUp, printKot, printLines } from '../../shared/printing';
import type { Order, OrderSummary, OrderType, Payment, Printer, Settings } from '../../shared/records';
import type { Session } from '../../shared/session';
import type { ShowToast } from '../../shared/ui/toast';
import { withPoints, type Redemption } from './loyalty';
import { orderLabel, settlesAsPrinted, type BillPreview, type Translate } from './model';
import { splitLines, type Chosen } from './split';
import type { DraftEvent } from './draft';
import type { CartLine, Charges, CustomerFields, Discount, PayMode } from './types';

/** The screen's state as the actions read it at the moment they run. */
export interface Snapshot {
  loaded: Order | null;
  orderType: OrderType;
  table: { id: number | null; name: string };
  cart: readonly CartLine[];
  customer: CustomerFields;
  discount: Discount;
  charges: Charges;
  preview: BillPreview;
  redemption: Redemption;
  payMode: PayMode;
  settings: Settings;
  printers: Printer[];
  kotOn: boolean;
  session: Session;
}

export type OpenDialog =
  | null
  | { kind: 'customer' | 'discount' | 'charges' | 'part' | 'nc' | 'cancel' | 'move' | 'merge' | 'split' | 'switch' }
  | { kind: 'note'; key: string }
  | { kind: 'whatsapp'; order: Order; phone: string };

export interface ActionContext {
  /** The screen as it stands now. */
  now: () => Snapshot;
  /** An action is running. */
  isBusy: () => boolean;
  saveCart: () => Promise<Order>;
  /** Changes the screen's order draft. */
  dispatch: Dispatch<DraftEvent>;
  runAction: <T>(work: () => Promise<T>) => Promise<T | undefined>;
  /** Leaves on the screen's own account: the leave guard lets it through without saving. */
  leaveTo: (view: View) => void;
  setDialog: (dialog: OpenDialog) => void;
  t: Translate;
  toast: ShowToast;
}

const floor: View = { page: 'floor' };

/** A settled bill opens the drawer only for cash actually taken; a part payment also sends zero cash rows. */
export function takesCash(payments: readonly Payment[]): boolean {
  return payments.some((payment) => payment.mode === 'cash' && payment.amount !== 0);
}

/** KOTs print by themselves unless switched off, and only where a printer can take them. */
export function printsKotByItself(settings: Settings, stations: readonly Printer[]): boolean {
  return settings.print_kot !== '0' && kotPrinterSetUp(settings, stations);
}

/** The actions over the screen's state as it stands when they run; built once per screen. */
export function billingActions(ctx: ActionContext) {
  const { now, isBusy, saveCart, dispatch, runAction, leaveTo, setDialog, t, toast } = ctx;
  const backToFloor = () => leaveTo(floor);
  const stationsFailed = (names: string[]) => {
    if (names.length) {
      toast(t('{name} printer not reachable — KOT printed on the bill printer', { name: names.join(', ') }), 'error');
    }
  };

  /** Sends what the kitchen has not seen yet before a bill is printed or settled. */
  const autoKot = async (orderId: number) => {
    const { kotOn, settings, printers } = now();
    if (!kotOn) return;
    const kot = await api.sendKot(orderId);
    if (kot && printsKotByItself(settings, printers)) stationsFailed(await printKot(kot, settings, printers));
  };

  const holdOrder = () =>
    runAction(async () => {
      const order = await saveCart();
      toast(t('{label} on hold', { label: orderLabel(order, t) }));
      backToFloor();
    });

  const sendKotNow = (withPrint: boolean) =>
    runAction(async () => {
      const order = await saveCart();
      const kot = await api.sendKot(order.id);
      if (!kot) {
        toast(t('No new items to send to kitchen'));
        return;
      }
      const { settings, printers } = now();
      const failed = withPrint ? await printKot(kot, settings, printers) : [];
      // Without a kitchen printer the kitchen sees the ticket on its screen only.
      toast(
        kotPrinterSetUp(settings, printers)
          ? t('KOT #{n} sent', { n: kot.kotNo })
          : t('KOT #{n} sent to the kitchen screen. No kitchen printer is set up.', { n: kot.kotNo }),
      );
      stationsFailed(failed);
      backToFloor();
    });

  const issueBill = () =>
    runAction(async () => {
      const order = await saveCart();
      await autoKot(order.id);
      // The screen keeps the order as saved: should the print fail, settling prints the bill again.
      // Its next save must not be refused as if another device had printed it.
      const printed = await api.printBill(order.id);
      dispatch({ type: 'revisionKept', order: printed });
      const { settings } = now();
      await printLines(billLines(printed, settings), settings, { openDrawer: false });
      const no = printed.billNo ?? '';
      toast(
        billPrinterMissing(settings)
          ? t('Bill {no} went to the print dialog: no bill printer is set up. Choose one in Settings → Printers.', { no })
          : t('Bill {no} printed', { no }),
      );
      backToFloor();
    });

  /**
   * Answers true once the order is settled, even when its bill then fails to
   * print: the settlement stays, and settling again could only be refused.
   */
  const settleBill = async (payments: Payment[], kind: 'paid' | 'credit' | 'nc' = 'paid', ncReason = '') => {
    let done = false;
    await runAction(async () => {
      const before = now();
      // A printed bill that nobody changed is settled as it is: the customer already holds it.
      const asPrinted = settlesAsPrinted(before.loaded, before.cart, before.preview.total, before.charges.tip, before.customer);
      const order = asPrinted && before.loaded ? before.loaded : await saveCart();
      await autoKot(order.id);
      const settled = await api.settleOrder(order.id, payments, kind, ncReason);
      dispatch({ type: 'revisionKept', order: settled });
      done = true;
      if (!(asPrinted && kind === 'paid')) {
        const { settings } = now();
        const taken = Array.isArray(settled.payments) ? settled.payments : payments;
        await printLines(billLines(settled, settings), settings, { openDrawer: takesCash(taken) });
      }
      const no = settled.billNo ?? '';
      toast(
        kind === 'credit'
          ? t('Bill {no} saved as credit', { no })
          : kind === 'nc'
            ? t('Bill {no} saved as NC', { no })
            : t('Bill {no} settled', { no }),
      );
      // The customer may have the bill on WhatsApp first; the dialog's end returns to the floor.
      if (kind !== 'nc' && now().settings.whatsapp_bill !== 'off') {
        setDialog({ kind: 'whatsapp', order: settled, phone: before.customer.phone.trim() });
      } else {
        backToFloor();
      }
    });
    return done;
  };

  const settleNow = async () => {
    if (isBusy()) return;
    const s = now();
    if (s.session.level('settle') === 'deny') {
      toast(t("You don't have permission to settle bills."), 'error');
      return;
    }
    if (s.cart.length === 0) {
      toast(t('Add at least one item.'), 'error');
      return;
    }
    if (s.payMode === 'part' || s.payMode === 'nc') {
      setDialog({ kind: s.payMode });
      return;
    }
    if (s.payMode === 'credit') {
      const phone = s.customer.phone.trim();
      if (!phone) {
        toast(t("Add the customer's mobile number for a credit bill."), 'error');
        setDialog({ kind: 'customer' });
        return;
      }
      const approver = await s.session.approve('credit', { orderId: s.loaded?.id ?? null, amount: s.preview.total, detail: phone });
      if (approver) await settleBill([], 'credit');
      return;
    }
    await settleBill(withPoints([{ mode: s.payMode, amount: s.redemption.toPay }], s.redemption));
  };

  /** The part-payment dialog's four rows, zero amounts included. */
  const settleParts = (payments: Payment[]) => settleBill(withPoints(payments, now().redemption));

  const confirmNc = async (reason: string) => {
    const s = now();
    const approver = await s.session.approve('nc', { orderId: s.loaded?.id ?? null, amount: s.preview.subtotal, detail: reason });
    if (approver) await settleBill([], 'nc', reason);
  };

  const confirmCancel = async (reason: string) => {
    const s = now();
    const order = s.loaded;
    if (!order) return;
    const approver = await s.session.approve('cancel', { orderId: order.id, amount: order.total, detail: reason });
    if (!approver) return;
    // The stored order is cancelled as it stands; unsaved changes of the cart go with it.
    await runAction(async () => {
      const takeBack = await api.cancelOrder(order.id, reason);
      toast(t('Order #{id} cancelled', { id: order.id }));
      backToFloor();
      // The ticket taking the dishes back prints on its own: the cancel is done, and nobody waits on a printer.
      const { settings, printers } = now();
      if (takeBack && printsKotByItself(settings, printers)) {
        void printKot(takeBack, settings, printers).then(stationsFailed, (error: unknown) =>
          toast(t('KOT print failed: {error}', { error: errorText(error) }), 'error'),
        );
      }
    });
  };

  const moveTo = async (table: { id: number; name: string }) => {
    await runAction(async () => {
      const order = await saveCart();
      await api.moveOrder(order.id, table.id);
      toast(t('Moved to table {name}', { name: table.name }));
      backToFloor();
    });
    setDialog(null);
  };

  const mergeFrom = (other: OrderSummary) =>
    runAction(async () => {
      const order = await saveCart();
      const merged = await api.mergeOrders(other.id, order.id);
      dispatch({ type: 'loaded', order: merged });
      setDialog(null);
      const label = other.tableName ? t('Table {name}', { name: other.tableName }) : `#${other.id}`;
      toast(t('{label} merged', { label }));
    });

  const createSplit = (chosen: Chosen[]) =>
    runAction(async () => {
      // The choice names lines of the cart as it is now; the save gives new lines their ids.
      const chosenFrom = now().cart;
      const order = await saveCart();
      let lines;
      try {
        lines = splitLines(chosen, chosenFrom, order);
      } catch (error) {
        throw new Error(t(errorText(error)));
      }
      const created = await api.splitOrder(order.id, lines);
      toast(t('New bill #{id} created', { id: created.id }));
      leaveTo({
        page: 'billing',
        orderType: 'dine_in',
        tableId: order.tableId ?? undefined,
        tableName: order.tableName ?? undefined,
        orderId: created.id,
      });
    });

  return {
    holdOrder,
    sendKotNow,
    issueBill,
    settleNow,
    settleBill,
    settleParts,
    confirmNc,
    confirmCancel,
    moveTo,
    mergeFrom,
    createSplit,
    backToFloor,
  };
}
