// The KOTs and bills that the bill printer did not take: a ticket from a
// phone, a KOT sent before a bill, a bill printed with its settlement, the
// ticket taking back a cancelled order's dishes. The program keeps them in the
// restaurant's database, so each stays in view through a reload and a restart,
// in every counter window, until it is printed or the cashier lets it go. The
// rules of the list as the page holds it, and the one recipe that prints an
// entry again, over injected calls; the provider beside it talks to the program.
import { errorText } from '../errors';
import { orderLabel } from '../orders';
import type { KotOutcome, KotPrintOptions, PrinterDoubt } from '../printing';
import type { KotMark } from './layouts';
import type {
  BillRef,
  Kot,
  KotDoubt,
  KotItem,
  Order,
  Printer,
  Settings,
  StoredHeldOffKot,
  StoredUnprinted,
  StoredUnprintedEntry,
  StoredUnwantedKot,
  UnwantedKot,
  UnwantedKotAnswer,
} from '../records';

export type UnprintedJob =
  /**
   * `lines`: where each of `kot.items` stands on the KOT as it was sent; `mayStopUnprinted`, the places of its CANCEL
   * lines that may stop dishes that never printed, which the ticket says.
   */
  | { kind: 'kot'; kot: Kot; lines: number[]; mayStopUnprinted?: number[] }
  | { kind: 'bill'; order: BillRef };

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
  /** A press to print it again is on its way to the printer, in this window or another. */
  printing: boolean;
  /**
   * A KOT an earlier print of which may have put part of it on the kitchen's paper (a printer took part of it, or
   * took it and dropped the connection, or a window never said how its print went): it may not have printed, and
   * printed again it tells the kitchen so.
   */
  mayBeOnPaper: boolean;
}

export interface UnprintedList {
  /** Oldest first. */
  entries: readonly UnprintedEntry[];
  /** Entries that gave way to newer ones in a full list: printed from Orders, if at all. */
  overflow: number;
}

/** The program keeps the newest this many, and counts the ones that gave way. */
export const kMaxUnprinted = 100;

export const emptyUnprinted: UnprintedList = { entries: [], overflow: 0 };

/** A KOT is known by its stored id, a bill by its order: a new bill of the same order takes the old one's place. */
export const kotKey = (kot: Pick<Kot, 'id'>) => `kot:${kot.id}`;
export const billKey = (orderId: number) => `bill:${orderId}`;

export function jobKey(job: UnprintedJob): string {
  return job.kind === 'kot' ? kotKey(job.kot) : billKey(job.order.id);
}

/** A KOT as sent: every line of it still to print. */
export function kotJob(kot: Kot): UnprintedJob & { kind: 'kot' } {
  return { kind: 'kot', kot, lines: kot.items.map((_, place) => place) };
}

/**
 * What is left of a KOT job once the printer took part of it: `rest` holds
 * some of the job's own lines, each keeping its place on the KOT as sent.
 * Lines it cannot place leave the whole job to print again, never less.
 */
export function restOf(job: UnprintedJob & { kind: 'kot' }, rest: Kot): UnprintedJob & { kind: 'kot' } {
  const lines = rest.items.map((item) => job.lines[job.kot.items.indexOf(item)] ?? -1);
  if (lines.includes(-1)) return job;
  const stops = job.mayStopUnprinted?.filter((place) => lines.includes(place)) ?? [];
  return { kind: 'kot', kot: rest, lines, ...(stops.length ? { mayStopUnprinted: stops } : {}) };
}

/** How a KOT job is printed beside its `mark`: the items of its CANCEL lines that may stop dishes that never printed. */
export function stopsOf(job: UnprintedJob & { kind: 'kot' }): KotPrintOptions {
  const stops = job.kot.items.filter((_, at) => job.mayStopUnprinted?.includes(job.lines[at] ?? -1));
  return stops.length ? { mayStopUnprinted: stops } : {};
}

