import { describe, expect, it } from 'vitest';
import { continueStep, type StepCalls } from './continue';
import {
  addArea,
  billPreview,
  chooseBiz,
  currentStep,
  detailsWrites,
  draftText,
  initialState,
  move,
  networkPrinter,
  opened,
  paymentsWrites,
  pinPasses,
  stepProblem,
  stepsOf,
  summaryTables,
  tableTotal,
  tablesArgs,
  testUpiLink,
  wizardReducer,
  type AreaRow,
  type WizardEvent,
  type WizardState,
} from './wizard';
import type { User } from '../../shared/records';

// A fresh installation's settings, as the program seeds them.
const fresh = {
  restaurant_name: 'Lumvaro Restaurant',
  address: 'Shop 1, Main Road, Pune',
  phone: '9876543210',
  bill_prefix: 'LM',
  setup_done: '0',
};
const owner: User = { id: 1, name: 'Owner', role: 'owner', active: 1, permissions: '' };
const cashier: User = { id: 2, name: 'Ravi', role: 'cashier', active: 1, permissions: '' };

function firstRun(settings: Record<string, string> = fresh, users: User[] = [owner]): WizardState {
  return opened(initialState(settings, true), settings, users, 40);
}

const unkeyed = (rows: readonly AreaRow[]) => rows.map((row) => ({ name: row.name, prefix: row.prefix, count: row.count, seats: row.seats }));

/** Records every call; `fail` names a call (and its count) that answers with an error. */
function fakeCalls(fail: { call: string; at?: number; text: string } | null = null, users: User[] = [owner], items = 40) {
  const sent: Array<[string, unknown[]]> = [];
  const counts = new Map<string, number>();
  const record = (name: string, answer: unknown) =>
    async (...args: unknown[]) => {
      sent.push([name, args]);
      const n = (counts.get(name) ?? 0) + 1;
      counts.set(name, n);
      if (fail && fail.call === name && (fail.at ?? 1) === n) throw new Error(fail.text);
      return answer;
    };
  const calls: StepCalls = {
    saveSettings: record('saveSettings', null),
    saveUser: record('saveUser', null),
    listUsers: record('listUsers', users) as StepCalls['listUsers'],
    listItems: record('listItems', Array.from({ length: items }, (_, id) => ({ id }))) as StepCalls['listItems'],
    clearMenu: record('clearMenu', null),
    setupTables: record('setupTables', 14) as StepCalls['setupTables'],
  };
  return { calls, sent };
}

describe('opening the wizard', () => {
  it('blanks the seeded sample details and the seeded owner name on a first run only', () => {
    const first = firstRun();
    expect([first.details.restaurant_name, first.details.address, first.details.phone, first.ownerName]).toEqual(['', '', '', '']);
    expect(first.details.bill_prefix).toBe('LM');
    const repeat = opened(initialState({ ...fresh, setup_done: '1' }, false), fresh, [owner], 40);
    expect([repeat.details.restaurant_name, repeat.ownerName, repeat.menuChoice, repeat.replaceTables]).toEqual([
      'Lumvaro Restaurant',
      'Owner',
      'keep',
      false,
    ]);
  });

  it.each([
    ['a draft resumes its step, kind, menu choice, import and areas', '{"step":4,"biz":"cafe","menuChoice":"import","imported":true,"areas":[{"name":"Garden","prefix":"G","count":3,"seats":2}]}', { step: 4, biz: 'cafe', menuChoice: 'import', imported: true, areas: [{ name: 'Garden', prefix: 'G', count: '3', seats: '2' }] }],
    ['a broken draft is ignored', '{"step":4,', { step: 0, biz: 'restaurant', menuChoice: 'sample', imported: false, areas: unkeyed(initialState(fresh, true).areas) }],
    ['an unknown kind keeps the stored one', '{"step":2,"biz":"spaceship"}', { step: 2, biz: 'restaurant', menuChoice: 'sample', imported: false, areas: unkeyed(initialState(fresh, true).areas) }],
  ])('%s', (_, draft, want) => {
    const state = firstRun({ ...fresh, setup_draft: draft });
    expect({ step: state.step, biz: state.biz, menuChoice: state.menuChoice, imported: state.imported, areas: unkeyed(state.areas) }).toEqual(want);
  });

  it('a kind resumed from the draft brings its own switches until the details step writes them', () => {
    const picked = firstRun({ ...fresh, setup_draft: '{"step":1,"biz":"takeaway","menuChoice":"sample","imported":false,"areas":[]}' });
    expect([picked.kot, picked.captain, picked.packing, picked.delivery]).toEqual([false, false, '10', '0']);
    expect(detailsWrites(picked, fresh).switches).toEqual({ kot_enabled: '0', captain_enabled: '0', packing_charge: '10', delivery_charge: '0' });
    // Once written, the stored switches are the owner's, whatever the kind's preset says.
    const written = { ...fresh, business_type: 'takeaway', kot_enabled: '1', packing_charge: '20' };
    const stored = firstRun({ ...written, setup_draft: '{"step":3,"biz":"takeaway","menuChoice":"sample","imported":false,"areas":[]}' });
    expect([stored.kot, stored.packing]).toEqual([true, '20']);
  });

  it('writes the draft with its keys in order, and repeat mode reads none', () => {
    const state = chooseBiz(firstRun(), 'bar');
    expect(draftText(move(state, 2))).toBe(
      '{"step":2,"biz":"bar","menuChoice":"sample","imported":false,"areas":[{"name":"Bar","prefix":"B","count":"6","seats":"4"},{"name":"Lounge","prefix":"L","count":"4","seats":"4"}]}',
    );
    const repeat = opened(initialState(fresh, false), { ...fresh, setup_draft: draftText(move(state, 2)) }, [owner], 0);
    expect([repeat.step, repeat.biz]).toEqual([0, 'restaurant']);
  });

  it('lists only the saved active staff, never the owner', () => {
    const retired: User = { ...cashier, id: 3, name: 'Old', active: 0 };
    expect(firstRun(fresh, [owner, cashier, retired]).staff).toEqual([{ key: expect.any(Number), id: 2, name: 'Ravi', role: 'cashier', pin: '', saved: true }]);
  });
});

