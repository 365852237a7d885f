import { test } from 'node:test';
import assert from 'node:assert/strict';
import L from './captain_logic.js';
import C from './page_common.js';

let keys = 0;
const key = () => ++keys;
const paneer = { id: 1, name: 'Paneer Tikka', price: 25000, taxRate: 5, available: true, variants: [], addonGroupIds: [] };
const rice = {
  id: 2, name: 'Jeera Rice', price: 16000, taxRate: 5, available: true, addonGroupIds: [],
  variants: [{ id: 21, name: 'Half', price: 10000, available: true }, { id: 22, name: 'Full', price: 16000, available: true }],
};

test('area markup: percent and flat rupees; add-ons keep their price', () => {
  const cases = [
    [{ markupType: 'percent', markupValue: 10 }, 25000, 27500],
    [{ markupType: 'flat', markupValue: 5.5 }, 25000, 25550],
    [{ markupType: 'flat', markupValue: 0 }, 25000, 25000],
    [null, 25000, 25000],
    [{ markupType: 'percent', markupValue: 12.5 }, 101, 114],  // 113.625 rounds up
    [{ markupType: 'percent', markupValue: 50 }, 1, 2],        // a half rounds up
  ];
  for (const [area, price, want] of cases) assert.equal(L.markupPrice(price, area), want, JSON.stringify(area));

  const cart = [];
  const line = L.addLine(cart, paneer, null, [{ name: 'Cheese', price: 3000 }], { markupType: 'percent', markupValue: 10 }, key());
  assert.equal(line.price, 27500);
  assert.deepEqual(line.addons, [{ name: 'Cheese', price: 3000 }]);
  assert.equal(L.cartTotals(cart).total, 30500);
});

test('money and elapsed time', () => {
  assert.equal(L.formatMoney(2755000), '₹27,550');
  assert.equal(L.formatMoney(12345678), '₹1,23,456.78');
  assert.equal(L.formatMoney(2550), '₹25.5');
  const now = new Date(2026, 0, 5, 13, 10, 30);
  assert.equal(L.elapsedLabel('2026-01-05 12:25:00', now), '45m');
  assert.equal(L.elapsedLabel('2026-01-05 12:05:00', now), '1h 5m');
  assert.equal(L.elapsedLabel('2026-01-05 14:00:00', now), '0m');  // never below 0
});

test('PIN pad: at most six digits, tried after 450 ms from four, at once at six', () => {
  let digits = '';
  for (const k of ['1', '2', '3']) digits = L.pinPress(digits, k);
  assert.equal(L.pinAttemptDelay(digits), null);
  assert.deepEqual(L.pinDots(digits), [true, true, true, false]);
  digits = L.pinPress(digits, '4');
  assert.equal(L.pinAttemptDelay(digits), 450);
  digits = L.pinPress(L.pinPress(digits, '5'), '6');
  assert.equal(L.pinAttemptDelay(digits), 0);
  assert.equal(L.pinPress(digits, '7'), '123456');
  assert.deepEqual(L.pinDots(digits), [true, true, true, true, true, true]);
  assert.equal(L.pinPress(digits, 'back'), '12345');
  assert.equal(L.pinPress('', 'back'), '');
});

test('adding merges onto a plain matching line that is new or not taken back', () => {
  const cart = [L.lineFromOrderItem({ id: 7, itemId: 1, name: 'Paneer Tikka', variantId: null, price: 25000, taxRate: 5, addons: [], qty: 2, kotQty: 2, note: '' }, key())];
  L.addLine(cart, paneer, null, [], null, key());
  assert.equal(cart.length, 1);
  assert.equal(cart[0].qty, 3);
  assert.deepEqual(L.cartTotals(cart), { n: 3, fresh: 1, total: 75000 });

  // A note, other add-ons or another size make a new line.
  cart[0].note = 'less oil';
  L.addLine(cart, paneer, null, [], null, key());
  L.addLine(cart, paneer, null, [{ name: 'Cheese', price: 3000 }], null, key());
  L.addLine(cart, rice, rice.variants[0], [], null, key());
  L.addLine(cart, rice, rice.variants[1], [], null, key());
  assert.equal(cart.length, 5);

  // A stored line with quantity taken back is not added onto.
  const back = [L.lineFromOrderItem({ id: 8, itemId: 1, name: 'Paneer Tikka', price: 25000, taxRate: 5, addons: [], qty: 1, kotQty: 3, note: '' }, key())];
  L.addLine(back, paneer, null, [], null, key());
  assert.equal(back.length, 2);
});

