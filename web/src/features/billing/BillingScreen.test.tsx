// @vitest-environment jsdom
import { fireEvent, screen, within } from '@testing-library/dom';
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { EventHubProvider } from '../../shared/eventHub';
import { makeItem, makeKot, makeOrder, makeOrderLine } from '../../shared/fixtures';
import { GuardContext, NavigationContext, guardHolder, mayLeave, type View } from '../../shared/navigation';
import type { Approval, Coupon, Item, Kot, Order, OrderLine, Printer, User } from '../../shared/records';
import { SessionContext, type ApprovalDetails, type Session } from '../../shared/session';
import { domRoot, hookProbe, KeymapHost, refusal, settle, stubCommands, testSession, typeInto, unprintedProgram } from '../../shared/testing';
import { jobName } from '../../shared/print/unprinted';
import { useUnprinted } from '../../shared/print/UnprintedProvider';
import { marathi } from '../../shared/i18n/dictionary';
import { fillPlaceholders } from '../../shared/i18n/translate';
import { isReceiptPrinter } from '../../shared/printing';
import { button, dialogNamed, field } from '../../shared/testQueries';
import { orderClosed } from '../../shared/orders';
import { takesCash } from './actions';
import { BillingScreen } from './BillingScreen';
import { makeCoupon } from './fixtures';
import { unsavedNow } from './unsavedNotices';

const owner: User = { id: 1, name: 'Owner', role: 'owner', active: true, permissions: '' };
// What the session hands an action a manager approved.
const byManager: Approval = { userId: 1, approverPin: '3333' };
const session = testSession(owner);

let settings: Record<string, string>;
const counterSettings = {
  kot_enabled: '1',
  gst_enabled: '0',
  service_charge_percent: '0',
  printer_type: 'lan',
  printer_host: '10.0.0.5',
  print_kot: '1',
  whatsapp_bill: 'off',
};

const lassi = makeItem(9, 'Lassi', 'LS', { price: 6000, taxRate: 0, isVeg: 1, available: 1, sort: 0 });

const line = (id: number, name: string, qty: number) => makeOrderLine({ id, itemId: id, name, taxRate: 0, qty, kotQty: qty });

function order(over: Partial<Order> = {}): Order {
  const items = over.items ?? [line(1, 'Paneer Tikka', 2)];
  const total = items.reduce((sum, l) => sum + l.price * l.qty, 0);
  return makeOrder({ subtotal: total, total, items, ...over });
}

// What the program answers for a switched-off printer, and for a second settlement.
const kPrinterOff =
  'Bill printer (10.0.0.5:9100) did not answer. Nothing is lost: check that the printer is switched on and connected to the network, then print again.';
const kAlreadyPaid = 'Order is already paid.';

// What the program answers a save over an older copy.
const kChangedElsewhere = 'This order was changed on another device. It has been reloaded: check it and save again.';
let staleSave: () => Response;

// Whether the program refuses an approved cancel or NC bill.
let actionRefused: boolean;

let stored: Order;
let menu: Item[];
let stations: Printer[];
let coupons: Coupon[];
let kotToSend: Kot | null;
/** The ticket a cancel answers, taking the order's dishes back. */
let takeBackKot: Kot | null;
/** What the program answers a claim to print a KOT now: by default, as the program decides (see `byTheSettings`). */
let claimFor: (kot: Kot, when: string) => unknown;
/** The program's list of prints that failed. */
let program: ReturnType<typeof unprintedProgram>;
let calls: Array<{ command: string; args: Record<string, unknown> }>;
let navigated: View[];
let printerDown: boolean;
/** Jobs the bill printer takes before it goes off. */
let printsLeft: number;
const dom = domRoot();
/** The prints the header keeps until they are printed or dismissed. */
const failedPrints = hookProbe(useUnprinted);
const keptPrints = () => failedPrints.value()!.list.entries.map((entry) => jobName(entry.job, fillPlaceholders));

function answer(command: string, args: Record<string, unknown>): unknown {
  const listed = program.answer(command, args);
  if (listed !== undefined) return listed;
  switch (command) {
    case 'get_settings':
      return settings;
    case 'list_items':
      return menu;
    case 'list_categories':
      return [{ id: 1, name: 'Drinks', sort: 0, active: 1, printerId: null }];
    case 'crud_list':
      return args.table === 'printers' ? stations : args.table === 'coupons' ? coupons : [];
    case 'list_tables':
      return [{ id: 8, name: '8', areaId: null }];
    case 'table_status':
      return [];
    case 'list_areas':
    case 'list_users':
    case 'table_orders':
      return [];
    case 'get_order':
      return stored;
    case 'save_order': {
      // Settled, cancelled or merged since the screen read it: a conflict, as a stale copy is.
      if (orderClosed(stored)) return refusal(`Order is already ${stored.status}.`, 'conflict');
      const input = args.input as Pick<Order, 'discountType' | 'discountValue' | 'couponCode'> & {
        items: Array<Omit<OrderLine, 'id'> & { id?: number }>;
        revision?: number;
      };
      if (input.revision !== undefined && input.revision !== stored.revision) return staleSave();
      const items = input.items.map((l, i) => ({ ...l, id: l.id ?? 100 + i }));
      stored = order({
        ...stored,
        discountType: input.discountType,
        discountValue: input.discountValue,
        couponCode: input.couponCode,
        status: 'running',
        items,
        total: items.reduce((sum, l) => sum + l.price * l.qty, 0),
        revision: stored.revision + 1,
      });
      return stored;
    }
    case 'print_bill':
      if (orderClosed(stored)) return refusal(`Order is already ${stored.status}.`, 'conflict');
      stored = { ...stored, status: 'printed', billNo: 'B-7', revision: stored.revision + 1 };
      return stored;
    case 'send_kot':
      if (orderClosed(stored)) return refusal(`Order is already ${stored.status}.`, 'conflict');
      // The kitchen has every line now.
      if (kotToSend) stored = { ...stored, items: stored.items.map((l) => ({ ...l, kotQty: l.qty })) };
      return kotToSend;
    case 'print_escpos':
      return printerDown || printsLeft-- <= 0 ? refusal(kPrinterOff, 'refused') : null;
    case 'cancel_order':
      if (orderClosed(stored)) return refusal('Only running orders can be cancelled.', 'conflict');
      return actionRefused ? refusal('Order #12 is already paid.', 'refused') : takeBackKot;
    case 'claim_kot_print': {
      const kot = [kotToSend, takeBackKot].find((candidate) => candidate !== null && candidate.id === args.kotId);
      return kot ? claimFor(kot, args.when as string) : refusal(`KOT ${String(args.kotId)} was not found.`, 'not_found');
    }
    case 'settle_order':
      if (actionRefused) return refusal('Order #12 is already paid.', 'refused');
      if (orderClosed(stored)) return refusal(`Order is already ${stored.status}.`, 'conflict');
      stored = { ...stored, status: 'paid', billNo: 'B-7', payments: args.payments as Order['payments'], revision: stored.revision + 1 };
      return stored;
    default:
      return null;
  }
}

