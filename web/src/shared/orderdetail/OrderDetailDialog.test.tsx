// @vitest-environment jsdom
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { EventHubProvider } from '../eventHub';
import { makeKot, makeOrder, makeOrderLine } from '../fixtures';
import type { View } from '../navigation';
import { SessionContext, type Session } from '../session';
import { domRoot, jsonResponse, refusal, settle, stubCommands, testSession, typeInto, unprintedProgram, type CommandArgs } from '../testing';
import { button, dialogNamed, field, isOff, maybeButton } from '../testQueries';
import { OrderDetailDialog } from './OrderDetailDialog';
import type { Order, User } from '../records';

const owner: User = { id: 1, name: 'Owner', role: 'owner', active: true, permissions: '' };
const dom = domRoot();

let stored: Order;
/** Where the bill printer is, as stored now. */
let billPrinterHost: string;
/** The program's answer to the KOT button. */
let reprintAnswer: unknown;
let printerOff: boolean;
let calls: Array<[string, CommandArgs]>;
let opened: View[];
let closed: number;

const paid = makeOrder({
  id: 42,
  status: 'paid',
  billNo: 'LM-0042',
  customerName: 'Asha',
  customerPhone: '98765 43210',
  subtotal: 46000,
  discountAmount: 4600,
  taxAmount: 2070,
  roundOff: 30,
  total: 43500,
  printCount: 1,
  items: [
    makeOrderLine({ qty: 2, price: 18000, addons: [{ name: 'Cheese', price: 2000 }], note: 'less spicy' }),
    makeOrderLine({ id: 2, name: 'Soup', qty: 0, price: 9000 }),
    makeOrderLine({ id: 3, name: 'Naan', qty: 1, price: 6000 }),
  ],
  payments: [
    { mode: 'cash', amount: 40000 },
    { mode: 'upi', amount: 3500 },
  ],
});

/** The program as the order detail reads it. */
function detailProgram(command: string, args: CommandArgs): unknown {
  calls.push([command, args]);
  switch (command) {
    case 'get_settings':
      return { printer_type: 'lan', printer_host: billPrinterHost, restaurant_name: 'Hotel Sai' };
    case 'get_order':
      return stored;
    case 'list_kots':
      return [makeKot({ id: 5, kotNo: 3, orderId: 42, items: [{ name: 'Naan', qty: 1, note: '', printerId: null }] })];
    case 'reprint_bill':
      stored = { ...stored, printCount: stored.printCount + 1 };
      return stored;
    case 'crud_list':
      return [];
    case 'reprint_kot':
      return reprintAnswer;
    case 'print_escpos':
      return printerOff ? refusal('Bill printer (10.0.0.5:9100) did not answer.', 'refused') : null;
    case 'plugin:opener|open_url':
    case 'report_kot_print':
      return null;
    default:
      return jsonResponse(`Command ${command} not found`, 400);
  }
}

beforeEach(() => {
  stored = paid;
  billPrinterHost = '10.0.0.5';
  reprintAnswer = null;
  printerOff = false;
  calls = [];
  opened = [];
  closed = 0;
  stubCommands(detailProgram);
});

/** The program as the order detail reads it, keeping the list of prints that failed as `program` does. */
function withList(program: ReturnType<typeof unprintedProgram>) {
  stubCommands((command, args) => {
    const listed = program.answer(command, args);
    if (listed === undefined) return detailProgram(command, args);
    calls.push([command, args]);
    return listed;
  });
}

async function show(session: Session = testSession(owner)) {
  await dom.render(
    <SessionContext.Provider value={session}>
      <EventHubProvider>
        <OrderDetailDialog id={42} onClose={() => closed++} onOpen={(view) => opened.push(view)} />
      </EventHubProvider>
    </SessionContext.Provider>,
  );
  await settle();
  await settle();
}

const doc = () => dom.container.ownerDocument;
const dialogs = () => [...doc().querySelectorAll<HTMLElement>('[role="dialog"]')];
const click = async (element: HTMLElement) => {
  await act(async () => element.click());
  await settle();
  await settle();
};
const printed = () => calls.filter(([c]) => c === 'print_escpos');
const printedText = (i: number) => (printed()[i][1].lines as Array<{ text: string }>).map((l) => l.text).join('\n');