test('removing keeps what the kitchen has while the KOT system is on', () => {
  const sent = () => [L.lineFromOrderItem({ id: 7, itemId: 1, name: 'Paneer Tikka', price: 25000, taxRate: 5, addons: [], qty: 2, kotQty: 2, note: '' }, key())];
  let cart = sent();
  assert.equal(L.removeOne(cart, 1, true), L.SENT_TEXT);
  assert.equal(cart[0].qty, 2);
  assert.equal(L.removeOne(cart, 1, false), null);
  assert.equal(cart[0].qty, 1);

  // The last line with unsent quantity goes first; a line at 0 leaves the cart.
  cart = sent();
  L.addLine(cart, paneer, null, [{ name: 'Cheese', price: 3000 }], null, key());
  assert.equal(L.removeOne(cart, 1, true), null);
  assert.equal(cart.length, 1);
  assert.equal(L.stepLine(cart, cart[0], -1, true), L.SENT_TEXT);
  assert.equal(L.stepLine(cart, cart[0], 1, true), null);
  assert.equal(L.stepLine(cart, cart[0], -1, true), null);
  assert.equal(cart[0].qty, 2);
});

test('dirty: unsent quantity with KOTs, a changed signature without', () => {
  const cart = [];
  L.addLine(cart, paneer, null, [], null, key());
  assert.equal(L.isDirty(cart, true, '[]'), true);
  const baseline = L.signature(cart);
  assert.equal(L.isDirty(cart, false, baseline), false);
  L.addLine(cart, paneer, null, [], null, key());
  assert.equal(L.isDirty(cart, false, baseline), true);
  L.stepLine(cart, cart[0], -1, false);
  assert.equal(L.isDirty(cart, false, baseline), false);  // edited and undone: clean
  cart[0].kotQty = 1;
  assert.equal(L.isDirty(cart, true, baseline), false);
});

test('the cart sheet splits what is to send from what the kitchen has', () => {
  const lines = [
    { key: 1, qty: 2, kotQty: 0 }, { key: 2, qty: 3, kotQty: 2 }, { key: 3, qty: 2, kotQty: 2 }, { key: 4, qty: 0, kotQty: 1 },
  ];
  const parts = L.splitForSheet(lines, true);
  assert.deepEqual(parts.toSend.map((l) => l.key), [1, 2]);
  assert.deepEqual(parts.inKitchen.map((l) => l.key), [3, 4]);
  assert.equal(L.splitForSheet(lines, false).toSend.length, 4);
});

test('the send payload echoes the loaded order and lists every line', () => {
  const cart = [];
  L.addLine(cart, rice, rice.variants[0], [{ name: 'Ghee', price: 1000 }], { markupType: 'flat', markupValue: 5 }, key());
  const fresh = L.sendPayload(null, 9, cart);
  assert.deepEqual(Object.keys(fresh), ['id', 'orderType', 'tableId', 'pax', 'customerName', 'customerPhone', 'customerAddress', 'note',
    'discountType', 'discountValue', 'couponCode', 'packingCharge', 'deliveryCharge', 'tip', 'items', 'revision']);
  assert.deepEqual({ ...fresh, items: undefined }, {
    id: null, orderType: 'dine_in', tableId: 9, pax: 0, customerName: '', customerPhone: '', customerAddress: '', note: '',
    discountType: 'percent', discountValue: 0, couponCode: '', packingCharge: 0, deliveryCharge: 0, tip: 0, items: undefined,
    revision: null,
  });
  assert.deepEqual(fresh.items, [{ id: null, itemId: 2, name: 'Jeera Rice', variantId: 21, variantName: 'Half', price: 10500,
    addons: [{ name: 'Ghee', price: 1000 }], taxRate: 5, qty: 1, kotQty: 0, note: '' }]);

  const order = { id: 4, pax: 3, customerName: 'Anil', customerPhone: '98', customerAddress: 'x', note: 'n', discountType: 'flat',
    discountValue: 50, couponCode: 'C', packingCharge: 1, deliveryCharge: 2, tip: 3, items: [], revision: 6 };
  const existing = L.sendPayload(order, 9, cart);
  assert.equal(existing.id, 4);
  assert.equal(existing.discountType, 'flat');
  assert.equal(existing.tip, 3);
  assert.equal(existing.revision, 6);  // saved over the copy it was loaded at
});