/** The places of a KOT's CANCEL lines that may stop dishes that never printed, as the program answers them. */
export function stopPlaces(value: unknown): { mayStopUnprinted?: number[] } {
  const places = Array.isArray(value) ? value.filter((place): place is number => Number.isInteger(place)) : [];
  return places.length ? { mayStopUnprinted: places } : {};
}

/** The places, on the KOT as sent, of the items of a KOT job a printer may have printed part of; null for none. */
export function doubtOf(job: UnprintedJob & { kind: 'kot' }, unsure: readonly KotItem[], end: PrinterDoubt | null): KotDoubt | null {
  if (!end || !unsure.length) return null;
  const places = unsure.map((item) => job.lines[job.kot.items.indexOf(item)]).filter((place) => place !== undefined);
  return places.length ? { unsure: places, end } : null;
}

/** How the program stores a reason: a word, and its own sentence for "said". */
export function storedReason(reason: Reason): { reason: Reason['kind']; said: string } {
  return { reason: reason.kind, said: reason.kind === 'said' ? reason.text : '' };
}

function reasonOf(entry: StoredUnprintedEntry): Reason {
  switch (entry.reason) {
    case 'still':
    case 'changed':
    case 'closed':
      return { kind: entry.reason };
    case 'said':
      return { kind: 'said', text: entry.said };
    default:
      return { kind: 'printer' };
  }
}

/** One entry as the program answers it; null for anything else. */
export function entryFrom(entry: StoredUnprintedEntry | null | undefined): UnprintedEntry | null {
  if (!entry || typeof entry.key !== 'string') return null;
  const reason = reasonOf(entry);
  const printing = entry.printing === true;
  if (entry.kind === 'kot' && entry.kot && Array.isArray(entry.kot.items) && Array.isArray(entry.lines)) {
    const job: UnprintedJob = { kind: 'kot', kot: entry.kot, lines: entry.lines, ...stopPlaces(entry.mayStopUnprinted) };
    return { key: entry.key, job, reason, printing, mayBeOnPaper: entry.mayBeOnPaper === true };
  }
  if (entry.kind === 'bill' && entry.order) {
    return { key: entry.key, job: { kind: 'bill', order: entry.order }, reason, printing, mayBeOnPaper: false };
  }
  return null;
}

const kUnwanted: readonly UnwantedKot[] = ['served', 'cleared', 'old', 'cancelled', 'taken_back', 'printed_with_change', 'not_on_paper'];

/**
 * A KOT nothing of which is to print, and why. For a take-back whose dishes were never on the kitchen's paper:
 * `changed`, the tickets it changed that are (or were) printed with the change; `waiting`, those still waiting to print.
 */
export interface Unwanted {
  kotNo: number;
  why: UnwantedKot;
  changed: number[];
  waiting: number[];
}

const kotNumbers = (value: unknown): number[] => (Array.isArray(value) ? value.filter((n): n is number => Number.isInteger(n)) : []);

/** The program's answer that nothing of a KOT is to print; null for a reason this page does not know. */
export function unwantedFrom(answer: UnwantedKotAnswer): Unwanted | null {
  if (!kUnwanted.includes(answer.unwanted)) return null;
  return { kotNo: answer.kotNo, why: answer.unwanted, changed: kotNumbers(answer.changed), waiting: kotNumbers(answer.waiting) };
}

/** A KOT that may be on the kitchen's paper, held off until the ticket taking dishes back from it prints first. */
export interface HeldOff {
  kotNo: number;
  printFirst: number;
}

/**
 * What a press got from the program: the entry to print, as the kitchen's
 * paper is to get it now, with the claim its report names (none for an entry
 * this window holds itself); or a KOT nothing of which is to print, whose
 * entry the program has let go; or a KOT held off, as it was, until another
 * prints first; or nothing (another press holds it, or it is gone).
 */
export type Claimed = { entry: UnprintedEntry; claim?: number } | { unwanted: Unwanted } | { heldOff: HeldOff } | null;

