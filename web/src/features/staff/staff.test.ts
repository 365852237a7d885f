import { describe, expect, it } from 'vitest';
import { marathi } from '../../shared/i18n/dictionary';
import { currentPreset, roleDefaults, settingsPresets } from '../../shared/permissions';
import {
  changedCount,
  editDraft,
  onDutyIds,
  pinOk,
  roleDescriptions,
  roleOptions,
  staffDraft,
  storedChangeCount,
  userToSave,
  workedMinutes,
  workedParts,
  type DraftChange,
  type StaffDraft,
} from './staff';
import type { AttendanceRow, Role, User } from '../../shared/records';

const person = (role: Role, permissions = '', id = 7): User => ({ id, name: 'Asha', role, active: 1, permissions });
const apply = (draft: StaffDraft, ...changes: DraftChange[]) => changes.reduce(editDraft, draft);
const preset = (id: string) => settingsPresets.find((p) => p.id === id)!;

describe('the permission editor', () => {
  it('finds the preset the settings levels match, and "Custom" once one more area is allowed', () => {
    const cashier = staffDraft(person('cashier'));
    expect(currentPreset(cashier.levels)?.id).toBe('none');
    for (const id of ['daily', 'away', 'all', 'none']) {
      expect(currentPreset(apply(cashier, { kind: 'preset', preset: preset(id) }).levels)?.id, id).toBe(id);
    }
    const daily = apply(cashier, { kind: 'preset', preset: preset('daily') });
    const custom = apply(daily, { kind: 'level', key: 'settings.security', level: 'allow' });
    expect(currentPreset(custom.levels)).toBeNull();
    // A preset touches only the settings areas.
    expect(custom.levels.discount).toBe('approval');
    expect(changedCount('cashier', custom.levels)).toBe(6);
  });

  it('starts from the stored levels: the change count, and an old page.settings grant reads as "All settings"', () => {
    const stored = '{"discount":"allow","page.reports":"allow"}';
    expect(changedCount('cashier', staffDraft(person('cashier', stored)).levels)).toBe(2);
    expect(storedChangeCount(stored)).toBe(2);
    expect(storedChangeCount('{oops')).toBe(0);
    expect(currentPreset(staffDraft(person('manager', '{"page.settings":"allow"}')).levels)?.id).toBe('all');
  });

  it("changing the role resets every level to that role's defaults, and the count to 0", () => {
    const granted = apply(
      staffDraft(person('cashier', '{"discount":"allow"}')),
      { kind: 'preset', preset: preset('away') },
      { kind: 'level', key: 'page.menu', level: 'allow' },
    );
    expect(changedCount('cashier', granted.levels)).toBe(9);
    const manager = apply(granted, { kind: 'role', role: 'manager' });
    expect(manager.levels).toEqual(roleDefaults('manager'));
    expect(changedCount('manager', manager.levels)).toBe(0);
    expect(apply(granted, { kind: 'reset' }).levels).toEqual(roleDefaults('cashier'));
  });

  // editor × change → the permission text sent
  it.each<[string, boolean, DraftChange[], string]>([
    ['owner sends the differences', true, [{ kind: 'level', key: 'reprint', level: 'allow' }], '{"discount":"allow","reprint":"allow"}'],
    ['owner changing the role sends the new defaults', true, [{ kind: 'role', role: 'captain' }], ''],
    ['manager keeps the stored text', false, [{ kind: 'level', key: 'reprint', level: 'allow' }], '{"discount":"allow"}'],
    ['manager changing the role sends the new defaults', false, [{ kind: 'role', role: 'captain' }], ''],
    ['manager choosing the old role again keeps the stored text', false, [{ kind: 'role', role: 'manager' }, { kind: 'role', role: 'cashier' }], '{"discount":"allow"}'],
  ])('saving: %s', (_, editorIsOwner, changes, want) => {
    const draft = apply(staffDraft(person('cashier', '{"discount":"allow"}')), ...changes);
    expect(userToSave(draft, editorIsOwner).user.permissions).toBe(want);
  });

  it('saves the name trimmed, the PIN or null, and a new person without an id', () => {
    const edited = apply(staffDraft(person('cashier')), { kind: 'name', name: '  Asha K ' });
    expect(userToSave(edited, true)).toEqual({ user: { id: 7, name: 'Asha K', role: 'cashier', active: true, permissions: '' }, pin: null });
    const fresh = apply(staffDraft(), { kind: 'name', name: 'Ravi' }, { kind: 'pin', pin: '4321' });
    expect(userToSave(fresh, false)).toEqual({ user: { name: 'Ravi', role: 'cashier', active: true, permissions: '' }, pin: '4321' });
  });
});

describe('the staff dialog', () => {
  // typed PIN × existing person → kept digits, may save
  it.each<[string, string, boolean, string, boolean]>([
    ['empty keeps an existing PIN', '', true, '', true],
    ['empty is refused for a new person', '', false, '', false],
    ['three digits', '123', true, '123', false],
    ['four digits', '1234', false, '1234', true],
    ['non-digits dropped', '12a3-4', false, '1234', true],
    ['a seventh digit dropped', '1234567', false, '123456', true],
  ])('PIN: %s', (_, typed, existing, kept, ok) => {
    const draft = apply(existing ? staffDraft(person('cashier')) : staffDraft(), { kind: 'pin', pin: typed });
    expect(draft.pin).toBe(kept);
    expect(pinOk(draft)).toBe(ok);
  });

  // editor is owner, person is owner, captain app on, chosen role → offered roles
  it.each<[string, boolean, boolean, boolean, Role, Role[]]>([
    ['owner editing', true, false, true, 'cashier', ['owner', 'manager', 'cashier', 'captain']],
    ['manager editing: no owner', false, false, true, 'cashier', ['manager', 'cashier', 'captain']],
    ['captain app off: no captain for a new person', true, false, false, 'cashier', ['owner', 'manager', 'cashier']],
    ['captain app off keeps an existing captain', false, false, false, 'captain', ['manager', 'cashier', 'captain']],
    ["manager looking at the owner: the owner's role only", false, true, true, 'owner', ['owner']],
  ])('roles: %s', (_, editorIsOwner, personIsOwner, captainOn, chosen, want) => {
    expect(roleOptions(editorIsOwner, personIsOwner, captainOn, chosen)).toEqual(want);
  });

  it('every role description has its Marathi wording', () => {
    expect(Object.values(roleDescriptions).filter((text) => !marathi[text])).toEqual([]);
  });
});

describe('attendance', () => {
  const row = (id: number, userId: number, minutes: number, checkOut: string | null): AttendanceRow => ({
    id,
    userId,
    name: 'x',
    role: 'cashier',
    checkIn: '2026-12-14 10:00:00',
    checkOut,
    minutes,
  });
  const rows = [row(3, 1, 30, null), row(2, 1, 95, '2026-12-14 12:00:00'), row(1, 2, 480, '2026-12-13 18:00:00')];

  it('on duty are those with an open shift; worked time sums every listed shift', () => {
    expect([...onDutyIds(rows)]).toEqual([1]);
    expect(workedMinutes(rows, 1)).toBe(125);
    expect(workedMinutes(rows, 2)).toBe(480);
    expect(workedMinutes(rows, 9)).toBe(0);
  });

  it.each([
    [0, { m: 0 }],
    [59, { m: 59 }],
    [60, { h: 1, m: 0 }],
    [125, { h: 2, m: 5 }],
  ])('%i minutes read as %o', (minutes, want) => {
    expect(workedParts(minutes)).toEqual(want);
  });
});