test('a save refused for an older copy: told apart from other refusals, reloaded keeping the dishes picked here', () => {
  const cases = [
    [409, L.CHANGED_TEXT, true],
    [409, 'This bill is already printed. Ask the cashier to change it.', false],
    [400, L.CHANGED_TEXT, false],
    [undefined, 'offline', false],
  ];
  for (const [status, text, want] of cases) assert.equal(L.isChangedElsewhere(status, text), want, `${status} ${text}`);

  // Loaded: Paneer Tikka ×2 sent; here one more Paneer and a new rice. Meanwhile
  // the counter added Naan. Lines already on the order come as the counter now
  // has them; the new line stays.
  const loaded = { id: 12, revision: 3, items: [{ id: 30, itemId: 1, name: 'Paneer Tikka', price: 25000, taxRate: 5, addons: [], qty: 2, kotQty: 2, note: '' }] };
  const cart = L.cartFromOrder(loaded, key);
  L.addLine(cart, paneer, null, [], null, key());
  const rice1 = L.addLine(cart, rice, rice.variants[0], [], null, key());
  const now = { id: 12, revision: 4, items: [...loaded.items,
    { id: 31, itemId: 5, name: 'Butter Naan', price: 6000, taxRate: 5, addons: [], qty: 2, kotQty: 0, note: '' }] };
  const next = L.reloadKeepingNew(now, cart, key);
  assert.deepEqual(next.cart.map((l) => [l.id ?? null, l.name, l.qty]), [[30, 'Paneer Tikka', 2], [31, 'Butter Naan', 2], [null, 'Jeera Rice', 1]]);
  assert.equal(next.cart[2], rice1);
  assert.equal(next.baseline, L.signature(L.cartFromOrder(now, key)));
  assert.equal(L.isDirty(next.cart, false, next.baseline), true);  // the rice still to save
  assert.equal(L.sendPayload(now, 9, next.cart).revision, 4);
});

test('a refusal about the order held here: a closed or missing bill sends the phone back to the tables', () => {
  const cases = [
    [404, 'This bill is closed at the counter.', true],
    [404, 'Order 12 was not found.', true],
    [409, 'This bill is already printed. Ask the cashier to change it.', false],
    [409, L.CHANGED_TEXT, false],
    [undefined, 'offline', false],
  ];
  for (const [status, text, want] of cases) assert.equal(L.isOrderGone(status), want, `${status} ${text}`);
});

test('a refused PIN shows the counter\'s sentence, a PIN no one has "Wrong PIN"', () => {
  const cases = [
    [403, 'Change the first owner PIN at the counter before phones can sign in.', 'Change the first owner PIN at the counter before phones can sign in.'],
    [429, 'Too many wrong PINs. Try again in 5 minutes.', 'Too many wrong PINs. Try again in 5 minutes.'],
    [403, 'Captain access is turned off on the counter PC.', 'Captain access is turned off on the counter PC.'],
    [undefined, 'Wrong PIN', 'Wrong PIN'],
    [401, 'Wrong PIN', 'Wrong PIN'],
    [403, '', 'Wrong PIN'],
  ];
  for (const [status, text, want] of cases) assert.equal(L.pinRefusalText(status, text), want, `${status} ${text}`);
});

test('after a save that went through and a KOT that did not, a retry asks only for the KOT', () => {
  const saved = { id: 12, items: [{ id: 30, itemId: 1, name: 'Paneer Tikka', price: 25000, taxRate: 5, addons: [], qty: 2, kotQty: 0, note: '' },
    { id: 31, itemId: 1, name: 'Old', price: 1, taxRate: 5, addons: [], qty: 0, kotQty: 1, note: '' }] };
  const cart = L.cartFromOrder(saved, key);
  assert.deepEqual(cart.map((l) => [l.id, l.qty, l.kotQty]), [[30, 2, 0]]);
  const awaiting = { orderId: 12, signature: L.signature(cart) };
  assert.deepEqual(L.sendSteps(true, saved, cart, awaiting), ['kot']);
  assert.equal(L.isDirty(cart, true, awaiting.signature), true);  // the button stays on
  L.addLine(cart, paneer, null, [], null, key());
  assert.deepEqual(L.sendSteps(true, saved, cart, awaiting), ['save', 'kot']);
  assert.deepEqual(L.sendSteps(true, null, [], null), ['save', 'kot']);
  assert.deepEqual(L.sendSteps(false, saved, cart, null), ['save']);
});