export function claimedFrom(answer: StoredUnprintedEntry | StoredUnwantedKot | StoredHeldOffKot | null | undefined): Claimed {
  if (answer && 'unwanted' in answer) {
    const unwanted = unwantedFrom(answer);
    return unwanted ? { unwanted } : null;
  }
  if (answer && 'printFirst' in answer) {
    return Number.isInteger(answer.printFirst) ? { heldOff: { kotNo: answer.kotNo, printFirst: answer.printFirst } } : null;
  }
  const entry = entryFrom(answer);
  // A press's report must name its claim: without one, it could end nobody's.
  return entry && typeof answer?.claim === 'number' ? { entry, claim: answer.claim } : null;
}

/** The list as the program answers it; an answer of another shape (none yet) is an empty list. */
export function listFrom(answer: StoredUnprinted | null | undefined): UnprintedList {
  if (!answer || !Array.isArray(answer.entries)) return emptyUnprinted;
  const entries = answer.entries.map(entryFrom).filter((entry): entry is UnprintedEntry => entry !== null);
  return { entries, overflow: Number(answer.overflow) || 0 };
}

/**
 * The list as a window holds it: the program's, the presses of this window
 * on their way, and the failures the program could not keep (its database
 * refused the write), which this window holds until they are printed or
 * dismissed rather than let them go unseen.
 */
export interface HeldList {
  stored: UnprintedList;
  pressing: readonly string[];
  unsaved: readonly UnprintedEntry[];
}

export const emptyHeld: HeldList = { stored: emptyUnprinted, pressing: [], unsaved: [] };

export type HeldEvent =
  /** The newest list the program answered. */
  | { type: 'loaded'; list: UnprintedList }
  | { type: 'pressed'; key: string }
  | { type: 'pressDone'; key: string }
  /** A failure the program could not keep: this window holds it, or the entry of the same KOT or bill takes the new job. */
  | { type: 'unsaved'; job: UnprintedJob; reason: Reason }
  /** An entry held here alone that was printed or dismissed. */
  | { type: 'unsavedLeft'; key: string };

export function heldReducer(held: HeldList, event: HeldEvent): HeldList {
  switch (event.type) {
    case 'loaded':
      return { ...held, stored: event.list };
    case 'pressed':
      return held.pressing.includes(event.key) ? held : { ...held, pressing: [...held.pressing, event.key] };
    case 'pressDone':
      return { ...held, pressing: held.pressing.filter((key) => key !== event.key) };
    case 'unsaved': {
      const key = jobKey(event.job);
      const entry: UnprintedEntry = { key, job: event.job, reason: event.reason, printing: false, mayBeOnPaper: false };
      const others = held.unsaved.filter((candidate) => candidate.key !== key);
      return { ...held, unsaved: [...others, entry].slice(-kMaxUnprinted) };
    }
    case 'unsavedLeft':
      return { ...held, unsaved: held.unsaved.filter((entry) => entry.key !== event.key) };
  }
}

/** What the header shows: the program's entries, then those held here alone, each printing while any press holds it. */
export function shownList(held: HeldList): UnprintedList {
  const stored = new Set(held.stored.entries.map((entry) => entry.key));
  const entries = [...held.stored.entries, ...held.unsaved.filter((entry) => !stored.has(entry.key))].map((entry) =>
    held.pressing.includes(entry.key) ? { ...entry, printing: true } : entry,
  );
  return { entries, overflow: held.stored.overflow };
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
      return t('The bill printer did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then press Print.');
    case 'still':
      return t('The bill printer still did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then press Print again.');
    case 'changed':
      return t('The order was changed after this bill was made. Open it and press Print Bill to print the bill as it stands.');
    case 'closed':
      return t('The order was cancelled or merged: this bill is no longer due.');
    case 'said':
      return t(reason.text);
  }
}

