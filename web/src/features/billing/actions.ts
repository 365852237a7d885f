// The actions that move an order along: hold, KOT, print, settle, cancel,
// move, merge and split. Each runs alone under the screen's busy flag and
// saves the cart first unless it says otherwise.
import type { Dispatch } from 'react';
import { api } from '../../shared/api';
import { errorText } from '../../shared/errors';
import type { View } from '../../shared/navigation';
import { claimedJob, printKotJob, printSetupNow, reportKot, type PrintSetup } from '../../shared/print/kotPaper';
import { billLines } from '../../shared/print/layouts';
import { unwantedFrom, unwantedText } from '../../shared/print/unprinted';
import type { Unprinted } from '../../shared/print/UnprintedProvider';
import { billPrinterMissing, kotPrinterSetUp, printLines } from '../../shared/printing';
import { orderLabel } from '../../shared/orders';
import type { Approval, Kot, Order, OrderSummary, OrderType, Payment, Printer, Settings } from '../../shared/records';
import type { Session } from '../../shared/session';
import type { ShowToast } from '../../shared/ui/toast';
import { withPoints, type Redemption } from './loyalty';
import { standsAsPrinted, type BillPreview, type Translate } from './model';
import { splitLines, type Chosen } from './split';
import type { DraftEvent } from './draft';
import type { ApprovedDiscount, CartLine, Charges, CustomerFields, Discount, PayMode } from './types';

/**
 * How a KOT printed at once went: `none`, nothing was to print now (`unwanted`: why, for a KOT nothing of which
 * the kitchen's paper is to get); `printed`, with the stations that failed; `kept`, the bill printer did not take
 * all of it, and what it did not take waits in the alerts.
 */
type AtOnce = { kind: 'none'; unwanted: string | null } | { kind: 'printed'; failed: string[] } | { kind: 'kept' };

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
  /** An action is running, or the order on the screen was settled: it takes no other. */
  isBusy: () => boolean;
  saveCart: (approved?: ApprovedDiscount) => Promise<Order>;
  /** Changes the screen's order draft. */
  dispatch: Dispatch<DraftEvent>;
  /**
   * Runs one action at a time. One that finds its order closed elsewhere leaves it, naming the dishes the cart
   * added, unless the action meant to drop the cart's changes (`dropsCart`).
   */
  runAction: <T>(work: () => Promise<T>, options?: { dropsCart?: boolean }) => Promise<T | undefined>;
  /** Leaves on the screen's own account: the leave guard lets it through without saving. */
  leaveTo: (view: View) => void;
  setDialog: (dialog: OpenDialog) => void;
  /** The prints that failed, kept in the header until printed or dismissed. */
  unprinted: Pick<Unprinted, 'keep' | 'billPrinted'>;
  t: Translate;
  toast: ShowToast;
}

const floor: View = { page: 'floor' };

/** A settled bill opens the drawer only for cash actually taken; a part payment also sends zero cash rows. */
export function takesCash(payments: readonly Payment[]): boolean {
  return payments.some((payment) => payment.mode === 'cash' && payment.amount !== 0);
}

