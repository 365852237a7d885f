import { test } from 'node:test';
import assert from 'node:assert/strict';
import K from './kitchen_logic.js';

const kot = (id, status, createdAt = '2026-01-05 12:00:00', extra = {}) =>
  ({ id, status, createdAt, orderType: 'dine_in', items: [{ name: 'Dal', qty: 2, note: '' }], ...extra });

test('the first load never beeps; a new KOT later beeps once; a returning one does not', () => {
  let state = { seen: new Set(), firstLoad: true };
  let out = K.afterLoad(state, [kot(1, 'new'), kot(2, 'new')]);
  assert.equal(out.beep, false);
  state = out;
  out = K.afterLoad(state, [kot(1, 'new'), kot(2, 'new')]);
  assert.equal(out.beep, false);
  state = out;
  out = K.afterLoad(state, [kot(1, 'new'), kot(3, 'new')]);
  assert.equal(out.beep, true);
  state = out;
  out = K.afterLoad(state, [kot(3, 'new')]);
  out = K.afterLoad(out, [kot(2, 'ready'), kot(3, 'new')]);  // 2 left and came back
  assert.equal(out.beep, false);
});

test('late from 20 minutes unless ready; ages never below zero', () => {
  const now = new Date(2026, 0, 5, 12, 20, 0);
  assert.equal(K.isLate(kot(1, 'new'), now), true);
  assert.equal(K.isLate(kot(1, 'preparing'), now), true);
  assert.equal(K.isLate(kot(1, 'ready'), now), false);
  assert.equal(K.isLate(kot(1, 'new', '2026-01-05 12:00:01'), now), false);
  assert.equal(K.ageMinutes('2026-01-05 13:00:00', now), 0);
});

test('cards: title, cancelled lines and buttons by state', () => {
  const t = (text, vars) => text.replace('{name}', vars ? vars.name : '');
  assert.equal(K.cardTitle(kot(1, 'new', undefined, { tableName: 'T4' }), t), 'Table T4');
  assert.equal(K.cardTitle(kot(1, 'new', undefined, { orderType: 'takeaway' }), t), 'Pick Up');
  assert.equal(K.cardTitle(kot(1, 'new', undefined, { orderType: 'delivery' }), t), 'Delivery');
  assert.equal(K.cardTitle(kot(1, 'new', undefined, { orderType: 'other' }), t), '');
  assert.deepEqual(K.lineView({ qty: -2 }), { cancelled: true, qty: 2, remark: '', addons: [] });
  assert.deepEqual(K.lineView({ qty: 3, note: 'less oil +Extra Butter' }), { cancelled: false, qty: 3, remark: 'less oil', addons: ['Extra Butter'] });
  assert.deepEqual(K.buttonsFor(kot(1, 'new')).map((b) => [b.label, b.to]), [['Start', 'preparing'], ['Ready', 'ready']]);
  assert.deepEqual(K.buttonsFor(kot(1, 'preparing')).map((b) => [b.label, b.to]), [['Mark ready', 'ready']]);
  assert.deepEqual(K.buttonsFor(kot(1, 'ready')).map((b) => [b.label, b.to]), [['Served ✓', 'served']]);
});

// The ticket a cancel wrote to take an order's dishes back: nothing on it is
// to be made. Its state is whatever the kitchen (or an older page) left it in.
test("a cancelled order's ticket: one button that clears it, in sight under every filter, no pending work, never late", () => {
  const now = new Date(2026, 0, 5, 12, 45, 0);
  for (const status of ['new', 'preparing', 'ready']) {
    const takeBack = kot(9, status, undefined, { cancelsOrder: true, notice: true });
    assert.deepEqual(K.buttonsFor(takeBack).map((b) => [b.label, b.to]), [['Got it', 'served']], status);
    assert.equal(K.isLate(takeBack, now), false, status);
    const list = [kot(1, 'new'), kot(2, 'preparing'), kot(3, 'ready'), takeBack];
    assert.equal(K.pendingCount(list), 2, status);
    for (const filter of ['all', 'new', 'preparing', 'ready']) {
      assert.ok(K.visibleKots(list, filter).includes(takeBack), `${status} under ${filter}`);
    }
  }
  assert.deepEqual(K.visibleKots([kot(1, 'new'), kot(9, 'new', undefined, { cancelsOrder: true, notice: true })], 'preparing').map((k) => k.id), [9]);
});

