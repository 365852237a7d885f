// How a KOT the program handed this window reaches the kitchen's paper: a KOT
// just sent, a cancel's take-back, a waiter's KOT, one reprinted from Orders.
// The program decides what of it prints and keeps the record of what is on
// paper; the window prints by the settings as they are when it prints, and
// tells the program what the printer did not take.
import { loadPrinters } from '../eventHub';
import { printKotParts } from '../printing';
import type { ClaimedKot, KotDoubt, Printer, Settings } from '../records';
import { recordError } from '../reporting';
import { settingsNow } from '../settings';
import type { KotMark } from './layouts';
import { doubtOf, restOf, stopPlaces, stopsOf, type UnprintedJob } from './unprinted';

export type KotJob = UnprintedJob & { kind: 'kot' };

/** A KOT the program handed this window to print, as a job. */
export function claimedJob(claim: ClaimedKot): KotJob {
  return { kind: 'kot', kot: claim.kot, lines: claim.lines, ...stopPlaces(claim.mayStopUnprinted) };
}

/** What a print goes by: the bill printer and its paper in the settings, and the kitchen stations. */
export interface PrintSetup {
  settings: Settings;
  stations: Printer[];
}

/**
 * The settings and stations as stored now: another counter window or the
 * command bridge may have changed the printer, a station or KOT printing
 * since this window read its copy, `held`, which stands in for what cannot be read.
 */
export async function printSetupNow(held: PrintSetup): Promise<PrintSetup> {
  const [settings, stations] = await Promise.all([settingsNow(held.settings), loadPrinters()]);
  return { settings, stations: stations ?? held.stations };
}

/** How a KOT went: the stations that failed (the bill printer took their part), and what the bill printer did not take. */
export interface PrintedKot {
  failed: string[];
  /**
   * Null when the whole job reached paper; else its lines left, by their places on the KOT as sent, the printer's
   * error, and those of them a printer may have printed part of.
   */
  left: { job: KotJob; error: unknown; doubt: KotDoubt | null } | null;
}

export async function printKotJob(job: KotJob, setup: PrintSetup, mark?: KotMark): Promise<PrintedKot> {
  const { failed, unprinted } = await printKotParts(job.kot, setup.settings, setup.stations, { ...(mark ? { mark } : {}), ...stopsOf(job) });
  if (!unprinted) return { failed, left: null };
  return {
    failed,
    left: { job: restOf(job, unprinted.rest), error: unprinted.error, doubt: doubtOf(job, unprinted.unsure, unprinted.end) },
  };
}

/**
 * Tells the program what of a KOT it handed out did not reach paper (`left`,
 * null when all did), and what of that a printer may have printed part of: it
 * records the rest as on the kitchen's paper and keeps what is left in the
 * alerts. Should the program not hear it, what is left is held in this
 * window's alerts (`hold`): never unseen.
 */
export async function reportKot(
  report: (unprinted: number[] | null, doubt: KotDoubt | null) => Promise<unknown>,
  left: { job: KotJob; doubt: KotDoubt | null } | null,
  hold: (job: KotJob) => Promise<void>,
  source: string,
): Promise<void> {
  try {
    await report(left ? left.job.lines : null, left?.doubt ?? null);
  } catch (error) {
    recordError(error, { source });
    if (left) await hold(left.job);
  }
}
