// @vitest-environment jsdom
import { getByRole, queryByRole } from '@testing-library/dom';
import { act, useContext } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { SessionContext } from '../shared/session';
import { domRoot, hookProbe, jsonResponse, stubCommands } from '../shared/testing';
import { SessionProvider } from './SessionProvider';
import type { User } from '../shared/records';

const users: Record<string, User> = {
  '1111': { id: 1, name: 'Owner', role: 'owner', active: true, permissions: '' },
  '2222': { id: 2, name: 'Asha', role: 'cashier', active: true, permissions: '' },
  '3333': { id: 3, name: 'Meera', role: 'manager', active: true, permissions: '' },
};

let settings: Record<string, string> = {};
let audits: unknown[] = [];
const probe = hookProbe(() => useContext(SessionContext));
const session = () => probe.value();
const dom = domRoot();

beforeEach(() => {
  settings = {};
  audits = [];
  probe.reset();
  stubCommands((command, args) => {
    const user = users[String(args.pin)];
    if (command === 'get_settings') return settings;
    if (command === 'login') return user ?? jsonResponse('Wrong PIN.', 400);
    if (command === 'verify_approver') {
      if (!user) return jsonResponse('Wrong PIN.', 400);
      return user.role === 'cashier' ? jsonResponse('This PIN cannot approve. Ask a manager.', 400) : user;
    }
    if (command === 'log_audit') {
      audits.push(args);
      return null;
    }
    return jsonResponse(`Command ${command} not found`, 400);
  });
});

/** Starts the page part with these settings and logs in on the PIN pad. */
async function loginWith(pin: string, withSettings: Record<string, string> = {}) {
  settings = withSettings;
  await dom.render(
    <SessionProvider>
      <probe.Probe />
    </SessionProvider>,
  );
  expect(document.querySelector('.pin-card')).not.toBeNull();
  await typeKeys([...pin, 'Enter']);
  expect(session()?.user?.id).toBe(users[pin].id);
}

async function typeKeys(keys: string[]) {
  for (const key of keys) await act(async () => window.dispatchEvent(new KeyboardEvent('keydown', { key })));
}

const modal = () => queryByRole(document.body, 'dialog');

