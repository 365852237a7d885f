// The KOTs and bills that the bill printer did not take while nobody stood
// over it: a ticket from a phone, a KOT sent before a bill, a bill printed
// with its settlement, the ticket taking back a cancelled order's dishes. Each
// stays in view until it is printed or the cashier lets it go. The rules of
// the list and the one recipe that prints an entry again, over injected calls;
// the provider beside it holds the list.
import { errorText } from '../errors';
import { orderLabel } from '../orders';
import type { KotOutcome } from '../printing';
import type { Kot, Order, Printer, Settings } from '../records';

export type UnprintedJob = { kind: 'kot'; kot: Kot } | { kind: 'bill'; order: Order };

/** Why an entry is still in the list; told in the cashier's words when shown. */
export type Reason =
  /** The bill printer did not take it. */
  | { kind: 'printer' }
  /** Pressed again, and the printer still did not take it. */
  | { kind: 'still' }
  /** The order was changed after its bill was made: that bill is no longer the one to hand over. */
  | { kind: 'changed' }
  /** The order was cancelled or merged: its bill is no longer due. */
  | { kind: 'closed' }
  /** The program could not read the order; its own sentence. */
  | { kind: 'said'; text: string };

export interface UnprintedEntry {
  key: string;
  job: UnprintedJob;
  reason: Reason;
  /** A press to print it again is on its way to the printer. */
  printing: boolean;
}

export interface UnprintedList {
  /** Oldest first. */
  entries: readonly UnprintedEntry[];
  /** Entries that gave way to newer ones in a full list: printed from Orders, if at all. */
  overflow: number;
}

/**
 * A printer off for a whole evening while phones keep sending: the list keeps
 * the newest this many, and counts the ones that gave way.
 */
export const kMaxUnprinted = 100;

export const emptyUnprinted: UnprintedList = { entries: [], overflow: 0 };

/** A KOT is known by its stored id, a bill by its order: a new bill of the same order takes the old one's place. */
export const kotKey = (kot: Pick<Kot, 'id'>) => `kot:${kot.id}`;
export const billKey = (orderId: number) => `bill:${orderId}`;

export function jobKey(job: UnprintedJob): string {
  return job.kind === 'kot' ? kotKey(job.kot) : billKey(job.order.id);
}

export type UnprintedEvent =
  /** A print failed: kept, or the entry of the same KOT or bill takes the new job. */
  | { type: 'kept'; job: UnprintedJob }
  | { type: 'printing'; key: string }
  /** A press to print it again failed: the entry keeps what is left to print and why. */
  | { type: 'failed'; key: string; job: UnprintedJob; reason: Reason }
  /** Printed, by the entry's press or any other way, or dismissed. */
  | { type: 'left'; key: string }
  | { type: 'overflowSeen' };

export function unprintedReducer(list: UnprintedList, event: UnprintedEvent): UnprintedList {
  switch (event.type) {
    case 'kept': {
      const key = jobKey(event.job);
      const reason: Reason = { kind: 'printer' };
      if (list.entries.some((entry) => entry.key === key)) {
        return { ...list, entries: list.entries.map((entry) => (entry.key === key ? { ...entry, job: event.job, reason } : entry)) };
      }
      const entries = [...list.entries, { key, job: event.job, reason, printing: false }];
      if (entries.length <= kMaxUnprinted) return { ...list, entries };
      // The oldest gives way, unless a press is printing it right now.
      const oldest = Math.max(0, entries.findIndex((entry) => !entry.printing));
      return { entries: entries.filter((_, i) => i !== oldest), overflow: list.overflow + 1 };
    }
    case 'printing':
      return { ...list, entries: list.entries.map((entry) => (entry.key === event.key ? { ...entry, printing: true } : entry)) };
    case 'failed':
      // An entry printed another way or dismissed meanwhile stays gone.
      return {
        ...list,
        entries: list.entries.map((entry) =>
          entry.key === event.key ? { ...entry, job: event.job, reason: event.reason, printing: false } : entry,
        ),
      };
    case 'left':
      return { ...list, entries: list.entries.filter((entry) => entry.key !== event.key) };
    case 'overflowSeen':
      return { ...list, overflow: 0 };
  }
}

type Translate = (text: string, values?: Readonly<Record<string, string | number>>) => string;

/** What the entry is, as the cashier knows it: "KOT #11", "Bill LM0042". */
export function jobName(job: UnprintedJob, t: Translate): string {
  if (job.kind === 'kot') return t('KOT #{n}', { n: job.kot.kotNo });
  return job.order.billNo ? t('Bill {no}', { no: job.order.billNo }) : orderLabel(job.order, t);
}

/** Where it belongs: "Table 5", "Pick Up #12"; a phone's KOT also names its waiter. */
export function jobPlace(job: UnprintedJob, t: Translate): string {
  if (job.kind === 'bill') return orderLabel(job.order, t);
  const { kot } = job;
  const place = orderLabel({ id: kot.orderId, orderType: kot.orderType, tableName: kot.tableName }, t);
  return kot.waiterName ? `${place} · ${kot.waiterName}` : place;
}

export function reasonText(reason: Reason, t: Translate): string {
  switch (reason.kind) {
    case 'printer':
      return t('The bill printer did not print it. Check that the printer is switched on, connected and has paper, then press Print.');
    case 'still':
      return t('The bill printer still did not print it. Check that the printer is switched on, connected and has paper, then press Print again.');
    case 'changed':
      return t('The order was changed after this bill was made. Open it and press Print Bill to print the bill as it stands.');
    case 'closed':
      return t('The order was cancelled or merged: this bill is no longer due.');
    case 'said':
      return t(reason.text);
  }
}

/** The program's commands and the printing that printing an entry again uses. */
export interface PrintAgainCalls {
  /** The newest settings: a printer fixed in Settings is the one printed on. */
  settings: Settings;
  /** The kitchen stations as they are now. */
  stations: () => Promise<Printer[]>;
  getOrder: (id: number) => Promise<Order>;
  printKot: (kot: Kot, settings: Settings, stations: Printer[]) => Promise<KotOutcome>;
  printBill: (order: Order, settings: Settings) => Promise<void>;
}

export type PrintedAgain =
  | { printed: true; failedStations: string[] }
  | { printed: false; job: UnprintedJob; reason: Reason };

/**
 * Prints an entry once more. A KOT is printed as it was sent, only the part
 * that never reached paper. A bill is read again first: the paper must be the
 * bill the program holds now, never a copy the order has since outgrown.
 */
export async function printAgain(job: UnprintedJob, calls: PrintAgainCalls): Promise<PrintedAgain> {
  if (job.kind === 'kot') {
    const { failed, unprinted } = await calls.printKot(job.kot, calls.settings, await calls.stations());
    if (unprinted) return { printed: false, job: { kind: 'kot', kot: unprinted.rest }, reason: { kind: 'still' } };
    return { printed: true, failedStations: failed };
  }
  let order: Order;
  try {
    order = await calls.getOrder(job.order.id);
  } catch (error) {
    return { printed: false, job, reason: { kind: 'said', text: errorText(error) } };
  }
  if (order.status === 'running') return { printed: false, job, reason: { kind: 'changed' } };
  if (order.status === 'cancelled' || order.status === 'merged') return { printed: false, job, reason: { kind: 'closed' } };
  try {
    await calls.printBill(order, calls.settings);
  } catch {
    // The printer's own sentence is kept in the error reports; the cashier is told in the list's words.
    return { printed: false, job: { kind: 'bill', order }, reason: { kind: 'still' } };
  }
  return { printed: true, failedStations: [] };
}