beforeEach(() => {
  calls = [];
  navigated = [];
  printerDown = false;
  printsLeft = Infinity;
  actionRefused = false;
  staleSave = () => refusal(kChangedElsewhere, 'conflict');
  settings = counterSettings;
  stored = order();
  menu = [lassi];
  stations = [];
  coupons = [];
  kotToSend = null;
  takeBackKot = null;
  claimFor = byTheSettings;
  program = unprintedProgram((key) =>
    key === `bill:${stored.id}` ? stored : [kotToSend, takeBackKot].find((kot) => kot !== null && `kot:${kot.id}` === key) ?? undefined,
  );
  stubCommands((command, args) => {
    calls.push({ command, args });
    return answer(command, args);
  });
});

/**
 * The program's answer to a claim, as it decides: every line of a KOT sent; one printed by itself only when the
 * counter prints KOTs by itself, by the settings as stored now.
 */
function byTheSettings(kot: Kot, when: string): unknown {
  const byItself = settings.print_kot !== '0' && (isReceiptPrinter(settings) || stations.length > 0);
  return when === 'auto' && !byItself ? null : { kot, lines: kot.items.map((_, place) => place), claim: kot.id * 10 };
}

/** The shell's navigation of the screen open now: its tabs, the lock and the window's close ask the leave guard first. */
let shell: { navigate: (next: View) => Promise<void>; lockScreen: () => void };

async function open(view: View, as: Session = session) {
  const guards = guardHolder();
  guards.showShell();
  const navigation = (shell = {
    navigate: async (next: View) => {
      if (await mayLeave(guards)) navigated.push(next);
    },
    lockScreen: () => {},
  });
  await dom.render(
    <SessionContext.Provider value={as}>
      <EventHubProvider>
        <GuardContext.Provider value={guards}>
          <NavigationContext.Provider value={navigation}>
            <KeymapHost>
              <BillingScreen view={view} />
              <failedPrints.Probe />
            </KeymapHost>
          </NavigationContext.Provider>
        </GuardContext.Provider>
      </EventHubProvider>
    </SessionContext.Provider>,
  );
  await settle();
}

const sent = (command: string) => calls.filter((call) => call.command === command);
const press = async (key: string) => {
  await act(async () => {
    window.dispatchEvent(new KeyboardEvent('keydown', { key, code: key, bubbles: true, cancelable: true }));
  });
  await settle();
};
const payMode = async (digit: string) => {
  await act(async () => {
    window.dispatchEvent(new KeyboardEvent('keydown', { key: digit, code: `Digit${digit}`, altKey: true, bubbles: true, cancelable: true }));
  });
};
const theDialog = () => screen.getByRole('dialog');
const dialogButton = (name: string) => button(name, theDialog());
const addLassi = async () => {
  // The one text box of the screen, in whichever language it speaks.
  const search = screen.getByRole<HTMLInputElement>('textbox', { name: new RegExp(`^(Search the menu|${marathi['Search the menu']})$`) });
  await typeInto(search, 'ls');
  await act(async () => {
    search.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true }));
  });
};
/** The cart's dishes as their lines name them: each quantity field is named after its dish, in either language. */
const kQuantityOf = /^Quantity of (.+)$|^(.+) ची संख्या$/;
const cartNames = () =>
  screen.queryAllByRole('textbox', { name: kQuantityOf }).map((el) => {
    const [, english, marathi] = kQuantityOf.exec(el.getAttribute('aria-label') ?? '') ?? [];
    return english ?? marathi;
  });
const toasts = () => [...document.querySelectorAll('.toast')].map((el) => el.textContent);