/** The actions over the screen's state as it stands when they run; built once per screen. */
export function billingActions(ctx: ActionContext) {
  const { now, isBusy, saveCart, dispatch, runAction, leaveTo, setDialog, unprinted: failedPrints, t, toast } = ctx;
  const backToFloor = () => leaveTo(floor);
  const stationsFailed = (names: string[]) => {
    if (names.length) {
      toast(t('{name} printer did not print the KOT, or only part of it — KOT printed on the bill printer', { name: names.join(', ') }), 'error');
    }
  };

  /** The settings and stations as they are now, whatever this window read of them when it opened. */
  const setupNow = () => printSetupNow({ settings: now().settings, stations: now().printers });

  /**
   * Prints a KOT just sent, as the program answers what of it the kitchen's
   * paper is to get (`asked`: the cashier asked for it printed; `auto`: if the
   * counter prints KOTs by itself, by the settings as they are now), and tells
   * the program how it went: it keeps what the printer did not take in the
   * alerts. The printer's own sentence is kept in the error reports, and the
   * caller tells the cashier in the action's words.
   */
  const printAtOnce = async (kot: Kot, when: 'asked' | 'auto', known?: PrintSetup): Promise<AtOnce> => {
    const claim = await api.claimKotPrint(kot.id, when);
    if (claim === null) return { kind: 'none', unwanted: null };
    if ('unwanted' in claim) {
      const unwanted = unwantedFrom(claim);
      return { kind: 'none', unwanted: unwanted ? unwantedText(unwanted, t) : null };
    }
    const setup = known ?? (await setupNow());
    const { failed, left } = await printKotJob(claimedJob(claim), setup);
    await reportKot((unprinted, doubt) => api.reportKotPrint(kot.id, claim.claim, unprinted, doubt), left, failedPrints.keep, 'kot-print-report');
    return left ? { kind: 'kept' } : { kind: 'printed', failed };
  };

  /** Prints a bill on the bill printer; answers whether it took it. A bill it did not take stays in the header's list. */
  const printBillOrKeep = async (order: Order, openDrawer: boolean): Promise<boolean> => {
    const { settings } = await setupNow();
    try {
      await printLines(billLines(order, settings), settings, { openDrawer });
    } catch {
      await failedPrints.keep({ kind: 'bill', order });
      return false;
    }
    // Any earlier paper of this order that failed is now in the customer's hands.
    failedPrints.billPrinted(order.id);
    return true;
  };

  /**
   * Sends what the kitchen has not seen yet before a bill is printed or settled,
   * and prints it if the counter prints KOTs by itself. Answers the number of a
   * KOT the bill printer failed to print, else null: the KOT is saved and on the
   * kitchen screen, and its missing paper must not stop the bill. The caller
   * tells the cashier, and sends nothing more to that printer.
   */
  const autoKot = async (orderId: number): Promise<number | null> => {
    if (!now().kotOn) return null;
    const kot = await api.sendKot(orderId);
    if (!kot) return null;
    const printed = await printAtOnce(kot, 'auto');
    if (printed.kind === 'kept') return kot.kotNo;
    if (printed.kind === 'printed') stationsFailed(printed.failed);
    else if (printed.unwanted) toast(printed.unwanted);
    return null;
  };

  // What the cashier reads when the bill printer fails: what is safe, which
  // printer, what to check and where to print it again; never the system's words.
  const notPrinted = {
    kot: (n: number) =>
      t(
        'KOT #{n} is saved, but the bill printer did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then print it from the alerts at the top of the screen.',
        { n },
      ),
    bill: (no: string) =>
      t(
        'Bill {no} is saved, but the bill printer did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then press Print Bill again.',
        { no },
      ),
    kotAndBill: (kot: number, no: string) =>
      t(
        'KOT #{kot} and bill {no} are saved, but the bill printer printed neither, or only part of the KOT. Check what came out, and that the printer is switched on, connected and has paper, then print both from the alerts at the top of the screen.',
        { kot, no },
      ),
    settled: (no: string) =>
      t(
        'Bill {no} is settled and saved, but the bill printer did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then print it from the alerts at the top of the screen.',
        { no },
      ),
    settledAndKot: (kot: number, no: string) =>
      t(
        'Bill {no} is settled and saved, but the bill printer printed neither KOT #{kot} nor the bill, or only part of the KOT. Check what came out, and that the printer is switched on, connected and has paper, then print both from the alerts at the top of the screen.',
        { kot, no },
      ),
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
      const setup = await setupNow();
      // Without a kitchen printer the kitchen sees the ticket on its screen only.
      const sent = kotPrinterSetUp(setup.settings, setup.stations)
        ? t('KOT #{n} sent', { n: kot.kotNo })
        : t('KOT #{n} sent to the kitchen screen. No kitchen printer is set up.', { n: kot.kotNo });
      const printed: AtOnce = withPrint ? await printAtOnce(kot, 'asked', setup) : { kind: 'none', unwanted: null };
      if (printed.kind === 'kept') {
        toast(notPrinted.kot(kot.kotNo), 'error');
        // The screen stays for the cashier to read why; its lines are the kitchen's now, as after a printed KOT.
        const sentNow = await api.getOrder(order.id).catch(() => null);
        if (sentNow) dispatch({ type: 'reloaded', order: sentNow });
        return;
      }
      toast(sent);
      if (printed.kind === 'printed') stationsFailed(printed.failed);
      else if (printed.unwanted) toast(printed.unwanted);
      backToFloor();
    });

  const issueBill = () =>
    runAction(async () => {
      const order = await saveCart();
      const kotUnprinted = await autoKot(order.id);
      // The screen keeps the order as saved: should the print fail, settling prints the bill again.
      // Its next save must not be refused as if another device had printed it.
      const printed = await api.printBill(order.id);
      dispatch({ type: 'revisionKept', order: printed });
      const { settings } = now();
      const no = printed.billNo ?? '';
      // The order stays open on the screen: Print Bill again, or settling, prints it.
      if (kotUnprinted !== null) {
        // The bill printer just failed: the bill waits beside its KOT in the header.
        await failedPrints.keep({ kind: 'bill', order: printed });
        toast(notPrinted.kotAndBill(kotUnprinted, no), 'error');
        return;
      }
      if (!(await printBillOrKeep(printed, false))) {
        toast(notPrinted.bill(no), 'error');
        return;
      }
      toast(
        billPrinterMissing(settings)
          ? t('Bill {no} went to the print dialog: no bill printer is set up. Choose one in Settings → Printers.', { no })
          : t('Bill {no} printed', { no }),
      );
      backToFloor();
    });

  /**
   * The order an action works on: a printed bill nobody changed as it stands (the guest holds it, and a save
   * would make it a running bill again), any other saved first.
   */
  const storedAsItStands = async (): Promise<{ order: Order; asPrinted: boolean }> => {
    const s = now();
    if (s.loaded && standsAsPrinted(s.loaded, s.cart, s.preview.total, s.charges.tip, s.customer)) return { order: s.loaded, asPrinted: true };
    return { order: await saveCart(), asPrinted: false };
  };

  /**
   * The settled order, even when its bill then fails to print: the settlement
   * stays, and settling again could only be refused. From the settlement on
   * nothing stops the action: a bill that did not print is told, and the
   * screen still goes on to the floor, never showing the settled order as
   * open. Null when the settlement did not go through (its sentence is shown).
   * An approved NC or credit bill carries its approval: the program writes the
   * audit entry with the settlement.
   */
  const settleBill = async (
    payments: Payment[],
    kind: 'paid' | 'credit' | 'nc' = 'paid',
    ncReason = '',
    approval: Approval | null = null,
  ): Promise<Order | null> => {
    let done: Order | null = null;
    await runAction(async () => {
      const before = now();
      // A printed bill that nobody changed is settled as it is: the customer already holds it.
      const { order, asPrinted } = await storedAsItStands();
      const kotUnprinted = await autoKot(order.id);
      const settled = await api.settleOrder(order.id, payments, kind, ncReason, approval);
      dispatch({ type: 'settled', order: settled });
      done = settled;
      const no = settled.billNo ?? '';
      const printsBill = !(asPrinted && kind === 'paid');
      let unprinted: string | null = null;
      if (kotUnprinted !== null) {
        // The bill printer just failed: the cashier is not kept waiting on it a second time.
        unprinted = printsBill ? notPrinted.settledAndKot(kotUnprinted, no) : notPrinted.kot(kotUnprinted);
        if (printsBill) await failedPrints.keep({ kind: 'bill', order: settled });
      } else if (printsBill) {
        const taken = Array.isArray(settled.payments) ? settled.payments : payments;
        if (!(await printBillOrKeep(settled, takesCash(taken)))) unprinted = notPrinted.settled(no);
      }
      if (unprinted !== null) toast(unprinted, 'error');
      else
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

  /**
   * A manual discount, once approved, is saved with the order at once, and
   * the program writes its audit entry from what it saved, in the same
   * transaction: the log names the order and the discount its bill gives, and
   * a reload finds the bill as the log says. False when it was not approved or
   * the save failed (its sentence is shown): the discount is not applied.
   */
  const applyDiscount = async (discount: Discount): Promise<boolean> => {
    // No approver is asked for a bill that cannot be saved.
    if (now().cart.length === 0) {
      toast(t('Add at least one item.'), 'error');
      return false;
    }
    return now().session.approveThen('discount', async (approval) => (await runAction(() => saveCart({ discount, approval }))) !== undefined);
  };

  /**
   * A settlement that needs an approval (NC, credit). The program audits it
   * with the settlement, naming the order it settled, which a new order only
   * has once the settlement's own save has run.
   */
  const approveSettlement = (key: 'nc' | 'credit', settle: (approval: Approval) => Promise<Order | null>) =>
    now().session.approveThen(key, async (approval) => (await settle(approval)) !== null);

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
      await approveSettlement('credit', (approval) => settleBill([], 'credit', '', approval));
      return;
    }
    await settleBill(withPoints([{ mode: s.payMode, amount: s.redemption.toPay }], s.redemption));
  };

  /** The part-payment dialog's four rows, zero amounts included. */
  const settleParts = async (payments: Payment[]) => (await settleBill(withPoints(payments, now().redemption))) !== null;

  // The program writes an approved action's audit entry with the action: a refused one leaves none.
  const confirmNc = async (reason: string) => {
    await approveSettlement('nc', (approval) => settleBill([], 'nc', reason, approval));
  };

  const confirmCancel = async (reason: string) => {
    const s = now();
    const order = s.loaded;
    if (!order) return;
    // The stored order is cancelled as it stands; unsaved changes of the cart go with it, and
    // with a bill closed meanwhile too: they are no dishes to put on a new bill.
    const cancel = async (approval: Approval) =>
      (await runAction(async () => {
        const takeBack = await api.cancelOrder(order.id, reason, approval);
        toast(t('Order #{id} cancelled', { id: order.id }));
        backToFloor();
        // The ticket taking the dishes back prints on its own, if the counter prints KOTs by itself: the cancel
        // is done, and nobody waits on a printer.
        if (takeBack) {
          printAtOnce(takeBack, 'auto').then(
            (printed) => {
              if (printed.kind === 'kept') toast(notPrinted.kot(takeBack.kotNo), 'error');
              else if (printed.kind === 'printed') stationsFailed(printed.failed);
              else if (printed.unwanted) toast(printed.unwanted);
            },
            (error: unknown) => toast(errorText(error), 'error'),
          );
        }
        return true;
      }, { dropsCart: true })) === true;
    await s.session.approveThen('cancel', cancel);
  };

  const moveTo = async (table: { id: number; name: string }) => {
    await runAction(async () => {
      // A printed bill nobody changed moves as it is: the guest's paper still shows it, unless the move changes
      // its figures (a service charge changed since), and then the program makes it a running bill to print again.
      const { order } = await storedAsItStands();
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
    applyDiscount,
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
