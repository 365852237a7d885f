// The rules behind the header's tools: what each chip says and when an alert
// shows. Plain functions over the program's answers, tested with tables.
import { parseLocal } from '../../shared/dates';
import { formatMoney } from '../../shared/money';
import type { HeaderStatus, PinLockout, Role, SearchHit } from '../../shared/records';

/** Rupees with grouping, no sign and no ".00": "12,345", "99.50". */
export function chipRupees(paise: number, withSign = false): string {
  const text = formatMoney(paise, withSign);
  return text.endsWith('.00') ? text.slice(0, -3) : text;
}

/** Today's average bill in whole paise; 0 with no bills. */
export function averageBill(status: Pick<HeaderStatus, 'todaySales' | 'todayBills'>): number {
  return status.todayBills > 0 ? Math.round(status.todaySales / status.todayBills) : 0;
}

/** The age of an inbox entry: the text and its number, by whole minutes and hours. */
export function inboxAge(at: number, now: number): { text: string; n?: number } {
  const minutes = Math.max(0, Math.floor((now - at) / 60_000));
  if (minutes < 1) return { text: 'just now' };
  if (minutes < 60) return { text: '{n} min ago', n: minutes };
  return { text: '{n} h ago', n: Math.floor(minutes / 60) };
}

/**
 * When a lock-out of wrong PINs ends, as its alert says it: the local time in `locale`, rounded up to the minute
 * (with the day when that is not today), and how long more, rounded up as the phones are told it: in minutes below
 * two hours, in hours from then on.
 */
export function lockoutEnds(
  lockout: Pick<PinLockout, 'seconds' | 'until'>,
  now: number,
  locale: string,
): { time: string; more: { text: string; n: number } } {
  const ends = parseLocal(lockout.until);
  let time = '';
  if (ends) {
    const minute = new Date(Math.ceil(ends.getTime() / 60_000) * 60_000);
    const today = new Date(now).toDateString() === minute.toDateString();
    time = minute.toLocaleString(locale, { ...(today ? {} : { weekday: 'short' }), hour: '2-digit', minute: '2-digit' });
  }
  const minutes = Math.max(1, Math.ceil(lockout.seconds / 60));
  const more =
    minutes < 120
      ? { text: '{n} more {n|minute|minutes}', n: minutes }
      : { text: '{n} more {n|hour|hours}', n: Math.ceil(lockout.seconds / 3600) };
  return { time, more };
}

/** A staff member's alert of wrong PINs: the name it shows, and the member's lock-out when they wait. */
export interface StaffAlert {
  staffId: number;
  name: string;
  lockout: PinLockout | undefined;
}

/**
 * One alert per staff member who sent wrong PINs or waits for them, the guessing first, in the answer's order. Two
 * shown at once under one name are told apart by their numbers ("Ravi #12"), so the counter, a screen reader and a
 * browser test each find the one they mean.
 */
export function staffAlerts(guessing: HeaderStatus['pinGuessingStaff'], lockouts: readonly PinLockout[]): StaffAlert[] {
  const members = new Map<number, string>();
  for (const member of guessing) if (!members.has(member.staffId)) members.set(member.staffId, member.name);
  for (const lockout of lockouts) {
    if (lockout.holder === 'staff' && lockout.staffId !== null && !members.has(lockout.staffId)) members.set(lockout.staffId, lockout.name);
  }
  // Names that read the same aloud: case and the spaces around them do not tell people apart.
  const heard = (name: string) => name.trim().toLocaleLowerCase();
  const named = new Map<string, number>();
  for (const name of members.values()) named.set(heard(name), (named.get(heard(name)) ?? 0) + 1);
  return [...members].map(([staffId, name]) => ({
    staffId,
    name: (named.get(heard(name)) ?? 0) > 1 ? `${name} #${staffId}` : name,
    lockout: lockouts.find((lockout) => lockout.holder === 'staff' && lockout.staffId === staffId),
  }));
}

const kBackupAgeMs = 26 * 60 * 60 * 1000;

export type BackupAlert = null | { kind: 'none' } | { kind: 'old'; time: string };

/** Owners and managers are told when there is no backup, or none in the last 26 hours. */
export function backupAlert(role: Role | undefined, lastBackup: string | null | undefined, now: number): BackupAlert {
  if (role !== 'owner' && role !== 'manager') return null;
  if (lastBackup == null) return null;
  if (lastBackup.trim() === '') return { kind: 'none' };
  const taken = parseLocal(lastBackup);
  if (taken && now - taken.getTime() > kBackupAgeMs) return { kind: 'old', time: lastBackup.slice(0, 16) };
  return null;
}

export const kHitKinds: ReadonlyArray<{ kind: SearchHit['kind']; heading: string }> = [
  { kind: 'table', heading: 'Running tables' },
  { kind: 'bill', heading: 'Bills' },
  { kind: 'customer', heading: 'Customers' },
  { kind: 'item', heading: 'Menu items' },
];

/** The hits under their headings, in the headings' order; each keeps its place in the answer. */
export function groupHits(hits: readonly SearchHit[]): Array<{ kind: SearchHit['kind']; heading: string; hits: Array<{ hit: SearchHit; index: number }> }> {
  return kHitKinds
    .map(({ kind, heading }) => ({
      kind,
      heading,
      hits: hits.map((hit, index) => ({ hit, index })).filter(({ hit }) => hit.kind === kind),
    }))
    .filter((group) => group.hits.length > 0);
}

/** Arrow Down and Up move through the hits in the answered order and stop at either end. */
export function moveSelection(selected: number, count: number, key: 'ArrowDown' | 'ArrowUp'): number {
  if (count === 0) return 0;
  return key === 'ArrowDown' ? Math.min(count - 1, selected + 1) : Math.max(0, selected - 1);
}