describe('approvals', () => {
  it('an allowed action is approved by the user himself and audited', async () => {
    await loginWith('1111');
    let approver: User | null = null;
    await act(async () => {
      approver = await session()!.approve('discount', { orderId: 7, amount: 5000, detail: '10%' });
    });
    expect(approver).toMatchObject({ id: 1 });
    expect(audits).toEqual([{ action: 'discount', orderId: 7, amount: 5000, detail: '10%', userId: 1, approvedBy: 1 }]);
  });

  it('a denied action is refused without an audit entry', async () => {
    await loginWith('2222');
    let approver: User | null = users['1111'];
    await act(async () => {
      approver = await session()!.approve('special');
    });
    expect(approver).toBeNull();
    expect(audits).toEqual([]);
  });

  it('with approval switched off the cashier approves himself', async () => {
    await loginWith('2222', { require_approval: '0' });
    let approver: User | null = null;
    await act(async () => {
      approver = await session()!.approve('cancel', { amount: 100, detail: 'guest left' });
    });
    expect(modal()).toBeNull();
    expect(approver).toMatchObject({ id: 2 });
    expect(audits).toEqual([{ action: 'cancel', orderId: null, amount: 100, detail: 'guest left', userId: 2, approvedBy: 2 }]);
  });

  it('a cashier waits for a manager PIN; a cancelled box lets nothing through', async () => {
    await loginWith('2222');
    let pending!: Promise<User | null>;
    await act(async () => {
      pending = session()!.approve('discount', { amount: 2500, detail: '₹25' });
    });
    expect(modal()?.textContent).toContain('Give discount');
    await typeKeys(['Escape']);
    expect(await pending).toBeNull();
    expect(modal()).toBeNull();
    expect(audits).toEqual([]);

    await act(async () => {
      pending = session()!.approve('discount', { amount: 2500, detail: '₹25' });
    });
    await typeKeys(['2', '2', '2', '2', 'Enter']);
    expect(modal()?.textContent).toContain('This PIN cannot approve. Ask a manager.');
    await typeKeys(['3', '3', '3', '3', 'Enter']);
    expect(await pending).toMatchObject({ id: 3 });
    expect(modal()).toBeNull();
    expect(audits).toEqual([{ action: 'discount', orderId: null, amount: 2500, detail: '₹25', userId: 2, approvedBy: 3 }]);
  });

  // The program writes the audit entry with the action: the page only hands
  // the action who acts and the PIN that approved it, and writes none itself.
  it.each([
    ['a manager approves', {}, ['3', '3', '3', '3', 'Enter'], { userId: 2, approverPin: '3333' }],
    ['approval is switched off', { require_approval: '0' }, [], { userId: 2, approverPin: null }],
  ])('when %s, the action gets the approval and no audit entry is written beside it', async (_, withSettings, keys, want) => {
    await loginWith('2222', withSettings);
    const handed: unknown[] = [];
    for (const happens of [false, true]) {
      let pending!: Promise<boolean>;
      await act(async () => {
        pending = session()!.approveThen('cancel', async (approval) => {
          handed.push(approval);
          return happens;
        });
      });
      await typeKeys(keys);
      expect(await pending).toBe(happens);
    }
    expect(handed).toEqual([want, want]);
    expect(audits).toEqual([]);
  });

  it('an action not approved never runs', async () => {
    await loginWith('2222');
    let ran = false;
    let pending!: Promise<boolean>;
    await act(async () => {
      pending = session()!.approveThen('nc', async () => (ran = true));
    });
    await typeKeys(['Escape']);
    expect(await pending).toBe(false);
    expect(ran).toBe(false);
    expect(audits).toEqual([]);
  });

  // An action that must rest on a PIN typed now asks the box whoever is signed in and whatever the levels say, and
  // hands the action who acts and the PIN typed; nothing goes when the box is cancelled or another is open.
  it.each([
    ['the owner', '1111', {}],
    ['a cashier with approval switched off', '2222', { require_approval: '0' }],
  ])('asks the approver for %s every time, and hands back the PIN typed', async (_, pin, withSettings) => {
    await loginWith(pin, withSettings);
    const acting = users[pin].id;
    let pending!: Promise<unknown>;
    await act(async () => {
      pending = session()!.askApprover('pin_let_in');
    });
    expect(modal()?.textContent).toContain('Let phones in after wrong PINs');
    let second: unknown = 'not answered';
    await act(async () => {
      second = await session()!.askApprover('pin_let_in');
    });
    expect(second).toBeNull();
    await act(async () => getByRole(modal()!, 'button', { name: 'Cancel' }).click());
    expect(await pending).toBeNull();
    expect(modal()).toBeNull();

    await act(async () => {
      pending = session()!.askApprover('pin_let_in');
    });
    await typeKeys(['3', '3', '3', '3', 'Enter']);
    expect(await pending).toEqual({ userId: acting, approverPin: '3333' });
    expect(modal()).toBeNull();
    expect(audits).toEqual([]);
  });

  it('locking forgets the user and cancels an open approval', async () => {
    await loginWith('2222');
    let pending!: Promise<User | null>;
    await act(async () => {
      pending = session()!.approve('void_item');
    });
    await act(async () => session()!.lock());
    expect(await pending).toBeNull();
    expect(document.querySelector('.pin-card')).not.toBeNull();
    expect(modal()).toBeNull();

    // The box asked whoever is signed in goes the same way: the next person signs in to nothing pending.
    await typeKeys(['1', '1', '1', '1', 'Enter']);
    let asked!: Promise<unknown>;
    await act(async () => {
      asked = session()!.askApprover('pin_let_in');
    });
    await act(async () => session()!.lock());
    expect(await asked).toBeNull();
    expect(modal()).toBeNull();
  });
});