describe('steps', () => {
  it('kinds without tables have no tables step, and the index stays inside the list', () => {
    expect(stepsOf('takeaway')).toEqual(['welcome', 'details', 'owner', 'menu', 'printer', 'payments', 'done']);
    expect(stepsOf('bar')).toContain('tables');
    const atTables = { ...firstRun(), step: 4 };
    expect(currentStep(atTables)).toBe('tables');
    expect(currentStep(chooseBiz(atTables, 'cloud'))).toBe('printer');
    expect(move({ ...firstRun(), step: 7 }, 1).step).toBe(7);
    expect(move(firstRun(), -1).step).toBe(0);
  });

  it('switching kind resets the switches, charges and areas to the preset', () => {
    const edited = { ...firstRun(), areas: [{ key: 0, name: 'Roof', prefix: 'R', count: '2', seats: '2' }] };
    const cloud = chooseBiz(edited, 'cloud');
    expect([cloud.kot, cloud.captain, cloud.packing, cloud.delivery, cloud.areas]).toEqual([true, false, '15', '30', []]);
    expect(chooseBiz(cloud, 'restaurant').areas.map((a) => a.name)).toEqual(['AC Hall', 'Non AC']);
    expect(chooseBiz(edited, 'restaurant')).toBe(edited);
  });

  it.each([
    ['first run, nothing typed', true, {}, '', '', false],
    ['first run, PIN hint already cleared', true, { pin_hint: '0' }, '', '', true],
    ['repeat mode keeps the PIN', false, {}, '', '', true],
    ['matching 4 digits', true, {}, '4321', '4321', true],
    ['three digits', true, {}, '432', '432', false],
    ['seven digits', true, {}, '4321000', '4321000', false],
    ['different repeat', true, {}, '4321', '4320', false],
  ])('the PIN rule: %s', (_, first, extra, pin, pin2, passes) => {
    const settings = { ...fresh, ...extra };
    const state = { ...opened(initialState(settings, first), settings, [owner], 0), pin, pin2 };
    expect(pinPasses(state, settings)).toBe(passes);
  });

  it.each([
    ['details', {}, 'Enter the restaurant name.'],
    ['owner', { details: { restaurant_name: 'x' } }, "Enter the owner's name."],
    ['owner', { ownerName: 'Asha', pin: '12', pin2: '12' }, 'Choose a 4 to 6 digit PIN.'],
    ['owner', { ownerName: 'Asha', pin: '1234', pin2: '1243' }, "The two PINs don't match."],
    ['menu', { menuChoice: 'import' }, 'Choose your CSV file, or pick another option.'],
    ['menu', { menuChoice: 'import', imported: true }, null],
  ] as const)('%s refuses %j with its sentence', (step, patch, want) => {
    expect(stepProblem(step, { ...firstRun(), ...patch } as WizardState, fresh)).toBe(want);
  });
});