describe('billing screen', () => {
  it('settles a printed, unchanged bill without printing; a changed one is saved, printed and opens the drawer', async () => {
    stored = order({ status: 'printed', billNo: 'B-7' });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    expect(cartNames()).toEqual(['Paneer Tikka']);
    await press('F4');
    expect(sent('save_order')).toHaveLength(0);
    expect(sent('settle_order')[0].args).toMatchObject({ orderId: 12, kind: 'paid', payments: [{ mode: 'cash', amount: 20000 }] });
    expect(sent('print_escpos')).toHaveLength(0);
    expect(navigated).toEqual([{ page: 'floor' }]);

    await dom.unmount();
    calls = [];
    navigated = [];
    stored = order({ status: 'printed', billNo: 'B-7' });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await act(async () => button('One more Paneer Tikka').click());
    await press('F4');
    expect(sent('save_order')).toHaveLength(1);
    expect(sent('settle_order')[0].args).toMatchObject({ payments: [{ mode: 'cash', amount: 30000 }] });
    expect(sent('print_escpos')[0].args).toMatchObject({ host: '10.0.0.5', openDrawer: true });
    expect(toasts()).toContain('Bill B-7 settled');
  });

  it('cancels at once, then prints the ticket taking the dishes back at their station on its own', async () => {
    stations = [{ id: 4, name: 'Tandoor', host: '10.0.0.8', port: 9100, paperWidth: 48 }];
    takeBackKot = makeKot({ orderId: 12, kotNo: 31, items: [{ name: 'Paneer Tikka', qty: -2, note: '', printerId: 4 }] });
    let release = () => {};
    const stationPrinting = new Promise<null>((resolve) => (release = () => resolve(null)));
    stubCommands((command, args) => {
      calls.push({ command, args });
      if (command === 'print_escpos' && args.host === '10.0.0.8') return stationPrinting;
      return answer(command, args);
    });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await act(async () => button('Cancel order').click());
    await typeInto(field(/^Reason/, theDialog()), 'Guest left');
    await act(async () => dialogButton('Cancel order').click());
    await settle();
    expect(sent('cancel_order')[0].args).toMatchObject({ orderId: 12, reason: 'Guest left' });
    // Back on the floor while the station is still printing.
    expect(navigated).toEqual([{ page: 'floor' }]);
    expect(toasts()).toContain('Order #12 cancelled');
    expect(sent('claim_kot_print').map((call) => call.args)).toEqual([{ kotId: 9, when: 'auto' }]);
    expect(sent('print_escpos').map((call) => call.args.host)).toEqual(['10.0.0.8']);
    release();
    await settle();
    expect(sent('print_escpos')).toHaveLength(1);
    expect(sent('report_kot_print').map((call) => call.args)).toEqual([{ kotId: 9, claim: 90, unprinted: null, unsure: null, end: null }]);
  });

  it('saves a phone typed after printing before settling the bill on credit', async () => {
    stored = order({ status: 'printed', billNo: 'B-7' });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await payMode('5');
    await press('F4');
    expect(toasts()).toContain("Add the customer's mobile number for a credit bill.");
    await typeInto(field(/^Mobile/, theDialog()), '9876543210');
    await act(async () => dialogButton('Save').click());
    await settle();
    await press('F4');
    expect(sent('save_order')[0].args).toMatchObject({ input: { id: 12, customerPhone: '9876543210' } });
    expect(sent('settle_order')[0].args).toMatchObject({ orderId: 12, kind: 'credit', payments: [] });
    expect(toasts()).toContain('Bill B-7 saved as credit');
  });

  it('closes the part payment once settled, even when the bill then fails to print', async () => {
    printerDown = true;
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await payMode('4');
    await press('F4');
    await act(async () => dialogButton('Rest by Cash').click());
    await act(async () => dialogButton('Settle ₹200.00').click());
    await settle();
    expect(sent('settle_order')[0].args).toMatchObject({ kind: 'paid' });
    expect(toasts()).toEqual([kSettledNotPrinted]);
    expect(screen.queryByRole('dialog')).toBeNull();
  });

  it('asks to send a settled bill on WhatsApp to the phone typed, and returns to the floor when it ends', async () => {
    settings = { ...counterSettings, whatsapp_bill: 'ask' };
    stored = order({ customerPhone: '98765 43210' });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await payMode('4');
    await press('F4');
    await act(async () => dialogButton('Rest by Cash').click());
    await act(async () => dialogButton('Settle ₹200.00').click());
    await settle();
    // The part payment's end does not close the question that took its place.
    expect(field("Customer's WhatsApp number", dialogNamed('Send bill B-7 on WhatsApp?')).value).toBe('98765 43210');
    expect(navigated).toEqual([]);
    await act(async () => dialogButton('Send').click());
    await settle();
    const link = new URL(sent('plugin:opener|open_url')[0].args.url as string);
    expect(link.searchParams.get('phone')).toBe('919876543210');
    expect(link.searchParams.get('text')).toContain('Bill B-7');
    expect(navigated).toEqual([{ page: 'floor' }]);
  });

  it.each([
    ['an NC bill', { whatsapp_bill: 'ask' }, 'nc'],
    ['with the question switched off', { whatsapp_bill: 'off' }, 'cash'],
  ])('never asks about WhatsApp for %s', async (_, over, mode) => {
    settings = { ...counterSettings, ...over };
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    if (mode === 'nc') {
      await payMode('6');
      await press('F4');
      await typeInto(field(/^Reason/, theDialog()), 'Owner guest');
      await act(async () => dialogButton('Save as NC').click());
      await settle();
    } else {
      await press('F4');
    }
    expect(sent('settle_order')).toHaveLength(1);
    expect(document.body.textContent).not.toContain('on WhatsApp?');
    expect(navigated).toEqual([{ page: 'floor' }]);
  });

  it('keeps an unsaved new line when a waiter changes the order, and names the waiter', async () => {
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await addLassi();
    expect(cartNames()).toEqual(['Paneer Tikka', 'Lassi']);

    stored = order({ items: [line(1, 'Paneer Tikka', 2), line(2, 'Naan', 3)], waiterName: 'Ravi' });
    await act(async () => window.__lumvaroEvent!('data-changed'));
    await settle();
    expect(cartNames()).toEqual(['Paneer Tikka', 'Naan', 'Lassi']);
    expect(toasts()).toContain('Table 5 updated by Ravi');
  });

  // A waiter's dish saved while the counter held an older copy (its refresh
  // missed or still on its way): the counter's save must not drop it.
  it.each([
    ['en', kChangedElsewhere],
    ['mr', marathi[kChangedElsewhere]],
  ])('refuses a save over an older copy, reloads it with both dishes, then saves (%s)', async (language, shown) => {
    settings = { ...counterSettings, language };
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await addLassi();
    stored = order({ items: [line(1, 'Paneer Tikka', 2), line(2, 'Naan', 3)], revision: 1 });

    await press('F5');
    expect(sent('save_order')[0].args).toMatchObject({ input: { id: 12, revision: 0 } });
    expect(toasts()).toContain(shown);
    expect(cartNames()).toEqual(['Paneer Tikka', 'Naan', 'Lassi']);
    expect(stored.items.map((l) => l.name)).toEqual(['Paneer Tikka', 'Naan']);
    expect(navigated).toEqual([]);

    await press('F5');
    expect(sent('save_order')[1].args).toMatchObject({ input: { revision: 1 } });
    expect(stored.items.map((l) => `${l.name}×${l.qty}`)).toEqual(['Paneer Tikka×2', 'Naan×3', 'Lassi×1']);
    expect(navigated).toEqual([{ page: 'floor' }]);
  });

  // The screen knows a save over an older copy by the kind the program names, never by its words.
  it.each([
    ['a conflict in other words is read again', 'Someone else saved this order first.', 'conflict', ['Paneer Tikka', 'Naan', 'Lassi'], 1],
    ['a refusal in the same words is not', kChangedElsewhere, 'refused', ['Paneer Tikka', 'Lassi'], 0],
  ] as const)('%s', async (_, sentence, kind, cart, reads) => {
    staleSave = () => refusal(sentence, kind);
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await addLassi();
    stored = order({ items: [line(1, 'Paneer Tikka', 2), line(2, 'Naan', 3)], revision: 1 });
    const before = sent('get_order').length;

    await press('F5');
    expect(toasts()).toContain(sentence);
    expect(sent('get_order').length - before).toBe(reads);
    expect(cartNames()).toEqual(cart);
    expect(navigated).toEqual([]);
  });

  it('settles a bill whose print failed: its own print is not taken for a change made elsewhere', async () => {
    printerDown = true;
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await addLassi();
    await press('F3');
    expect(stored.status).toBe('printed');
    expect(navigated).toEqual([]);

    printerDown = false;
    await press('F4');
    expect(toasts()).not.toContain(kChangedElsewhere);
    expect(sent('save_order')).toHaveLength(2);
    expect(sent('settle_order')[0].args).toMatchObject({ orderId: 12, kind: 'paid' });
    // Settling prints the bill the customer never got, with the drawer.
    expect(sent('print_escpos').at(-1)!.args).toMatchObject({ openDrawer: true });
    expect(navigated).toEqual([{ page: 'floor' }]);
  });

  it('leaves without saving when nothing on the bill changed', async () => {
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await act(async () => button('Back to tables (cart is saved)').click());
    await settle();
    expect(sent('save_order')).toHaveLength(0);
    expect(navigated).toEqual([{ page: 'floor' }]);
  });

  // The program audits an approved action with the action: the approval reaches its command.
  it.each([
    ['a cancel', 'cancel', 'Cancel order', 'Cancel order', 'cancel_order'],
    ['an NC bill', 'nc', 'Complimentary (NC) bill', 'Save as NC', 'settle_order'],
  ])('%s: a reason too long to store asks no approval, and an approved action the program refuses says so', async (_, action, title, confirm, command) => {
    const asked: Array<[string, boolean]> = [];
    const approving = testSession(owner, {
      approve: async () => {
        throw new Error('asked without saying whether it happened');
      },
      approveThen: async (key, act) => {
        const happened = await act(byManager);
        asked.push([key, happened]);
        return happened;
      },
    });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' }, approving);
    if (action === 'cancel') {
      await act(async () => button('Cancel order').click());
    } else {
      await payMode('6');
      await press('F4');
    }
    const reason = dialogNamed(title);
    const confirmWith = async (text: string) => {
      await typeInto(field(/^Reason/, reason), text);
      await act(async () => button(confirm, reason).click());
      await settle();
    };

    await confirmWith('x'.repeat(501));
    expect(reason.textContent).toContain('A reason may have at most 500 characters; this one has 501.');
    expect(asked).toEqual([]);
    expect(sent(command)).toHaveLength(0);

    actionRefused = true;
    await confirmWith('x'.repeat(500));
    expect(toasts()).toContain('Order #12 is already paid.');
    expect(asked).toEqual([[action, false]]);

    actionRefused = false;
    await confirmWith('x'.repeat(500));
    expect(asked).toEqual([
      [action, false],
      [action, true],
    ]);
    expect(sent(command)).toHaveLength(2);
    expect(sent(command).map((call) => call.args.approval)).toEqual([byManager, byManager]);
    expect(sent('log_audit')).toHaveLength(0);
  });

  it('opens the drawer only for cash actually taken', () => {
    expect(takesCash([{ mode: 'cash', amount: 0 }, { mode: 'upi', amount: 50000 }])).toBe(false);
    expect(takesCash([{ mode: 'loyalty', amount: 1000 }, { mode: 'cash', amount: 4000 }])).toBe(true);
  });
});