// A guest's change of mind: the ticket it came off already shows what is
// left, so the take-back is a notice naming it, like a cancelled order's.
test('a take-back: a notice naming the tickets it came off, one button that clears it, no pending work', () => {
  const now = new Date(2026, 0, 5, 12, 45, 0);
  for (const status of ['new', 'preparing', 'ready']) {
    const takeBack = kot(9, status, undefined, { takenBackFrom: [4], items: [{ name: 'Dal', qty: -1, note: '' }], notice: true });
    assert.deepEqual(K.buttonsFor(takeBack).map((b) => [b.label, b.to]), [['Got it', 'served']], status);
    assert.equal(K.isLate(takeBack, now), false, status);
    const list = [kot(1, 'new'), kot(2, 'preparing'), kot(3, 'ready'), takeBack];
    assert.equal(K.pendingCount(list), 2, status);
    for (const filter of ['all', 'new', 'preparing', 'ready']) assert.ok(K.visibleKots(list, filter).includes(takeBack));
  }
  // Beside a dish to make it is work, its take-back said on the card. The
  // counter's list says which is which; the display works it out no more.
  const mixed = kot(10, 'new', undefined, { takenBackFrom: [4], items: [{ name: 'Naan', qty: 2 }, { name: 'Dal', qty: -1 }], notice: false });
  assert.deepEqual(K.buttonsFor(mixed).map((b) => b.label), ['Start', 'Ready']);
  assert.equal(K.pendingCount([mixed, { ...mixed, id: 11, notice: true }]), 1);
  assert.deepEqual(K.buttonsFor({ ...mixed, notice: true }).map((b) => b.label), ['Got it']);
  assert.deepEqual(K.takenBackWords({ takenBackFrom: [4, 12] }), { text: 'Taken back from KOT #{list}', vars: { list: '4, #12' } });
  assert.deepEqual(K.takenBackWords({ takenBackFrom: [] }), { text: 'Taken back: do not make' });
  assert.deepEqual(K.takenBackWords({}), { text: 'Taken back: do not make' });
});

test('the pending count ignores the filter', () => {
  const list = [kot(1, 'new'), kot(2, 'preparing'), kot(3, 'ready')];
  assert.equal(K.pendingCount(list), 2);
  assert.deepEqual(K.visibleKots(list, 'ready').map((k) => k.id), [3]);
  assert.equal(K.visibleKots(list, 'all').length, 3);
});

test('a refused PIN goes back to the PIN screen; other failures keep the board, marked stale', () => {
  assert.deepEqual(K.afterFailure('Wrong PIN'), { toPinScreen: true, failing: null });
  assert.deepEqual(K.afterFailure('offline'), { toPinScreen: false, failing: 'offline' });
  assert.deepEqual(K.afterFailure('Kitchen display is off (no KOT system).'),
    { toPinScreen: false, failing: 'Kitchen display is off (no KOT system).' });
  assert.equal(K.afterLoad({ seen: new Set(), firstLoad: false }, []).failing, null);
});

test("a line's add-ons are told apart from the cook's remark", () => {
  const cases = [
    ['', '', []],
    ['less spicy', 'less spicy', []],
    ['+Extra Butter', '', ['Extra Butter']],
    ['+Extra Butter, +Cheese', '', ['Extra Butter', 'Cheese']],
    ['less oil +Extra Butter, +Cheese', 'less oil', ['Extra Butter', 'Cheese']],
    ['no onion, Jain +Mint Dip', 'no onion, Jain', ['Mint Dip']],
    ['C++ fan', 'C++ fan', []],  // a "+" inside a word is the remark's own
    ['<img src=x onerror=alert(1)> +<b>', '<img src=x onerror=alert(1)>', ['<b>']],
  ];
  for (const [note, remark, addons] of cases) assert.deepEqual(K.splitNote(note), { remark, addons }, note);
});

test('a card keeps its signature across loads unless something it shows changes', () => {
  const a = kot(1, 'new', undefined, { kotNo: 4, tableName: 'T1', items: [{ name: 'Dal', qty: 1, note: '' }] });
  assert.equal(K.cardSignature(a), K.cardSignature(structuredClone(a)));
  for (const change of [{ status: 'preparing' }, { tableName: 'T2' }, { items: [{ name: 'Dal', qty: 2, note: '' }] },
    { items: [{ name: 'Dal', qty: 1, note: 'less oil' }] }, { cancelsOrder: true }, { takenBackFrom: [3] }, { notice: true }]) {
    assert.notEqual(K.cardSignature({ ...a, ...change }), K.cardSignature(a), JSON.stringify(change));
  }
});

test('the board is the answer\'s tickets; what waits past them is said once there is any', () => {
  assert.deepEqual(K.boardOf({ kots: [kot(1, 'new')], more: 0 }), { kots: [kot(1, 'new')], more: 0 });
  assert.deepEqual(K.boardOf({ kots: [kot(1, 'new')], more: 12 }), { kots: [kot(1, 'new')], more: 12 });
  for (const odd of [null, [], { kots: null, more: -1 }, { more: '3' }]) {
    assert.deepEqual(K.boardOf(odd), { kots: [], more: 0 }, JSON.stringify(odd));
  }
  assert.equal(K.moreWaiting(0), null);
  assert.deepEqual(K.moreWaiting(1), { text: '1 more ticket waiting' });
  assert.deepEqual(K.moreWaiting(480), { text: '{n} more tickets waiting', vars: { n: 480 } });
});