// KOT #3 was sent with a Naan and a Gulab Jamun; the Gulab Jamun was taken
// back. What its button prints follows what of it reached the kitchen's paper,
// which the program tells; a printer moved in another window is the one used.
describe('the order detail’s KOT button', () => {
  const naan = { name: 'Naan', qty: 1, note: '', printerId: null };
  const jamun = { name: 'Gulab Jamun', qty: 1, note: '', printerId: null };
  const asSent = makeKot({ id: 5, kotNo: 3, orderId: 42, items: [naan, jamun] });
  const never = "KOT #3 was not printed: what it took back was never on the kitchen's paper";
  const notPrinted =
    'KOT #3 is saved, but the bill printer did not print it, or only part of it. Check what came out, and that the printer is switched on, connected and has paper, then print it from the alerts at the top of the screen.';
  const rows = (i: number) => printedText(i).split('\n').filter((line) => /^ +-?\d+  /.test(line));

  it.each([
    ['what it put on paper, marked as a copy', { kind: 'paper', kot: asSent }, '** REPRINT **', ['  1  Naan', '  1  Gulab Jamun'], [], 'Sent to printer'],
    [
      'a ticket never on paper as the bills want it now, marked as printed late, and reports it printed',
      { kind: 'claimed', kot: { ...asSent, items: [naan] }, lines: [0], claim: 8 },
      '** PRINTED LATE **',
      ['  1  Naan'],
      [{ kotId: 5, claim: 8, unprinted: null, unsure: null, end: null }],
      'Sent to printer',
    ],
    [
      'nothing of a take-back never on paper',
      { kind: 'unwanted', kotNo: 3, unwanted: 'not_on_paper', changed: [], waiting: [2] },
      null,
      [],
      [],
      `${never}, and KOT #2 still waits to print, without those dishes.`,
    ],
    ['nothing while another window prints it', { kind: 'busy', kotNo: 3 }, null, [], [], 'KOT #3 is being printed by another counter window.'],
  ])('prints %s', async (_, answer, mark, items, reports, said) => {
    reprintAnswer = answer;
    await show();
    billPrinterHost = '10.0.0.6';
    await click(button('KOT #3 · 1 item'));
    expect(calls.filter(([c]) => c === 'reprint_kot').map(([, args]) => args)).toEqual([{ kotId: 5 }]);
    if (mark) {
      expect(printed().map(([, args]) => args.host)).toEqual(['10.0.0.6']);
      expect(printedText(0).split('\n').slice(0, 3)).toEqual(['KOT #3', mark, 'Table T4']);
      expect(rows(0)).toEqual(items);
    } else {
      expect(printed()).toEqual([]);
    }
    expect(calls.filter(([c]) => c === 'report_kot_print').map(([, args]) => args)).toEqual(reports);
    expect(doc().body.textContent).toContain(said);
  });

  it('prints a ticket waiting in the alerts by their own press, which leaves them as if printed there', async () => {
    const waiting = { ...asSent, items: [naan] };
    const program = unprintedProgram((key) => (key === 'kot:5' ? asSent : undefined), () => waiting);
    program.answer('keep_unprinted', { key: 'kot:5', lines: null });
    withList(program);
    reprintAnswer = { kind: 'alerts', key: 'kot:5' };
    await show();
    await click(button('KOT #3 · 1 item'));
    expect(printedText(0).split('\n').slice(0, 2)).toEqual(['KOT #3', '** PRINTED LATE **']);
    expect(rows(0)).toEqual(['  1  Naan']);
    expect(program.dropped()).toEqual([['kot:5', true]]);
    expect(doc().body.textContent).toContain('Sent to printer');
  });

  it.each([
    ['never on paper: the program keeps what the printer did not take', { kind: 'claimed', kot: asSent, lines: [0, 1], claim: 8 }, [{ kotId: 5, claim: 8, unprinted: [0, 1], unsure: null, end: null }]],
    ['waiting in the alerts: it stays there', { kind: 'alerts', key: 'kot:5' }, []],
  ])('says where a ticket %s', async (_, answer, reports) => {
    const program = unprintedProgram((key) => (key === 'kot:5' ? asSent : undefined));
    program.answer('keep_unprinted', { key: 'kot:5', lines: null });
    withList(program);
    printerOff = true;
    reprintAnswer = answer;
    await show();
    await click(button('KOT #3 · 1 item'));
    expect(calls.filter(([c]) => c === 'report_kot_print').map(([, args]) => args)).toEqual(reports);
    expect(program.keys()).toEqual(['kot:5']);
    expect(doc().querySelector('.toast-error')?.textContent).toBe(notPrinted);
  });
});