describe('the wizard reducer', () => {
  const start = firstRun();
  const twoStaff = wizardReducer(wizardReducer(start, { type: 'staffAdded' }), { type: 'staffAdded' });
  const [first, second] = twoStaff.staff;
  const named = wizardReducer(twoStaff, { type: 'staffEdited', key: second.key, patch: { name: 'Meera' } });
  const [hall, nonAc] = start.areas;

  it.each<[string, WizardState, WizardEvent, (state: WizardState) => unknown, unknown]>([
    ['a PIN keeps its first six digits', start, { type: 'pinEdited', value: '12a34-5678' }, (s) => s.pin, '123456'],
    ['the repeated PIN the same', start, { type: 'pinRepeated', value: ' 9 8 7 6 ' }, (s) => s.pin2, '9876'],
    ['a staff PIN the same', named, { type: 'staffEdited', key: second.key, patch: { pin: '44x44' } }, (s) => s.staff.map((r) => r.pin), ['', '4444']],
    ['a new staff row is an unsaved cashier', start, { type: 'staffAdded' }, (s) => s.staff.map((r) => [r.role, r.saved]), [['cashier', false]]],
    ['removing the first staff row keeps the second with its name', named, { type: 'staffRemoved', key: first.key }, (s) => s.staff.map((r) => [r.key, r.name]), [[second.key, 'Meera']]],
    ['removing an area keeps the others as typed', start, { type: 'areaRemoved', key: hall.key }, (s) => s.areas, [nonAc]],
    ['an area edit reaches only its row', start, { type: 'areaEdited', key: nonAc.key, patch: { count: '9' } }, (s) => s.areas.map((a) => a.count), [hall.count, '9']],
    ['a new area gets the next prefix and a key of its own', start, { type: 'areaAdded' }, (s) => [s.areas[2].prefix, new Set(s.areas.map((a) => a.key)).size], ['C', 3]],
    ['a detail is written under its name', start, { type: 'detailEdited', key: 'gstin', value: '27AAAAA0000A1Z5' }, (s) => s.details.gstin, '27AAAAA0000A1Z5'],
    ['the UPI ID is kept without spaces at its ends', start, { type: 'upiIdEdited', value: ' shop@okaxis ' }, (s) => s.upiId, 'shop@okaxis'],
    ['an import keeps the dish count it could not read', start, { type: 'menuImported', itemCount: null }, (s) => [s.imported, s.itemCount], [true, 40]],
    ['an import counts the dishes', start, { type: 'menuImported', itemCount: 12 }, (s) => [s.imported, s.itemCount], [true, 12]],
    ['a kind brings its preset', start, { type: 'bizChosen', biz: 'cloud' }, (s) => [s.biz, s.areas], ['cloud', []]],
    ['moving stays inside the steps', start, { type: 'moved', delta: -1 }, (s) => s.step, 0],
    ['a printer edit keeps the other fields', start, { type: 'printerEdited', patch: { host: '192.168.1.50' } }, (s) => [s.printer.host, s.printer.port], ['192.168.1.50', '9100']],
  ])('%s', (_, state, event, read, want) => {
    expect(read(wizardReducer(state, event))).toEqual(want);
  });

  it('the draft keeps no row keys, so a restart gives fresh ones', () => {
    expect(JSON.parse(draftText(start)).areas).toEqual(unkeyed(start.areas));
  });
});