// A printed bill is the guest's paper: moved as it stands, it stays printed unless the program finds the move
// changed its figures; a change typed before the move is saved first, which makes it a running bill again.
describe('moving a printed bill to another table', () => {
  it.each([
    ['nobody changed it: moved as it stands', false, 0],
    ['a dish was added: saved first', true, 1],
  ])('%s', async (_, changed, saves) => {
    stored = order({ status: 'printed', billNo: 'B-7' });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    if (changed) await act(async () => button('One more Paneer Tikka').click());
    await act(async () => button('Move table').click());
    await settle();
    const dialog = dialogNamed('Move to table');
    const table = field<HTMLSelectElement>('Table', dialog);
    await act(async () => {
      table.value = '8';
      table.dispatchEvent(new Event('change', { bubbles: true }));
    });
    await act(async () => button('Move', dialog).click());
    await settle();
    expect(sent('save_order')).toHaveLength(saves);
    expect(sent('move_order').map((call) => call.args)).toEqual([{ orderId: 12, tableId: 8 }]);
    expect(navigated).toEqual([{ page: 'floor' }]);
  });
});

// However it is opened (its table, the inbox, the order detail), a paid bill shows how it was paid, and
// nothing on it can be chosen or changed.
describe('a paid bill', () => {
  const checkedModes = () =>
    within(screen.getByRole('radiogroup', { name: 'Payment mode' }))
      .queryAllByRole('radio', { checked: true })
      .map((radio) => radio.parentElement?.textContent);
  const paidBy = () => screen.queryByText(/^Paid by:/)?.textContent ?? null;

  it.each([
    ['UPI', { paymentMode: 'upi', payments: [{ mode: 'upi', amount: 20000 }] }, ['UPI'], null],
    ['card', { paymentMode: 'card', payments: [{ mode: 'card', amount: 20000 }] }, ['Card'], null],
    [
      'cash and UPI',
      { paymentMode: 'part', payments: [{ mode: 'cash', amount: 5000 }, { mode: 'upi', amount: 15000 }] },
      ['Part'],
      'Paid by: Cash ₹50.00, UPI ₹150.00',
    ],
    ['points alone', { paymentMode: 'loyalty', payments: [{ mode: 'loyalty', amount: 20000 }] }, [], 'Paid by: Points ₹200.00'],
    ['credit', { paymentMode: 'credit', isCredit: true, payments: [] }, ['Credit'], null],
  ] as const)('paid by %s shows it', async (_, paid, checked, line) => {
    stored = order({ status: 'paid', billNo: 'B-7', ...paid, payments: [...paid.payments] });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    expect(checkedModes()).toEqual(checked);
    expect(paidBy()).toBe(line);
    expect(screen.getAllByRole('radio').every((radio) => (radio as HTMLInputElement).disabled)).toBe(true);
    for (const name of ['One more Paneer Tikka', 'One less Paneer Tikka']) expect(button(name).disabled).toBe(true);
    // The keys of the modes choose nothing either.
    await payMode('1');
    await settle();
    expect(checkedModes()).toEqual(checked);
  });
});

