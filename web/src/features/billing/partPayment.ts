// Splitting one payment over several modes. Fields hold rupees as typed.
import { toPaise } from '../../shared/money';
import type { Payment } from '../../shared/records';

export const partModes = ['cash', 'card', 'upi', 'other'] as const;
export type PartMode = (typeof partModes)[number];
export type PartFields = Record<PartMode, string>;

export const emptyParts: PartFields = { cash: '', card: '', upi: '', other: '' };

/** Paise still to collect; below 0 when more was typed than the bill asks. */
export function remaining(total: number, fields: PartFields): number {
  return partModes.reduce((left, mode) => left - toPaise(fields[mode]), total);
}

function rupeeText(paise: number): string {
  return paise % 100 === 0 ? String(paise / 100) : (paise / 100).toFixed(2);
}

/** What "Rest" writes into a mode's field: whatever is still open, on top of what it holds. */
export function restValue(total: number, fields: PartFields, mode: PartMode): string {
  return rupeeText(Math.max(0, remaining(total, fields) + toPaise(fields[mode])));
}

export type PartStatus = { kind: 'paid' } | { kind: 'remaining'; amount: number } | { kind: 'excess'; amount: number };

export function statusOf(left: number): PartStatus {
  if (left === 0) return { kind: 'paid' };
  return left > 0 ? { kind: 'remaining', amount: left } : { kind: 'excess', amount: -left };
}

/** Every mode in its order, zero amounts included. */
export function partPayments(fields: PartFields): Payment[] {
  return partModes.map((mode) => ({ mode, amount: toPaise(fields[mode]) }));
}

/** Exactly the amount, and no field taking money back. */
export function canSettle(total: number, fields: PartFields): boolean {
  return remaining(total, fields) === 0 && partModes.every((mode) => toPaise(fields[mode]) >= 0);
}