describe('what each step writes', () => {
  it('details: the kind switches on a first run or a changed kind, and a first run without tables clears the floor', () => {
    const named = (s: WizardState) => ({ ...s, details: { ...s.details, restaurant_name: ' Sai Dhaba ', bill_prefix: ' sd ', partner_code: 'pune1 ' } });
    const first = detailsWrites(named(chooseBiz(firstRun(), 'takeaway')), fresh);
    expect(first.details).toMatchObject({ restaurant_name: 'Sai Dhaba', bill_prefix: 'SD', partner_code: 'PUNE1', business_type: 'takeaway' });
    expect(first.switches).toEqual({ kot_enabled: '0', captain_enabled: '0', packing_charge: '10', delivery_charge: '0' });
    expect(first.clearTables).toBe(true);

    const stored = { ...fresh, setup_done: '1', business_type: 'cafe' };
    const sameKind = opened(initialState(stored, false), stored, [owner], 0);
    expect(detailsWrites(named(sameKind), stored)).toMatchObject({ switches: null, clearTables: false });
    expect(detailsWrites(named(chooseBiz(sameKind, 'cloud')), stored).switches).toEqual({
      kot_enabled: '1',
      captain_enabled: '0',
      packing_charge: '15',
      delivery_charge: '30',
    });
    expect(detailsWrites({ ...named(firstRun()), packing: 'ten' }, fresh).switches?.packing_charge).toBe('0');
  });

  it('tables: empty counts are 0, empty or zero seats are 4', () => {
    expect(
      tablesArgs([
        { key: 0, name: 'Hall', prefix: 'H', count: '', seats: '' },
        { key: 0, name: 'Roof', prefix: 'R', count: '5', seats: '0' },
        { key: 0, name: 'Bar', prefix: 'B', count: '3', seats: '6' },
      ]),
    ).toEqual([
      { name: 'Hall', prefix: 'H', count: 0, seats: 4 },
      { name: 'Roof', prefix: 'R', count: 5, seats: 4 },
      { name: 'Bar', prefix: 'B', count: 3, seats: 6 },
    ]);
    expect(addArea(addArea([])).map((a) => a.prefix)).toEqual(['A', 'B']);
    expect(addArea(firstRun().areas)[2]).toEqual({ key: expect.any(Number), name: '', prefix: 'C', count: '4', seats: '4' });
  });

  it.each([
    ['off', false, '1', '0'],
    ['on, stored "all"', true, 'all', 'all'],
    ['on, stored "0"', true, '0', '1'],
  ])('payments: printing the QR %s', (_, on, stored, want) => {
    const settings = { ...fresh, print_upi_qr: stored };
    expect(paymentsWrites({ ...firstRun(settings), printQr: on, upiId: ' shop@okaxis ', upiName: ' Sai ' }, settings)).toEqual({
      upi_id: 'shop@okaxis',
      upi_name: 'Sai',
      print_upi_qr: want,
    });
  });

  it('the continue of each step sends its commands in order and moves on', async () => {
    const ready = { ...chooseBiz(firstRun(), 'cloud'), ownerName: ' Asha Patil ', pin: '4321', pin2: '4321' };
    ready.details = { ...ready.details, restaurant_name: 'Sai Dhaba' };
    const { calls, sent } = fakeCalls();
    const details = await continueStep('details', { ...ready, step: 1 }, fresh, calls);
    expect(details.state.step).toBe(2);
    expect(sent.map(([name]) => name)).toEqual(['saveSettings', 'saveSettings', 'setupTables']);
    expect(sent[2][1]).toEqual([[]]);

    sent.length = 0;
    const ownerStep = await continueStep('owner', { ...ready, step: 2 }, fresh, calls);
    expect(sent).toEqual([
      ['saveUser', [{ ...owner, name: 'Asha Patil' }, '4321', 1]],
      ['listUsers', []],
      ['saveSettings', [{ pin_hint: '0' }]],
    ]);
    expect([ownerStep.state.pinChosen, ownerStep.state.pin, ownerStep.error]).toEqual([true, '', null]);

    sent.length = 0;
    const sample = await continueStep('menu', { ...ready, menuChoice: 'sample' }, fresh, calls);
    const empty = await continueStep('menu', { ...ready, menuChoice: 'empty' }, fresh, calls, 40);
    expect(sent.map(([name]) => name)).toEqual(['listItems', 'clearMenu']);
    // The summary counts the menu as it is now.
    expect([sample.state.itemCount, empty.state.itemCount]).toEqual([40, 0]);
  });

  it.each([
    ['nothing agreed: the step asks, naming the dishes, and removes none', 20, null, { removes: 20 }, ['listItems'], 3, 20],
    ['agreed to another count: asked again with the count now', 20, 3, { removes: 20 }, ['listItems'], 3, 20],
    ['agreed to the count now: the menu is cleared', 20, 20, undefined, ['listItems', 'clearMenu'], 4, 0],
    ['an empty menu is cleared without a question', 0, null, undefined, ['listItems', 'clearMenu'], 4, 0],
  ] as const)('"Start empty" after an import of dishes: %s', async (_, items, agreed, ask, sentNames, step, itemCount) => {
    const imported = { ...firstRun(), step: 3, menuChoice: 'empty' as const, imported: true, itemCount: 20 };
    const { calls, sent } = fakeCalls(null, [owner], items);
    const outcome = await continueStep('menu', imported, fresh, calls, agreed);
    expect([outcome.ask, sent.map(([name]) => name), outcome.state.step, outcome.state.itemCount, outcome.error]).toEqual([ask, sentNames, step, itemCount, null]);
  });

  it.each([
    ['a GSTIN with a slip', '1', '27AAPFU0939F1ZW', { text: 'The last character should be {char}; check the GSTIN for a typo.', values: { char: 'V' } }],
    ['a GSTIN too short', '1', '27AAPFU0939F1Z', { text: 'A GSTIN is 15 letters and digits.' }],
    ['a right GSTIN', '1', '27AAPFU0939F1ZV', null],
    ['no GSTIN', '1', '', null],
    ['a hidden GSTIN with GST off', '0', '27AAPFU0939F1ZW', null],
  ])('the details step with %s', async (_, gst, gstin, error) => {
    const state = { ...firstRun(), step: 1 };
    state.details = { ...state.details, restaurant_name: 'Sai Dhaba', gst_enabled: gst, gstin };
    const { calls, sent } = fakeCalls();
    const outcome = await continueStep('details', state, fresh, calls);
    expect(outcome.error).toEqual(error);
    expect(sent.length > 0).toBe(error === null);
  });

  it('a staff row with a short PIN stops the owner step after the rows before it were saved, and none is sent twice', async () => {
    const rows = [
      { key: 0, id: null, name: 'Meera', role: 'manager' as const, pin: '2222', saved: false },
      { key: 0, id: null, name: '  ', role: 'cashier' as const, pin: '', saved: false },
      { key: 0, id: null, name: 'Chetan', role: 'cashier' as const, pin: '333', saved: false },
    ];
    const state = { ...firstRun(), ownerName: 'Asha', pin: '4321', pin2: '4321', staff: rows };
    const { calls, sent } = fakeCalls();
    const stopped = await continueStep('owner', state, fresh, calls);
    expect(stopped.error).toEqual({ text: 'PIN for {name} must be 4 to 6 digits.', values: { name: 'Chetan' } });
    expect(sent.map(([name, args]) => [name, args[1]])).toEqual([
      ['saveUser', '4321'],
      ['saveUser', '2222'],
    ]);
    expect(stopped.state.staff.map((r) => r.saved)).toEqual([true, false, false]);
    expect(stopped.state.pinChosen).toBe(true);

    sent.length = 0;
    const fixed = { ...stopped.state, staff: stopped.state.staff.map((r) => (r.name === 'Chetan' ? { ...r, pin: '3333' } : r)) };
    await continueStep('owner', fixed, fresh, calls);
    expect(sent.filter(([name]) => name === 'saveUser').map(([, args]) => (args[0] as User).name)).toEqual(['Asha', 'Chetan']);
    // The owner's PIN went in on the first try: the retry still clears the PIN screen's default-PIN hint.
    expect(sent.filter(([name]) => name === 'saveSettings').map(([, args]) => args[0])).toEqual([{ pin_hint: '0' }]);
  });

  it('the PIN hint is written once the owner has a PIN of their own, and not again once stored', async () => {
    const chosen = { ...firstRun(), ownerName: 'Asha', pinChosen: true };
    const again = fakeCalls();
    await continueStep('owner', chosen, { ...fresh, pin_hint: '0' }, again.calls);
    expect(again.sent.map(([name]) => name)).toEqual(['saveUser', 'listUsers']);
    const repeat = opened(initialState({ ...fresh, setup_done: '1' }, false), fresh, [owner], 0);
    const kept = fakeCalls();
    await continueStep('owner', { ...repeat, ownerName: 'Owner' }, { ...fresh, setup_done: '1' }, kept.calls);
    expect(kept.sent.map(([name]) => name)).toEqual(['saveUser', 'listUsers']);
  });

  it('a refused command stays on the step with the program’s sentence', async () => {
    const { calls } = fakeCalls({ call: 'setupTables', text: 'Settle or cancel the running orders before replacing tables.' });
    const outcome = await continueStep('tables', { ...firstRun(), step: 4 }, fresh, calls);
    expect([outcome.state.step, outcome.error?.text, outcome.toast]).toEqual([4, 'Settle or cancel the running orders before replacing tables.', null]);
    const done = await continueStep('tables', { ...firstRun(), step: 4 }, fresh, fakeCalls().calls);
    expect([done.state.step, done.toast]).toEqual([5, { text: '{n} {n|table|tables} created', values: { n: 14 } }]);
    const kept = fakeCalls();
    await continueStep('tables', { ...firstRun(), replaceTables: false, step: 4 }, fresh, kept.calls);
    expect(kept.sent).toEqual([]);
  });
});