// Two counter windows on one bill: this one adds a Lassi and has not saved it
// when the other settles, cancels or merges the bill. Whichever way this one
// then saves or leaves, it leaves the closed bill, for where the cashier was
// going, and the Lassi waits above the screens, named, for a new bill.
describe('a bill closed in another window', () => {
  beforeEach(() => localStorage.clear());
  const search = () => screen.getByRole<HTMLInputElement>('textbox', { name: 'Search the menu' });
  const floor: View = { page: 'floor' };
  const ways: Array<[string, () => Promise<void>, View]> = [
    ['Back to tables', () => act(async () => button('Back to tables (cart is saved)').click()), floor],
    ['Escape in the search box', () => act(async () => void fireEvent.keyDown(search(), { key: 'Escape' })), floor],
    ['the Orders tab', () => act(() => shell.navigate({ page: 'orders' })), { page: 'orders' }],
    ['Hold (F5)', () => press('F5'), floor],
    ['Save & Settle (F4)', () => press('F4'), floor],
    ['KOT (F1)', () => press('F1'), floor],
    ['Print Bill (F3)', () => press('F3'), floor],
    ['a change from a phone arriving', () => act(async () => window.__lumvaroEvent!('data-changed')), floor],
  ];

  // Each way meets one of the three closings in turn; the notice's words for each are the banner's own test.
  const closings = ['paid', 'cancelled', 'merged'] as const;
  it.each(ways.map(([way, go, target], place) => [way, closings[place % closings.length], go, target] as const))(
    '%s on a bill %s elsewhere leaves it, naming the dish not saved',
    async (_, status, go, target) => {
      await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
      await addLassi();
      stored = { ...stored, status, revision: stored.revision + 1 };
      await go();
      await settle();
      expect(navigated).toEqual([target]);
      expect(unsavedNow()).toEqual([
        { orderId: 12, orderType: 'dine_in', tableName: '5', status, dishes: [expect.objectContaining({ name: 'Lassi', qty: 1 })] },
      ]);
      // Nothing else to read: not the program's refusal, not a toast of the closing.
      expect(toasts()).toEqual([]);
    },
  );

  it('a cancel of a bill closed elsewhere leaves it with a toast: the dishes added were to go with it', async () => {
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await addLassi();
    stored = { ...stored, status: 'paid', revision: stored.revision + 1 };
    await act(async () => button('Cancel order').click());
    await typeInto(field(/^Reason/, theDialog()), 'Guest left');
    await act(async () => dialogButton('Cancel order').click());
    await settle();
    expect(sent('cancel_order')).toHaveLength(1);
    expect(toasts()).toEqual(['This order was paid on another device']);
    expect(unsavedNow()).toEqual([]);
    expect(navigated).toEqual([{ page: 'floor' }]);
  });

  it('leaves a printed bill settled elsewhere with a toast when nothing was added to it', async () => {
    // No KOT to send first: the settlement itself is what the program refuses.
    settings = { ...counterSettings, kot_enabled: '0' };
    stored = order({ status: 'printed', billNo: 'B-7' });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    stored = { ...stored, status: 'paid', revision: stored.revision + 1 };
    // Settled as printed: no save, the settlement itself is refused.
    await press('F4');
    expect(sent('save_order')).toHaveLength(0);
    expect(sent('settle_order')).toHaveLength(1);
    expect(toasts()).toEqual(['This order was paid on another device']);
    expect(unsavedNow()).toEqual([]);
    expect(navigated).toEqual([{ page: 'floor' }]);
  });

  it('lets the cashier leave a settled bill opened here without a save, whatever total today\'s settings would work out', async () => {
    // Settled at last week's 5 % service charge; the till charges none today.
    stored = order({ status: 'paid', billNo: 'B-7', serviceCharge: 1000, total: order().total + 1000 });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await act(async () => button('Back to tables (cart is saved)').click());
    await settle();
    expect(sent('save_order')).toHaveLength(0);
    expect(toasts()).toEqual([]);
    expect(navigated).toEqual([{ page: 'floor' }]);
  });

  it('keeps a bill only changed elsewhere: its stale save is refused, reloaded with both dishes and never merged', async () => {
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await addLassi();
    stored = order({ items: [line(1, 'Paneer Tikka', 2), line(2, 'Naan', 3)], revision: 1 });
    await act(async () => button('Back to tables (cart is saved)').click());
    await settle();
    expect(toasts()).toContain(kChangedElsewhere);
    expect(navigated).toEqual([]);
    expect(cartNames()).toEqual(['Paneer Tikka', 'Naan', 'Lassi']);
    expect(stored.items.map((l) => l.name)).toEqual(['Paneer Tikka', 'Naan']);
    expect(unsavedNow()).toEqual([]);
  });
});

describe('typing on at the counter', () => {
  const size = (id: number, name: string) => ({ id, name, price: 6000, sort: id, available: true });
  const naan = (sizes: string[]) =>
    makeItem(20, 'Butter Naan', 'BN', { taxRate: 0, variants: sizes.map((name, i) => size(201 + i, name)) });
  const dal = makeItem(21, 'Dal Tadka', 'DT', { price: 18000, taxRate: 0 });

  const codeOf = (key: string) =>
    /^\d$/.test(key) ? `Digit${key}` : key === '*' ? 'Digit8' : key.length === 1 ? `Key${key.toUpperCase()}` : key;

  /** One key as the web view delivers it: to the focused element, and a character nobody took goes into a focused field. */
  function keystroke(key: string) {
    const target = document.activeElement ?? document.body;
    const taken = !fireEvent.keyDown(target, { key, code: codeOf(key) });
    if (!taken && key.length === 1 && target instanceof HTMLInputElement) {
      fireEvent.input(target, { target: { value: target.value + key } });
    }
  }

  /** Keys in one go: the screen draws only after the last of them. */
  const burst = (keys: string[]) => act(() => keys.forEach(keystroke));
  /** Keys one after another, the screen drawn after each, as fast as the web view takes them. */
  const typed = (keys: string[]) => keys.forEach((key) => burst([key]));
  const quantityOf = (name: string) => screen.getByRole<HTMLInputElement>('textbox', { name: `Quantity of ${name}` }).value;

  it.each([
    ['while the size picker is shown', typed],
    ['before the size picker is drawn', burst],
  ])('keeps a dish typed on %s for after the size is picked', async (_, deliver) => {
    menu = [naan(['Plain', 'Large']), dal];
    await open({ page: 'billing', orderType: 'takeaway' });
    screen.getByRole('textbox', { name: 'Search the menu' }).focus();
    typed([...'2*naan']);
    deliver(['Enter', ...'dal', 'Enter']);
    const picker = screen.getByRole('dialog', { name: 'Butter Naan' });
    await act(async () => within(picker).getByRole('button', { name: /Large/ }).click());
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(cartNames()).toEqual(['Butter Naan (Large)', 'Dal Tadka']);
    expect(quantityOf('Butter Naan (Large)')).toBe('2');
    expect(quantityOf('Dal Tadka')).toBe('1');
    expect(screen.getByRole<HTMLInputElement>('textbox', { name: 'Search the menu' }).value).toBe('');
  });

  it('adds an item of one size at once, so the next dish typed goes in after it', async () => {
    menu = [naan(['Regular']), dal];
    await open({ page: 'billing', orderType: 'takeaway' });
    screen.getByRole('textbox', { name: 'Search the menu' }).focus();
    typed([...'2*naan', 'Enter', ...'dal', 'Enter']);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(cartNames()).toEqual(['Butter Naan (Regular)', 'Dal Tadka']);
    expect(quantityOf('Butter Naan (Regular)')).toBe('2');
  });
});

const kSettledNotPrinted =
  'Bill B-7 is settled and saved, but the bill printer did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then print it from the alerts at the top of the screen.';
const kSettledNeitherPrinted =
  'Bill B-7 is settled and saved, but the bill printer printed neither KOT #3 nor the bill, or only part of the KOT. Check what came out, and that the printer is switched on, connected and has paper, then print both from the alerts at the top of the screen.';
const kSettledNotPrintedMr =
  'बिल B-7 सेटल होऊन सेव्ह झाले आहे, पण बिल प्रिंटरने ते छापले नाही, किंवा त्याचा काही भागच छापला. जे छापून आले ते पाहा, आणि प्रिंटर चालू आहे, जोडलेला आहे आणि त्यात कागद आहे का ते तपासा, मग स्क्रीनच्या वरच्या सूचनांमधून ते छापा.';