test('menu rows: sellable, prices from the lowest size, search by name or code', () => {
  assert.equal(L.isSellable(paneer), true);
  assert.equal(L.isSellable({ ...paneer, available: false }), false);
  assert.equal(L.isSellable({ ...rice, variants: rice.variants.map((v) => ({ ...v, available: false })) }), false);
  assert.deepEqual(L.rowPrice(rice, { markupType: 'percent', markupValue: 10 }), { from: true, price: 11000 });
  const items = [{ ...paneer, categoryId: 1, shortCode: 'PT' }, { ...rice, categoryId: 2, shortCode: 'JR' }];
  const categories = [{ id: 1, active: true }, { id: 2, active: false }];
  assert.deepEqual(L.searchItems(items, categories, '').map((i) => i.id), [1]);
  assert.deepEqual(L.searchItems(items, categories, ' jr ').map((i) => i.id), [2]);
  assert.deepEqual(L.searchItems(items, categories, 'ice').map((i) => i.id), [2]);
  assert.deepEqual(L.searchItems(items, categories, 'TIK').map((i) => i.id), [1]);
});

test('add-on groups: a full group drops its first choice; a short required group stops', () => {
  const groups = L.groupsForItem([
    { id: 5, name: 'Dips', minSelect: 1, maxSelect: 1, addons: '[{"id":1,"name":"Mint","price":0},{"id":2,"name":"Garlic","price":500}]' },
    { id: 6, name: 'Extras', minSelect: 0, maxSelect: 2, addons: '[{"id":3,"name":"Cheese","price":3000},{"id":4,"name":"Onion","price":0},{"id":7,"name":"Egg","price":1500}]' },
    { id: 8, name: 'Other', minSelect: 0, maxSelect: 0, addons: null },
  ], { addonGroupIds: [6, 5] });
  assert.deepEqual(groups.map((g) => g.id), [5, 6]);
  const dips = groups[0];
  const extras = groups[1];
  const chosen = {};
  assert.deepEqual(L.missingChoice(groups, chosen), { group: 'Dips', n: 1 });
  chosen[5] = L.toggleAddon([], dips, 1);
  chosen[5] = L.toggleAddon(chosen[5], dips, 2);
  assert.deepEqual(chosen[5], [2]);
  chosen[6] = L.toggleAddon(L.toggleAddon(L.toggleAddon([], extras, 7), extras, 3), extras, 4);
  assert.deepEqual(chosen[6], [4, 7]);
  assert.equal(L.missingChoice(groups, chosen), null);
  assert.deepEqual(L.chosenAddons(groups, chosen), [{ name: 'Garlic', price: 500 }, { name: 'Onion', price: 0 }, { name: 'Egg', price: 1500 }]);
  assert.deepEqual(L.parseAddons('not json'), []);
});

test('tables: states, the running list oldest first, the stored area', () => {
  assert.equal(L.tableState({ orderId: null }, true), 'free');
  assert.equal(L.tableState({ orderId: 1, status: 'printed', pendingKot: true }, true), 'printed');
  assert.equal(L.tableState({ orderId: 1, status: 'running', pendingKot: true }, true), 'kot');
  assert.equal(L.tableState({ orderId: 1, status: 'running', pendingKot: true }, false), 'running');
  const tables = [{ id: 1, orderId: 5, startedAt: '2026-01-05 12:30:00' }, { id: 2, orderId: null }, { id: 3, orderId: 6, startedAt: '2026-01-05 09:05:00' }];
  assert.deepEqual(L.runningTables(tables).map((x) => x.id), [3, 1]);
  assert.equal(L.pickArea([{ id: 4 }, { id: 7 }], '7'), 7);
  assert.equal(L.pickArea([{ id: 4 }, { id: 7 }], '9'), 4);
  assert.equal(L.pickArea([], '9'), null);
});

test('quick notes join with a comma', () => {
  assert.equal(L.appendQuickNote('', 'Jain'), 'Jain');
  assert.equal(L.appendQuickNote('No onion', 'Jain'), 'No onion, Jain');
});