describe('table counts', () => {
  const areas = [
    { key: 0, name: 'Hall', prefix: 'H', count: '10', seats: '4' },
    { key: 0, name: ' ', prefix: 'X', count: '5', seats: '4' },
    { key: 0, name: 'Roof', prefix: 'R', count: '250', seats: '4' },
    { key: 0, name: 'Bar', prefix: 'B', count: '-3', seats: '4' },
  ];

  it('count only the tables the program makes: named areas, at most 200 each', () => {
    expect(tableTotal(areas)).toBe(210);
  });

  it('the summary names tables only when this run lays them out', () => {
    const first = { ...firstRun(), areas };
    expect(summaryTables(first)).toBe(210);
    expect(summaryTables(chooseBiz(first, 'cloud'))).toBe(0);
    const repeat = opened(initialState({ ...fresh, setup_done: '1' }, false), fresh, [owner], 0);
    expect(summaryTables(repeat)).toBe(0);
    expect(summaryTables({ ...repeat, replaceTables: true })).toBe(14);
  });
});

it.each([
  ['a network printer', { type: 'lan', host: ' 192.168.1.50 ' }, '192.168.1.50'],
  ['a network printer without an address', { type: 'lan', host: ' ' }, null],
  ['a USB printer, an old address still typed', { type: 'usb', host: '192.168.1.100' }, null],
  ['the print dialog, an old address still typed', { type: 'dialog', host: '192.168.1.100' }, null],
] as const)('the summary names %s by its address only when bills go there', (_, form, want) => {
  expect(networkPrinter({ name: '', port: '9100', width: '48', ...form })).toBe(want);
});