describe('the order detail', () => {
  it('shows the order with its lines, totals, payments and KOTs', async () => {
    await show();
    const text = dialogs()[0].textContent ?? '';
    expect(doc().querySelector('h2')?.textContent).toBe('Order #42 · LM-0042');
    expect(text).toContain('Dine In · Table 5');
    expect(text).toContain('Asha · 98765 43210');
    expect(text).toContain('Cash ₹400.00, UPI ₹35.00');
    expect([...doc().querySelectorAll('.order-lines tbody tr')].map((tr) => tr.textContent)).toEqual([
      'Paneer Tikka+Cheeseless spicy2₹200.00₹400.00',
      'Naan1₹60.00₹60.00',
    ]);
    expect([...doc().querySelectorAll('.order-total-row')].map((r) => r.textContent)).toEqual([
      'Sub Total₹460.00',
      'Discount-₹46.00',
      'GST₹20.70',
      'Round Off₹0.30',
      'Total₹435.00',
    ]);
    expect(maybeButton('Open in billing')).toBeNull();
    expect(maybeButton('KOT #3 · 1 item')).not.toBeNull();
  });

  it('reprints the bill as a duplicate after the approval, which the program audits with it, and shows the answered order', async () => {
    const approval = { userId: 1, approverPin: '3333' };
    const approveThen = vi.fn<Session['approveThen']>(async (_key, act) => act(approval));
    await show(testSession(owner, { approveThen }));
    await click(button('Reprint bill'));
    expect(approveThen).toHaveBeenCalledWith('reprint', expect.any(Function));
    expect(calls.filter(([c]) => c === 'reprint_bill').map(([, args]) => args)).toEqual([{ orderId: 42, approval }]);
    expect(calls.map(([c]) => c)).not.toContain('log_audit');
    expect(printedText(0)).toContain('** DUPLICATE **');
    expect(doc().body.textContent).toContain('Duplicate bill sent to printer');
  });

  it('a refused approval reprints nothing; a denied reprint is not offered', async () => {
    await show(testSession(owner, { approveThen: async () => false }));
    await click(button('Reprint bill'));
    expect(calls.map(([c]) => c)).not.toContain('reprint_bill');
    expect(printed()).toHaveLength(0);
    await dom.unmount();
    await show(testSession(owner, { level: (key) => (key === 'reprint' ? 'deny' : 'allow') }));
    expect(maybeButton('Reprint bill')).toBeNull();
    expect(maybeButton('WhatsApp bill')).not.toBeNull();
  });

  it('lets the header’s entry of the bill go once reprinted here, and leaves the KOTs’ to the alerts', async () => {
    const kots = [makeKot({ id: 5, kotNo: 3, orderId: 42 }), makeKot({ id: 6, kotNo: 4, orderId: 42 })];
    const program = unprintedProgram((key) => (key === 'bill:42' ? paid : kots.find((kot) => `kot:${kot.id}` === key)));
    for (const key of ['kot:5', 'bill:42', 'kot:6']) program.answer('keep_unprinted', { key, lines: null });
    withList(program);
    reprintAnswer = { kind: 'paper', kot: kots[0] };
    await show();
    await click(button('KOT #3 · 1 item'));
    expect(program.keys()).toEqual(['kot:5', 'bill:42', 'kot:6']);
    await click(button('Reprint bill'));
    expect(program.keys()).toEqual(['kot:5', 'kot:6']);
    expect(program.dropped()).toEqual([['bill:42', true]]);
  });
  it('a running order without a bill opens in billing and offers neither WhatsApp nor a reprint', async () => {
    stored = makeOrder({ id: 42, status: 'running', tableId: 3, tableName: '5', items: [makeOrderLine()] });
    await show();
    expect(maybeButton('WhatsApp bill')).toBeNull();
    expect(maybeButton('Reprint bill')).toBeNull();
    await click(button('Open in billing'));
    expect(opened).toEqual([{ page: 'billing', orderType: 'dine_in', orderId: 42, tableId: 3, tableName: '5' }]);
  });

  it('sends the bill on WhatsApp to the customer’s number and goes back to the detail', async () => {
    await show();
    await click(button('WhatsApp bill'));
    const input = field("Customer's WhatsApp number", dialogNamed('Send bill LM-0042 on WhatsApp?'));
    expect(input.value).toBe('98765 43210');
    await typeInto(input, '123');
    expect(isOff(button('Send', document.body, { description: 'A WhatsApp number has 10 digits, or 11 to 15 with the country code.' }))).toBe(true);
    await typeInto(input, '+91 98765-43210x');
    expect(input.value).toBe('+91 9876543210');
    await click(button('Send'));
    const opening = calls.find(([c]) => c === 'plugin:opener|open_url')!;
    const link = new URL(opening[1].url as string);
    expect(link.origin + link.pathname).toBe('https://web.whatsapp.com/send');
    expect(link.searchParams.get('phone')).toBe('919876543210');
    expect(link.searchParams.get('text')).toContain('*Total: ₹435.00*');
    expect(dialogs()).toHaveLength(1);
    expect(closed).toBe(0);
  });
});
