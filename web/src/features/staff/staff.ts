// The staff screen's rules: the person being edited, what may be saved and
// sent, who is on duty and for how long. The permission model itself is the
// session's; this is its editor.
import { addDays } from '../../shared/dateRange';
import { localDate } from '../../shared/dates';
import {
  applyPreset,
  differenceText,
  effectivePermissions,
  roleDefaults,
  type Level,
  type SettingsPreset,
} from '../../shared/permissions';
import type { AttendanceRow, Role, User } from '../../shared/records';

export const roleDescriptions: Readonly<Record<Role, string>> = {
  owner: 'Everything, including settings and staff',
  manager: 'Billing, reports, menu, inventory; approves discounts & cancels',
  cashier: 'Billing & settling; needs manager PIN for discount, cancel, NC, reprint',
  captain: 'Takes orders and sends KOT (desktop or phone); cannot settle',
};

export type Levels = Readonly<Record<string, Level>>;

/** The person in the staff dialog, as typed. */
export interface StaffDraft {
  id: number | null;
  name: string;
  role: Role;
  /** The role the person has now; a new person has none. */
  storedRole: Role | null;
  active: boolean;
  pin: string;
  levels: Levels;
  /** The permission text the person has now. */
  stored: string;
}

export function isActive(user: Pick<User, 'active'>): boolean {
  return user.active === true || user.active === 1;
}

export function staffDraft(person?: User): StaffDraft {
  if (!person) {
    return { id: null, name: '', role: 'cashier', storedRole: null, active: true, pin: '', levels: roleDefaults('cashier'), stored: '' };
  }
  return {
    id: person.id,
    name: person.name,
    role: person.role,
    storedRole: person.role,
    active: isActive(person),
    pin: '',
    levels: effectivePermissions(person),
    stored: person.permissions ?? '',
  };
}

export type DraftChange =
  | { kind: 'name'; name: string }
  | { kind: 'role'; role: Role }
  | { kind: 'pin'; pin: string }
  | { kind: 'active'; active: boolean }
  | { kind: 'level'; key: string; level: Level }
  | { kind: 'preset'; preset: SettingsPreset }
  | { kind: 'reset' };

/** A PIN field keeps digits only, six at most. */
export function pinTyped(text: string): string {
  return text.replace(/\D/g, '').slice(0, 6);
}

export function editDraft(draft: StaffDraft, change: DraftChange): StaffDraft {
  switch (change.kind) {
    case 'name':
      return { ...draft, name: change.name };
    case 'role':
      // Another role starts from that role's defaults, so no grant rides along.
      return { ...draft, role: change.role, levels: roleDefaults(change.role) };
    case 'pin':
      return { ...draft, pin: pinTyped(change.pin) };
    case 'active':
      return { ...draft, active: change.active };
    case 'level':
      return { ...draft, levels: { ...draft.levels, [change.key]: change.level } };
    case 'preset':
      return { ...draft, levels: applyPreset(draft.levels, change.preset) };
    case 'reset':
      return { ...draft, levels: roleDefaults(draft.role) };
  }
}

/** Empty keeps an existing person's PIN; otherwise four to six digits. */
export function pinOk(draft: StaffDraft): boolean {
  return draft.pin === '' ? draft.id !== null : /^\d{4,6}$/.test(draft.pin);
}

function keysOf(text: string): number {
  if (!text) return 0;
  try {
    const value: unknown = JSON.parse(text);
    return value !== null && typeof value === 'object' && !Array.isArray(value) ? Object.keys(value).length : 0;
  } catch {
    return 0;
  }
}

/** How many levels differ from the role's defaults. */
export function changedCount(role: Role, levels: Levels): number {
  return keysOf(differenceText(role, levels));
}

/** How many keys a person's stored permission text holds. */
export function storedChangeCount(text: string): number {
  return keysOf(text);
}

/**
 * What `save_user` receives. Only an owner edits permissions; anyone else
 * sends the stored text, or none once the role changed, since a new role
 * starts from its own defaults.
 */
export function userToSave(draft: StaffDraft, editorIsOwner: boolean): { user: Partial<User>; pin: string | null } {
  const permissions = editorIsOwner
    ? differenceText(draft.role, draft.levels)
    : draft.role === draft.storedRole
      ? draft.stored
      : '';
  const user: Partial<User> = { name: draft.name.trim(), role: draft.role, active: draft.active, permissions };
  if (draft.id !== null) user.id = draft.id;
  return { user, pin: draft.pin === '' ? null : draft.pin };
}

/**
 * The roles the dialog offers. Only an owner makes owners; a non-owner sees an
 * owner's role and nothing else; the captain is offered while the captain app
 * is on, or when the dialog already has that role chosen.
 */
export function roleOptions(editorIsOwner: boolean, personIsOwner: boolean, captainOn: boolean, chosen: Role): Role[] {
  if (personIsOwner && !editorIsOwner) return ['owner'];
  const roles: Role[] = editorIsOwner ? ['owner', 'manager', 'cashier', 'captain'] : ['manager', 'cashier', 'captain'];
  return roles.filter((role) => role !== 'captain' || captainOn || chosen === 'captain');
}

/** The staff ids with a listed shift that has not ended. */
export function onDutyIds(rows: readonly AttendanceRow[]): ReadonlySet<number> {
  return new Set(rows.filter((row) => row.checkOut === null || row.checkOut === '').map((row) => row.userId));
}

export function workedMinutes(rows: readonly AttendanceRow[], userId: number): number {
  return rows.reduce((sum, row) => (row.userId === userId ? sum + (Number(row.minutes) || 0) : sum), 0);
}

/** Whole hours and the minutes left over; hours only from an hour on. */
export function workedParts(minutes: number): { h: number; m: number } | { m: number } {
  const whole = Math.max(0, Math.floor(minutes));
  return whole >= 60 ? { h: Math.floor(whole / 60), m: whole % 60 } : { m: whole };
}

/** The attendance period a screen starts with: the last seven local days. */
export function startRange(now: Date = new Date()): { from: string; to: string } {
  const today = localDate(now);
  return { from: addDays(today, -6), to: today };
}

export const attendanceHeader = ['Name', 'Role', 'Check in', 'Check out', 'Minutes'];

export function attendanceCells(rows: readonly AttendanceRow[]): Array<Array<string | number>> {
  return rows.map((row) => [row.name, row.role, row.checkIn, row.checkOut ?? '', row.minutes]);
}
