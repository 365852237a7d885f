// @vitest-environment jsdom
import { getAllByRole, getByRole, getByText, queryByRole, queryByText } from '@testing-library/dom';
import { beforeEach, describe, expect, it } from 'vitest';
import { makeKot } from '../../shared/fixtures';
import type { Kot } from '../../shared/records';
import { domRoot, settle, stubCommands, type CommandArgs } from '../../shared/testing';
import { clickAndSettle, tab } from '../../shared/testQueries';
import { KitchenScreen } from './KitchenScreen';

// An evening's board: table T2's ticket being cooked, and the ticket that takes
// back every dish of table T6's order, which the counter has just cancelled.
const cooking = makeKot({
  id: 20,
  kotNo: 12,
  tableName: 'T2',
  status: 'preparing',
  items: [{ name: 'Paneer Butter Masala (Full)', qty: 2, note: 'less oil +Extra Butter', printerId: null }],
});
const fresh = makeKot({ id: 22, kotNo: 15, tableName: null, orderType: 'takeaway', waiterName: null, items: [{ name: 'Jeera Rice', qty: 1, note: '', printerId: null }] });
const takeBack = makeKot({
  id: 21,
  kotNo: 14,
  tableName: 'T6',
  cancelsOrder: true,
  notice: true,
  items: [
    { name: 'Dal Tadka', qty: -1, note: '', printerId: null },
    { name: 'Butter Roti', qty: -2, note: 'well done', printerId: null },
  ],
});

let board: Kot[];
let more: number;
let calls: Array<[string, CommandArgs]>;
const dom = domRoot();

function answer(language: string) {
  stubCommands((command, args) => {
    calls.push([command, args]);
    if (command === 'get_settings') return { language };
    if (command === 'kds_list') return { kots: board, more };
    if (command === 'set_kot_status') {
      if (args.status === 'served') board = board.filter((kot) => kot.id !== args.kotId);
      return null;
    }
    return null;
  });
}

beforeEach(() => {
  board = [cooking, takeBack, fresh];
  more = 0;
  calls = [];
});

async function mount(language: string) {
  answer(language);
  await dom.render(<KitchenScreen />);
  await settle();
}

const card = (name: string) => getByRole(dom.container, 'article', { name });
const buttonNames = (scope: HTMLElement) => getAllByRole(scope, 'button').map((b) => b.textContent);
const tabCount = (name: string) => {
  const described = tab(name, dom.container).getAttribute('aria-describedby');
  return described ? document.getElementById(described)?.textContent : undefined;
};

describe("a cancelled order's ticket on the counter's kitchen screen", () => {
  it.each([
    { language: 'en', where: 'Table T6 · KOT #14', says: 'Cancelled: do not make', ack: 'Got it', live: 'Table T2 · KOT #12', tabs: ['New', 'Preparing'] },
    { language: 'mr', where: 'टेबल T6 · KOT #14', says: 'रद्द: बनवू नका', ack: 'समजले', live: 'टेबल T2 · KOT #12', tabs: ['नवीन', 'बनत आहे'] },
  ])('says so in the kitchen\'s words ($language), offers one button, and that button clears it', async ({ language, where, says, ack, live, tabs }) => {
    await mount(language);
    const cancelled = card(where);
    expect(cancelled.textContent).toContain(says);
    expect(buttonNames(cancelled)).toEqual([ack]);
    // New and preparing count the work alone: the take-back, still new, is none.
    expect(tabs.map(tabCount)).toEqual(['1', '1']);

    await clickAndSettle(getByRole(cancelled, 'button', { name: ack }));
    expect(calls.filter(([c]) => c === 'set_kot_status').map(([, args]) => args)).toEqual([{ kotId: 21, status: 'served' }]);
    expect(queryByRole(dom.container, 'article', { name: where })).toBeNull();
    expect(card(live)).toBeTruthy();
  });

  it('stays in sight whatever the filter, without Start or Ready', async () => {
    await mount('en');
    for (const filter of ['New', 'Preparing', 'Ready']) {
      await clickAndSettle(tab(filter, dom.container));
      expect(buttonNames(card('Table T6 · KOT #14'))).toEqual(['Got it']);
    }
  });
});