const kSettledNeitherPrintedMr =
  'बिल B-7 सेटल होऊन सेव्ह झाले आहे, पण बिल प्रिंटरने KOT #3 आणि बिल दोन्हीही छापले नाहीत, किंवा KOT चा काही भागच छापला. जे छापून आले ते पाहा, आणि प्रिंटर चालू आहे, जोडलेला आहे आणि त्यात कागद आहे का ते तपासा, मग स्क्रीनच्या वरच्या सूचनांमधून दोन्ही छापा.';

// A switched-off bill printer must never cost a settlement, nor leave a
// settled bill on the screen as if it were still open.
describe('Save & Settle with the bill printer off', () => {
  const kot = makeKot({ kotNo: 3, orderId: 12, items: [{ name: 'Lassi', qty: 1, note: '', printerId: null }] });
  const settleButton = () => screen.getByRole<HTMLButtonElement>('button', { name: new RegExp(`^(Save & Settle|${marathi['Save & Settle']})`) });

  it.each([
    ['with a KOT to print first', 'en', kot, kSettledNeitherPrinted, ['KOT #3', 'Bill B-7']],
    ['with nothing new for the kitchen', 'en', null, kSettledNotPrinted, ['Bill B-7']],
    ['with a KOT to print first, in Marathi', 'mr', kot, kSettledNeitherPrintedMr, ['KOT #3', 'Bill B-7']],
    ['with nothing new for the kitchen, in Marathi', 'mr', null, kSettledNotPrintedMr, ['Bill B-7']],
  ])('settles at the first press %s, says what did not print and goes back to the floor', async (_, language, kotMade, want, kept) => {
    settings = { ...counterSettings, language };
    printerDown = true;
    kotToSend = kotMade;
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await addLassi();
    await press('F4');
    expect(stored.status).toBe('paid');
    expect(sent('settle_order')).toHaveLength(1);
    expect(toasts()).toEqual([want]);
    // What did not print stays in the header after the toast has gone.
    expect(keptPrints()).toEqual(kept);
    expect(navigated).toEqual([{ page: 'floor' }]);
    // The printer that just failed is not kept waiting on again for the bill.
    expect(sent('print_escpos')).toHaveLength(1);
    // The settled bill is not offered for settling again, by button or by key.
    expect(settleButton().disabled).toBe(true);
    await press('F4');
    expect(sent('settle_order')).toHaveLength(1);
    expect(toasts()).not.toContain(kAlreadyPaid);
  });

  it('tells only of the bill when the printer goes off after the KOT', async () => {
    kotToSend = kot;
    printsLeft = 1;
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await addLassi();
    await press('F4');
    expect(sent('print_escpos')).toHaveLength(2);
    expect(stored.status).toBe('paid');
    expect(toasts()).toEqual([kSettledNotPrinted]);
    expect(keptPrints()).toEqual(['Bill B-7']);
    expect(navigated).toEqual([{ page: 'floor' }]);
  });

  it('keeps a KOT that KOT+Print could not print, and a ticket taking back a cancelled order\'s dishes', async () => {
    printerDown = true;
    kotToSend = kot;
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await addLassi();
    await press('F2');
    expect(keptPrints()).toEqual(['KOT #3']);
    // The program is told what did not reach paper, and keeps it in the alerts itself.
    expect(sent('report_kot_print').map((call) => call.args)).toEqual([{ kotId: 9, claim: 90, unprinted: [0], unsure: null, end: null }]);
    expect(sent('keep_unprinted')).toEqual([]);
    // The screen stays to tell why, with the lines as the kitchen's: nothing is left to send.
    expect(navigated).toEqual([]);
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'KOT F1' }).disabled).toBe(true);
    expect(screen.getByRole<HTMLButtonElement>('button', { name: 'KOT+Print F2' }).disabled).toBe(true);
    expect(document.querySelectorAll('.bill-cart-sent')).toHaveLength(2);

    takeBackKot = makeKot({ id: 40, orderId: 12, kotNo: 4, items: [{ name: 'Lassi', qty: -1, note: '', printerId: null }] });
    await act(async () => button('Cancel order').click());
    await typeInto(field(/^Reason/, theDialog()), 'Guest left');
    await act(async () => dialogButton('Cancel order').click());
    await settle();
    await settle();
    expect(keptPrints()).toEqual(['KOT #3', 'KOT #4']);
    expect(sent('report_kot_print').map((call) => call.args)).toEqual([
      { kotId: 9, claim: 90, unprinted: [0], unsure: null, end: null },
      { kotId: 40, claim: 400, unprinted: [0], unsure: null, end: null },
    ]);
    expect(toasts()).toContain(
      'KOT #4 is saved, but the bill printer did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then print it from the alerts at the top of the screen.',
    );
  });

  it('holds what did not print in this window when the program cannot be told', async () => {
    printerDown = true;
    kotToSend = kot;
    stubCommands((command, args) => {
      calls.push({ command, args });
      if (command === 'report_kot_print' || command === 'keep_unprinted') return refusal('database or disk is full', 'database');
      return answer(command, args);
    });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await addLassi();
    await press('F2');
    expect(sent('keep_unprinted').map((call) => call.args)).toEqual([{ key: 'kot:9', lines: [0] }]);
    expect(failedPrints.value()!.list.entries.map((entry) => entry.job)).toEqual([{ kind: 'kot', kot, lines: [0] }]);
  });

  it('lets a bill go from the header once Print Bill prints it', async () => {
    printerDown = true;
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await press('F3');
    expect(keptPrints()).toEqual(['Bill B-7']);
    printerDown = false;
    await press('F3');
    expect(toasts()).toContain('Bill B-7 printed');
    expect(keptPrints()).toEqual([]);
  });
});