describe('previews', () => {
  it('the bill preview shows the upper-cased prefix, LM when empty, and the GSTIN only with GST on', () => {
    const d = { ...firstRun().details, restaurant_name: 'Sai Dhaba', gstin: '27ABCDE1234F1Z5' };
    const text = (details: typeof d) => billPreview(details).map((l) => l.text);
    const billLine = (details: typeof d) => text(details).find((l) => l.startsWith('Bill: '));
    expect(billLine({ ...d, bill_prefix: '' })).toBe(`Bill: LM000001${' '.repeat(13)}12:45`);
    expect(billLine({ ...d, bill_prefix: 'sd' })).toBe(`Bill: SD000001${' '.repeat(13)}12:45`);
    expect(text(d).some((l) => l.includes('GSTIN'))).toBe(true);
    expect(text({ ...d, gst_enabled: '0' }).some((l) => l.includes('GSTIN'))).toBe(false);
    expect(billPreview({ ...d, restaurant_name: '' })[0]).toEqual({ text: `${' '.repeat(8)}Your Restaurant`, bold: true });
    expect(text(d).every((l) => l.length <= 32)).toBe(true);
  });

  it.each([
    ['shop@okaxis', '', 'Sai Dhaba', 'upi://pay?pa=shop%40okaxis&pn=Sai%20Dhaba&am=1.00&cu=INR&tn=Lumvaro%20test'],
    ['my.shop-1@ybl', 'Sai & Sons', '', 'upi://pay?pa=my.shop-1%40ybl&pn=Sai%20%26%20Sons&am=1.00&cu=INR&tn=Lumvaro%20test'],
    ['a@b', '', '', 'upi://pay?pa=a%40b&pn=Restaurant&am=1.00&cu=INR&tn=Lumvaro%20test'],
    ['shop@', '', '', null],
    ['shop okaxis', '', '', null],
    ['a@b@c', '', '', null],
  ])('the test QR of %s', (id, name, restaurant, want) => {
    expect(testUpiLink(id, name, restaurant)).toBe(want);
  });
});
