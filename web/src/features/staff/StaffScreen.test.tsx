// @vitest-environment jsdom
import { getByRole, queryAllByRole } from '@testing-library/dom';
import { act } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { SessionContext } from '../../shared/session';
import { domRoot, settle, stubCommands, testSession, typeInto, type CommandArgs } from '../../shared/testing';
import { button, click, isOff, maybeField, region, tab } from '../../shared/testQueries';
import { startRange } from './staff';
import { StaffScreen } from './StaffScreen';
import type { AttendanceRow, User } from '../../shared/records';

const owner: User = { id: 1, name: 'Owner', role: 'owner', active: 1, permissions: '' };
const manager: User = { id: 2, name: 'Meera', role: 'manager', active: 1, permissions: '' };
const cashier: User = { id: 3, name: 'Ravi', role: 'cashier', active: 1, permissions: '{"discount":"allow"}' };

let calls: Array<[string, CommandArgs]>;
let settings: Record<string, string>;
let attendance: AttendanceRow[];
const dom = domRoot();

beforeEach(() => {
  calls = [];
  settings = { pin_hint: '1' };
  attendance = [];
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'list_users') return [owner, manager, cashier];
    if (command === 'list_attendance') return attendance;
    if (command === 'save_export') return `C:/Users/x/Documents/Lumvaro Exports/${String(args.fileName)}`;
    if (command === 'get_settings') return settings;
    if (command === 'save_settings') Object.assign(settings, args.settings);
    // A shift opened elsewhere: the program closes it.
    if (command === 'check_in_out') return 'out';
    return null;
  });
});

async function mount(user: User) {
  await dom.render(
    <SessionContext.Provider value={testSession(user)}>
      <StaffScreen />
    </SessionContext.Provider>,
  );
  await settle();
}

const doc = () => dom.container.ownerDocument;
const card = (name: string) => region(name);
const dialog = () => getByRole(doc().body, 'dialog');
// A field's hint is read out after its label, so the name starts with the label.
const field = (label: string) =>
  maybeField<HTMLInputElement & HTMLSelectElement>(new RegExp(`^${label.replace(/[()]/g, '\\$&')}`), dialog());
const sent = (command: string) => calls.filter(([c]) => c === command).map(([, args]) => args);

describe('the staff screen', () => {
  it('exports the listed attendance of the range as stored, an open shift with an empty check-out', async () => {
    attendance = [
      { id: 9, userId: 3, name: 'Ravi, jr', role: 'cashier', checkIn: '2026-12-14 18:00:00', checkOut: null, minutes: 45 },
      { id: 8, userId: 2, name: 'Meera', role: 'manager', checkIn: '2026-12-14 09:00:00', checkOut: '2026-12-14 17:30:00', minutes: 510 },
    ];
    await mount(manager);
    await click(tab('Attendance'));
    calls = [];
    await click(button('Export', doc().body));
    await settle();
    const { from, to } = startRange();
    const [saved] = sent('save_export');
    expect(saved.fileName).toBe(`attendance-${from}-to-${to}.csv`);
    expect(saved.content).toBe(
      [
        'Name,Role,Check in,Check out,Minutes',
        '"Ravi, jr",cashier,2026-12-14 18:00:00,,45',
        'Meera,manager,2026-12-14 09:00:00,2026-12-14 17:30:00,510',
      ].join('\n'),
    );
    expect(doc().body.textContent).toContain('Saved to Documents/Lumvaro Exports');
  });

  it("shows an owner's PIN, role and active controls to the owner only", async () => {
    await mount(manager);
    await click(button('Owner', card('Owner')));
    expect(field('Name')).not.toBeNull();
    expect(field('Role')).toBeNull();
    expect(field('New PIN (leave empty to keep)')).toBeNull();
    expect(queryAllByRole(dialog(), 'checkbox')).toEqual([]);
    expect(dialog().textContent).toContain('The owner always has every permission.');
    await click(button('Save', dialog()));
    await settle();
    expect(sent('save_user')).toEqual([{ user: { id: 1, name: 'Owner', role: 'owner', active: true, permissions: '' }, pin: null, editorId: 2 }]);

    await dom.unmount();
    await mount(owner);
    await click(button('Owner', card('Owner')));
    expect(field('Role')).not.toBeNull();
    expect(field('New PIN (leave empty to keep)')).not.toBeNull();
    expect(queryAllByRole(dialog(), 'checkbox')).not.toEqual([]);
  });

  it('a manager sees the permissions read-only and no owner role; changing the role sends the new role its defaults', async () => {
    await mount(manager);
    await click(button(/^View permissions · 1 changed$/, card('Ravi')));
    expect(dialog().textContent).toContain('Only the owner can change permissions.');
    expect([...dialog().querySelectorAll('fieldset')].every((f) => (f).disabled)).toBe(true);
    const role = field('Role')!;
    expect([...role.options].map((o) => o.value)).toEqual(['manager', 'cashier', 'captain']);
    await act(async () => {
      role.value = 'captain';
      role.dispatchEvent(new Event('change', { bubbles: true }));
    });
    expect(dialog().textContent).toContain('Captain defaults');
    await click(button('Save', dialog()));
    await settle();
    expect(sent('save_user')[0]).toMatchObject({ user: { id: 3, role: 'captain', permissions: '' }, pin: null, editorId: 2 });
  });

  it("the owner's own new PIN removes the first-run hint", async () => {
    await mount(owner);
    await click(button('Owner', card('Owner')));
    await typeInto(field('New PIN (leave empty to keep)')!, '9876');
    await click(button('Save', dialog()));
    await settle();
    expect(sent('save_user')[0]).toMatchObject({ pin: '9876', editorId: 1 });
    expect(settings.pin_hint).toBe('0');
  });

  it('the check-in toast says what the program did, not what the card showed', async () => {
    await mount(owner);
    await click(button('Check in', card('Ravi')));
    await settle();
    expect(sent('check_in_out')).toEqual([{ userId: 3 }]);
    expect(doc().body.textContent).toContain('Ravi checked out');
    expect(doc().body.textContent).not.toContain('Ravi checked in');
  });

  it.each([
    ['', '', 'A staff member needs a name.'],
    ['Asha', '', 'Type a PIN of 4 to 6 digits.'],
    ['Asha', '12a4', 'Type a PIN of 4 to 6 digits.'],
    ['Asha', '1234', null],
  ])('a new person named %j with PIN %j: Save says %j', async (name, pin, problem) => {
    await mount(owner);
    await click(button('Add staff'));
    await typeInto(field('Name')!, name);
    await typeInto(field('PIN')!, pin);
    expect(isOff(button('Save', dialog(), { description: problem ?? '' }))).toBe(problem !== null);
  });
});