// What of a KOT prints at once is the program's to say, by its record of what
// reached the kitchen's paper and by the settings as stored now: the page
// prints what it answers, and tells it how that went.
describe('a KOT printed at once', () => {
  const dal = { name: 'Dal Tadka', qty: 2, note: '', printerId: null };
  const naan = { name: 'Butter Naan', qty: -1, note: '', printerId: null };
  const sentKot = makeKot({ id: 21, kotNo: 13, orderId: 12, items: [dal, naan] });
  const cancelKot = makeKot({ id: 22, kotNo: 14, orderId: 12, cancelsOrder: true, items: [{ ...dal, qty: -2 }] });
  const never = "was not printed: what it took back was never on the kitchen's paper";

  const jobs = () => sent('print_escpos').map((call) => (call.args.lines as Array<{ text: string }>).map((line) => line.text));
  /** The item rows of each KOT printed. */
  const kotRows = () => jobs().filter((job) => job[0].startsWith('KOT #')).map((job) => job.filter((text) => /^ +-?\d+  /.test(text)));

  const routes = {
    'KOT+Print': async () => {
      await addLassi();
      await press('F2');
    },
    'Save & Settle': async () => {
      await addLassi();
      await press('F4');
    },
    cancel: async () => {
      await act(async () => button('Cancel order').click());
      await typeInto(field(/^Reason/, theDialog()), 'Guest left');
      await act(async () => dialogButton('Cancel order').click());
      await settle();
      await settle();
    },
  };

  it.each<[string, keyof typeof routes, unknown, string[][], unknown[], string[]]>([
    [
      'KOT+Print prints only the lines the program answers, and reports them printed',
      'KOT+Print',
      { kot: { ...sentKot, tableName: 'G2', items: [dal] }, lines: [0], claim: 5 },
      [['  2  Dal Tadka']],
      [{ kotId: 21, claim: 5, unprinted: null, unsure: null, end: null }],
      ['KOT #13 sent'],
    ],
    [
      'KOT+Print of a take-back of what never reached paper prints nothing, and says why',
      'KOT+Print',
      { kotNo: 13, unwanted: 'not_on_paper', changed: [], waiting: [] },
      [],
      [],
      ['KOT #13 sent', `KOT #13 ${never}.`],
    ],
    ['Save & Settle while the counter prints no KOT by itself prints the bill alone', 'Save & Settle', null, [], [], ['Bill B-7 settled']],
    [
      'a cancel whose dishes never reached paper prints nothing, and names the ticket still waiting',
      'cancel',
      { kotNo: 14, unwanted: 'not_on_paper', changed: [], waiting: [13] },
      [],
      [],
      ['Order #12 cancelled', `KOT #14 ${never}, and KOT #13 still waits to print, without those dishes.`],
    ],
  ])('%s', async (_, route, claim, rows, reports, said) => {
    kotToSend = route === 'cancel' ? null : sentKot;
    takeBackKot = route === 'cancel' ? cancelKot : null;
    claimFor = () => claim;
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await routes[route]();
    const asked = route === 'KOT+Print' ? 'asked' : 'auto';
    expect(sent('claim_kot_print').map((call) => call.args)).toEqual([{ kotId: route === 'cancel' ? 22 : 21, when: asked }]);
    expect(kotRows()).toEqual(rows);
    expect(sent('report_kot_print').map((call) => call.args)).toEqual(reports);
    expect(toasts()).toEqual(said);
    expect(keptPrints()).toEqual([]);
  });

  // Another counter window, or the command bridge, changed them after this window opened.
  it.each([
    ['switched on, and the printer moved', { print_kot: '0' }, { printer_host: '10.0.0.6' }, ['10.0.0.6', '10.0.0.6']],
    ['switched off', {}, { print_kot: '0' }, ['10.0.0.5']],
  ])('Save & Settle goes by the settings as stored when it prints: auto-print KOT %s elsewhere', async (_, before, after, hosts) => {
    kotToSend = sentKot;
    settings = { ...counterSettings, ...before };
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    settings = { ...counterSettings, ...after };
    await routes['Save & Settle']();
    expect(sent('print_escpos').map((call) => call.args.host)).toEqual(hosts);
    expect(jobs().at(-1)!.some((text) => text.startsWith('Bill: B-7'))).toBe(true);
    expect(kotRows()).toEqual(hosts.length === 2 ? [['  2  Dal Tadka', ' -1  CANCEL Butter Naan']] : []);
  });
});

// The audit log says which bill an approval was for, also for an order that
// had no number yet when the approval was asked: the program writes the entry
// of an NC or credit bill with the settlement, on the order the settlement's
// own save made; the page names it for a discount.
describe('approvals on a new order', () => {
  let approvals: Array<{ key: string; details?: ApprovalDetails }>;
  const recording = testSession(owner, {
    approve: async (key, details = {}) => {
      approvals.push({ key, details });
      return owner;
    },
    approveThen: async (key, act) => {
      approvals.push({ key });
      return act(byManager);
    },
  });

  beforeEach(() => {
    approvals = [];
    // What the program gives the first save of a new order.
    stored = order({ id: 31, items: [] });
  });

  it.each([
    [
      'an NC bill',
      'nc',
      async () => {
        await payMode('6');
        await press('F4');
        await typeInto(field(/^Reason/, theDialog()), 'Owner guest');
        await act(async () => dialogButton('Save as NC').click());
      },
    ],
    [
      'a credit bill',
      'credit',
      async () => {
        await press('F6');
        await typeInto(field(/^Mobile/, theDialog()), '9876543210');
        await act(async () => dialogButton('Save').click());
        await settle();
        await payMode('5');
        await press('F4');
      },
    ],
  ])('%s carries its approval to the settlement of the saved order', async (_, key, approveIt) => {
    await open({ page: 'billing', orderType: 'takeaway' }, recording);
    await addLassi();
    await approveIt();
    await settle();
    expect(approvals).toEqual([{ key }]);
    expect(sent('save_order')[0].args).toMatchObject({ input: { orderType: 'takeaway' } });
    expect(sent('settle_order').map((call) => call.args)).toEqual([
      expect.objectContaining({ orderId: 31, kind: key, approval: byManager }),
    ]);
    expect(sent('log_audit')).toHaveLength(0);
  });

  const discountShown = () => document.querySelector('.bill-totals-row:nth-child(2)')?.textContent ?? '';
  const flat30 = async () => {
    await press('F7');
    await act(async () => dialogButton('Flat (₹)').click());
    await typeInto(field('Discount', theDialog()), '30');
    await act(async () => dialogButton('Apply discount').click());
    await settle();
  };

  // The audit line is the program's, written with the save from the row it
  // saved: a reload finds the bill as the log says.
  it.each<[string, View, boolean]>([
    ['a new pick-up', { page: 'billing', orderType: 'takeaway' }, true],
    ['a stored bill', { page: 'billing', orderId: 12, tableId: 3, tableName: '5' }, false],
  ])('a manual discount on %s is saved with the order at once, with its approval', async (_, view, isNew) => {
    if (!isNew) stored = order();
    await open(view, recording);
    if (isNew) await addLassi();
    await flat30();
    expect(approvals).toEqual([{ key: 'discount' }]);
    expect(sent('save_order').map((call) => call.args)).toEqual([
      { input: expect.objectContaining({ discountType: 'flat', discountValue: 30, couponCode: '' }), approval: byManager },
    ]);
    expect(sent('log_audit')).toHaveLength(0);
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(discountShown()).toContain('-₹30.00');
    expect(stored).toMatchObject({ discountType: 'flat', discountValue: 30 });
  });

  it('a manual discount on a bill with no dishes asks no approver and says why', async () => {
    await open({ page: 'billing', orderType: 'takeaway' }, recording);
    await press('F7');
    await typeInto(field('Discount', theDialog()), '10');
    await act(async () => dialogButton('Apply discount').click());
    await settle();
    expect([approvals, sent('save_order'), toasts()]).toEqual([[], [], ['Add at least one item.']]);
    expect(theDialog()).toBeTruthy();
  });

  it('a manual discount not approved is neither saved nor set', async () => {
    stored = order();
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' }, testSession(owner, { approveThen: async () => false }));
    await flat30();
    expect(sent('save_order')).toHaveLength(0);
    expect(theDialog()).toBeTruthy();
    expect(discountShown()).not.toContain('₹30.00');
  });
});