/** Why nothing of a KOT was printed, in the cashier's words; a ticket it changed that still waits is said to wait. */
export function unwantedText({ kotNo: n, why, changed, waiting }: Unwanted, t: Translate): string {
  switch (why) {
    case 'not_on_paper':
    case 'printed_with_change': {
      const numbers = { n, changed: changed.join(', #'), waiting: waiting.join(', #') };
      if (changed.length && waiting.length) {
        return t(
          "KOT #{n} was not printed: what it took back was never on the kitchen's paper; KOT #{changed} is printed with the change, and KOT #{waiting} still waits to print, without those dishes.",
          numbers,
        );
      }
      if (changed.length) {
        return t("KOT #{n} was not printed: what it took back was never on the kitchen's paper, and KOT #{changed} is printed with the change.", numbers);
      }
      if (waiting.length) {
        return t(
          "KOT #{n} was not printed: what it took back was never on the kitchen's paper, and KOT #{waiting} still waits to print, without those dishes.",
          numbers,
        );
      }
      return t("KOT #{n} was not printed: what it took back was never on the kitchen's paper.", numbers);
    }
    case 'served':
      return t('KOT #{n} was not printed: the kitchen has served it.', { n });
    case 'cleared':
      return t('KOT #{n} was not printed: the kitchen has already seen and cleared it.', { n });
    case 'old':
      return t('KOT #{n} was not printed: it was sent more than 12 hours ago.', { n });
    case 'cancelled':
      return t('KOT #{n} was not printed: its order was cancelled.', { n });
    case 'taken_back':
      return t('KOT #{n} was not printed: no bill wants its dishes any more.', { n });
  }
}

/** Why a press printed nothing yet, in the cashier's words. */
export function heldOffText({ kotNo: n, printFirst: first }: HeldOff, t: Translate): string {
  return t('Print KOT #{first} first: it takes back dishes of KOT #{n}, and whether its own slip reached the kitchen is not known yet.', { n, first });
}

/** The program's commands and the printing that printing an entry again uses. */
export interface PrintAgainCalls {
  /** The settings as stored when it prints: a printer fixed in Settings, in any window, is the one printed on. */
  settings: () => Promise<Settings>;
  /** The kitchen stations as they are now. */
  stations: () => Promise<Printer[]>;
  getOrder: (id: number) => Promise<Order>;
  printKot: (kot: Kot, settings: Settings, stations: Printer[], options: KotPrintOptions & { mark: KotMark }) => Promise<KotOutcome>;
  printBill: (order: Order, settings: Settings) => Promise<void>;
}

export type PrintedAgain =
  | { printed: true; failedStations: string[] }
  /** `doubt`: what of a KOT's lines left a printer may have printed part of. */
  | { printed: false; job: UnprintedJob; reason: Reason; doubt?: KotDoubt | null };

/**
 * Prints an entry once more, as the program answered it for this press. A
 * KOT is printed as the kitchen's paper is to get it now, marked as printed
 * late: it never reached paper before; or, when an earlier print of it may
 * have put part of it there (`mayBeOnPaper`), marked so, for the kitchen to
 * make only what it has not got. A bill is read again first: the paper must be
 * the bill the program holds now, never a copy the order has since outgrown.
 */
export async function printAgain(entry: Pick<UnprintedEntry, 'job' | 'mayBeOnPaper'>, calls: PrintAgainCalls): Promise<PrintedAgain> {
  const { job } = entry;
  if (job.kind === 'kot') {
    const [settings, stations] = await Promise.all([calls.settings(), calls.stations()]);
    const mark: KotMark = entry.mayBeOnPaper ? 'part' : 'late';
    const { failed, unprinted } = await calls.printKot(job.kot, settings, stations, { mark, ...stopsOf(job) });
    if (unprinted) {
      const left = restOf(job, unprinted.rest);
      return { printed: false, job: left, reason: { kind: 'still' }, doubt: doubtOf(job, unprinted.unsure, unprinted.end) };
    }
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
    await calls.printBill(order, await calls.settings());
  } catch {
    // The printer's own sentence is kept in the error reports; the cashier is told in the list's words.
    return { printed: false, job: { kind: 'bill', order }, reason: { kind: 'still' } };
  }
  return { printed: true, failedStations: [] };
}