// The guest at T2 wanted one Paneer Butter Masala fewer: KOT #12 already shows
// what is left, so KOT #16 tells the kitchen only where it came off.
const lessened = makeKot({
  id: 23,
  kotNo: 16,
  tableName: 'T2',
  takenBackFrom: [12],
  notice: true,
  items: [{ name: 'Paneer Butter Masala (Full)', qty: -1, note: 'less oil +Extra Butter', printerId: null }],
});
// A ticket adding a dish and taking another back is work, with its take-back beside it.
const mixed = makeKot({
  id: 24,
  kotNo: 17,
  tableName: 'T2',
  takenBackFrom: [12],
  items: [
    { name: 'Butter Naan', qty: 2, note: '', printerId: null },
    { name: 'Paneer Butter Masala (Full)', qty: -1, note: '', printerId: null },
  ],
});

describe("a take-back on the counter's kitchen screen", () => {
  it.each([
    { language: 'en', where: 'Table T2 · KOT #16', says: 'Taken back from KOT #12', ack: 'Got it', tabs: ['New', 'Preparing'] },
    { language: 'mr', where: 'टेबल T2 · KOT #16', says: 'KOT #12 मधून परत घेतले', ack: 'समजले', tabs: ['नवीन', 'बनत आहे'] },
  ])('is a notice naming the ticket it came off ($language), cleared once seen, and no work', async ({ language, where, says, ack, tabs }) => {
    board = [cooking, lessened];
    await mount(language);
    const notice = card(where);
    expect(notice.textContent).toContain(says);
    expect(buttonNames(notice)).toEqual([ack]);
    expect(tabs.map(tabCount)).toEqual([undefined, '1']);
    await clickAndSettle(getByRole(notice, 'button', { name: ack }));
    expect(calls.filter(([c]) => c === 'set_kot_status').map(([, args]) => args)).toEqual([{ kotId: 23, status: 'served' }]);
  });

  it('beside dishes to make, is said apart from them on a ticket of work', async () => {
    board = [mixed];
    await mount('en');
    const ticket = card('Table T2 · KOT #17');
    expect(buttonNames(ticket)).toEqual(['Start', 'Ready']);
    const lists = getAllByRole(ticket, 'list');
    expect(lists.map((list) => list.textContent)).toEqual(['2×Butter Naan', '✕1Paneer Butter Masala (Full)']);
    expect(getByText(ticket, 'Taken back from KOT #12')).toBeTruthy();
    expect(tabCount('New')).toBe('1');
  });
});

describe('a kitchen busier than one screen', () => {
  it.each([
    { language: 'en', more: 1, says: '1 more ticket waiting' },
    { language: 'en', more: 37, says: '37 more tickets waiting' },
    { language: 'mr', more: 1, says: 'आणखी 1 तिकीट थांबले आहे' },
    { language: 'mr', more: 37, says: 'आणखी 37 तिकिटे थांबली आहेत' },
  ])('says how many tickets wait past those shown ($language, $more)', async ({ language, more: waiting, says }) => {
    more = waiting;
    await mount(language);
    expect(getByText(dom.container, says)).toBeTruthy();
    // The tickets sent are shown whatever waits behind them.
    expect(getAllByRole(dom.container, 'article')).toHaveLength(3);
  });

  it('says nothing of more once the rest have been sent', async () => {
    more = 4;
    await mount('en');
    expect(getByText(dom.container, '4 more tickets waiting')).toBeTruthy();
    more = 0;
    await clickAndSettle(getByRole(card('Table T2 · KOT #12'), 'button', { name: 'Ready' }));
    expect(queryByText(dom.container, /more tickets? waiting/)).toBeNull();
  });
});