// FEST50: ₹50 off a bill of ₹400 or more. The bill never keeps it below that:
// the screen takes it off with a sentence, and the save goes on without it.
describe('a coupon below its minimum', () => {
  const tikka = (qty: number) => makeOrderLine({ id: 1, price: 26000, taxRate: 0, qty, kotQty: 0 });
  const withFest = (qty: number) =>
    order({ items: [tikka(qty)], discountType: 'flat', discountValue: 50, couponCode: 'FEST50', discountAmount: 5000 });
  const discountRow = () => document.querySelector('.bill-totals-row:nth-child(2)')?.textContent ?? '';
  const grandTotal = () => document.querySelector('.bill-totals-total')?.textContent ?? '';
  const note = () => document.querySelector('.bill-totals-note')?.textContent ?? null;

  beforeEach(() => {
    coupons = [makeCoupon({ id: 3, code: 'FEST50', kind: 'flat', value: 50, minBill: 40000 })];
  });

  it.each([
    ['en', 'Coupon FEST50 taken off: it needs a bill of ₹400.00+', 'Discount'],
    ['mr', 'कूपन FEST50 काढले: त्यासाठी किमान ₹400.00 चे बिल हवे', marathi.Discount],
  ])('comes off when dishes are taken off below it, said in %s, and the bill is saved and settled without it', async (language, sentence, discount) => {
    settings = { ...counterSettings, language };
    stored = withFest(3);
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    expect(discountRow()).toContain('-₹50.00');
    const oneLess = new RegExp(`^(One less Paneer Tikka|${marathi['One less {name}'].replace('{name}', 'Paneer Tikka')})$`);
    await act(async () => screen.getByRole('button', { name: oneLess }).click());
    // ₹520 still reaches ₹400: the coupon stays.
    expect(note()).toBeNull();
    await act(async () => screen.getByRole('button', { name: oneLess }).click());
    expect(note()).toBe(sentence);
    expect(discountRow()).toBe(`${discount}F7₹0.00`);
    expect(grandTotal()).toContain('₹260.00');
    await press('F4');
    expect(sent('save_order')[0].args).toMatchObject({ input: { discountValue: 0, couponCode: '' } });
    expect(sent('settle_order')[0].args).toMatchObject({ payments: [{ mode: 'cash', amount: 26000 }] });
  });

  it('names the minimum when a phone\'s save took the coupon off, and goes when the cashier sets a discount', async () => {
    stored = withFest(3);
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    // The program's answer to the phone: the dishes and no coupon.
    stored = order({ items: [tikka(1)], revision: 2, waiterName: 'Ravi' });
    await act(async () => window.__lumvaroEvent!('data-changed'));
    await settle();
    expect(note()).toBe('Coupon FEST50 taken off: it needs a bill of ₹400.00+');
    await press('F7');
    await act(async () => dialogButton('Remove').click());
    expect(note()).toBeNull();
  });

  it('a manual discount stays on a bill of any size', async () => {
    stored = order({ items: [tikka(3)], discountType: 'flat', discountValue: 50 });
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await act(async () => button('One less Paneer Tikka').click());
    await act(async () => button('One less Paneer Tikka').click());
    expect(note()).toBeNull();
    expect(discountRow()).toContain('-₹50.00');
  });
});

describe('what the toasts say about printing', () => {
  const kitchen: Printer = { id: 4, name: 'Kitchen', host: '10.0.0.9', port: 9100, paperWidth: 48 };
  const noBillPrinter = { printer_type: 'usb', printer_name: '', printer_host: '' };
  const noKitchenPrinter = 'KOT #3 sent to the kitchen screen. No kitchen printer is set up.';
  const noBillPrinterText = 'Bill B-7 went to the print dialog: no bill printer is set up. Choose one in Settings → Printers.';

  beforeEach(() => {
    vi.stubGlobal('print', vi.fn());
    kotToSend = makeKot({ kotNo: 3, orderId: 12, items: [{ name: 'Paneer Tikka', qty: 2, note: '', printerId: null }] });
  });

  it.each([
    ['KOT+Print on the network bill printer', 'F2', 'en', {}, [], 'KOT #3 sent'],
    ['KOT alone with a bill printer set up', 'F1', 'en', {}, [], 'KOT #3 sent'],
    ['KOT+Print on a kitchen station', 'F2', 'en', noBillPrinter, [kitchen], 'KOT #3 sent'],
    ['KOT with no printer at all', 'F1', 'en', noBillPrinter, [], noKitchenPrinter],
    ['KOT+Print with only the print dialog', 'F2', 'en', { printer_type: 'dialog' }, [], noKitchenPrinter],
    ['KOT with no printer at all, in Marathi', 'F1', 'mr', noBillPrinter, [], 'KOT #3 किचन स्क्रीनवर पाठवली. किचन प्रिंटर जोडलेला नाही.'],
  ])('%s', async (_, key, language, printer, list, want) => {
    settings = { ...counterSettings, ...printer, language };
    stations = list;
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await addLassi();
    await press(key);
    expect(sent('send_kot')).toHaveLength(1);
    expect(toasts()).toContain(want);
  });

  it.each([
    ['on the network bill printer', 'en', {}, 'Bill B-7 printed'],
    ['through the print dialog chosen as the bill printer', 'en', { printer_type: 'dialog' }, 'Bill B-7 printed'],
    ['with a USB bill printer never picked', 'en', noBillPrinter, noBillPrinterText],
    ['with a network bill printer without its address', 'en', { printer_type: 'lan', printer_host: ' ' }, noBillPrinterText],
    ['with no bill printer, in Marathi', 'mr', noBillPrinter, 'बिल B-7 प्रिंट डायलॉगकडे गेले: बिल प्रिंटर जोडलेला नाही. सेटिंग्ज → प्रिंटर मध्ये तो निवडा.'],
  ])('a printed bill %s', async (_, language, printer, want) => {
    settings = { ...counterSettings, ...printer, language, kot_enabled: '0' };
    await open({ page: 'billing', orderId: 12, tableId: 3, tableName: '5' });
    await press('F3');
    expect(sent('print_bill')).toHaveLength(1);
    expect(toasts()).toContain(want);
  });
});
