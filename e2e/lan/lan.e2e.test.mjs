// One waiter's evening in the real program: sign in on the captain app, take
// an order at a table, send the KOT, see it on the kitchen display and mark it
// ready, while the cashier's page hears of each step; the first owner PIN
// signs no phone in, and a bill the counter closes sends the phone that holds
// it back to the tables. The dish and the waiter
// carry markup in their names, which must show as text. Along the way: every
// tap target of a 360 × 740 phone is at least 44 × 44 px, axe-core finds
// nothing serious, and the kitchen display applies only the newest answer.
// Everything runs on 127.0.0.1 against `lumvaro --headless` in a fresh data
// directory.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import http from 'node:http';
import { accessibilityProblems, motionLeft } from '../accessibility.mjs';
import { freePort, launchBrowser, orderInput, ownerPin, shots, smallTapTargets, startProgram } from '../harness.mjs';

const DISH = '<img src=x onerror=alert(1)>';
const WAITER = '<img src=x onerror=alert(2)>';
const WAITER_PIN = '5791';
// A second waiter, who joins with a new phone later in the evening.
const NEW_WAITER = 'Meera';
const NEW_WAITER_PIN = '6284';
const FIRST_PIN_REFUSED = 'Change the first owner PIN at the counter before phones can sign in.';
const PHONE = { viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true };

// The cashier's page: the bridge's event stream, collected in order.
function listenToEvents(program) {
  const events = [];
  const req = http.get({ host: '127.0.0.1', port: program.port, path: `/events?token=${program.token}` }, (res) => {
    let buffer = '';
    res.setEncoding('utf8');
    res.on('data', (chunk) => {
      buffer += chunk;
      let end;
      while ((end = buffer.indexOf('\n\n')) >= 0) {
        const block = buffer.slice(0, end);
        buffer = buffer.slice(end + 2);
        const name = /^event: (.*)$/m.exec(block);
        const data = /^data: (.*)$/m.exec(block);
        if (name) events.push({ name: name[1], data: data ? data[1] : '' });
      }
    });
  });
  req.on('error', () => {});
  return { events, close: () => req.destroy() };
}

async function waitFor(check, what, ms = 10000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

// A page that records what markup in a name could do: a dialog opened, an
// image element made, a script error.
async function watchedPage(browser, options) {
  const page = await browser.newPage(options);
  const harm = [];
  page.on('dialog', (dialog) => { harm.push('dialog: ' + dialog.message()); dialog.dismiss().catch(() => {}); });
  page.on('pageerror', (error) => harm.push('script error: ' + error));
  const noHarm = async () => {
    const images = await page.locator('img').count();
    assert.deepEqual(harm, []);
    assert.equal(images, 0, 'no element was made from a name');
  };
  return { page, noHarm };
}

async function expectAccessible(page, where) {
  assert.equal(await accessibilityProblems(page), '', 'axe-core on ' + where);
}

async function expectThumbSized(page, where) {
  assert.deepEqual(await smallTapTargets(page), [], 'tap targets under 44 × 44 px on ' + where);
}

test('a waiter sends a KOT from the captain app and the kitchen marks it ready', { timeout: 240000 }, async (t) => {
  const home = mkdtempSync(join(tmpdir(), 'lumvaro-e2e-home-'));
  const lanPort = await freePort();
  let program = await startProgram({ HOME: home });
  let browser;
  let listener;
  t.after(async () => {
    if (listener) listener.close();
    if (browser) await browser.close();
    await program.stop();
    rmSync(home, { recursive: true, force: true });
  });

  // The service starts with the program: switch it on and start again. A
  // waiter and a dish carry markup in their names.
  await program.call('save_settings', { settings: { lan_enabled: '1', lan_port: String(lanPort) } });
  const owner = await program.call('login', { pin: ownerPin });
  await program.call('save_user', { user: { name: WAITER, role: 'captain', active: true, permissions: '' }, pin: WAITER_PIN, editorId: owner.id });
  await program.call('save_user', { user: { name: NEW_WAITER, role: 'captain', active: true, permissions: '' }, pin: NEW_WAITER_PIN, editorId: owner.id });
  const paneer = (await program.call('list_items')).find((item) => item.name === 'Paneer Tikka');
  await program.call('save_item', { item: { ...paneer, id: null, name: DISH, shortCode: 'XSS', variants: [], addonGroupIds: [] } });
  program = await program.restart();
  const base = `http://127.0.0.1:${lanPort}`;
  await waitFor(async () => {
    try { return (await fetch(base + '/manifest.webmanifest')).status === 200; } catch (e) { return false; }
  }, 'the restaurant-network service on port ' + lanPort);
  listener = listenToEvents(program);

  browser = await launchBrowser();
  const { page: phone, noHarm: phoneUnharmed } = await watchedPage(browser, PHONE);

  // Sign in on the keypad: the PIN printed in the README opens no phone.
  await phone.goto(base + '/');
  await phone.getByRole('button', { name: '1', exact: true }).waitFor();
  await expectThumbSized(phone, 'the PIN pad');
  await expectAccessible(phone, 'the PIN pad');
  await phone.getByRole('button', { name: 'Delete last digit' }).waitFor();
  for (const digit of ownerPin) await phone.getByRole('button', { name: digit, exact: true }).click();
  await phone.getByRole('alert').getByText(FIRST_PIN_REFUSED, { exact: true }).waitFor();
  await phone.screenshot({ path: join(shots, 'captain-first-pin.png') });
  await waitFor(() => phone.locator('#dots i.on').count().then((n) => n === 0), 'the typed digits to clear');
  for (const digit of WAITER_PIN) await phone.getByRole('button', { name: digit, exact: true }).click();
  const t1 = phone.getByRole('button', { name: /^T1\b/ });
  await t1.waitFor();
  await phone.getByText(WAITER + ' · ', { exact: false }).waitFor();

  // The phone is remembered: its right PIN gave it a long-lived key that no
  // script reads, and its browser sends the key with every request after.
  const key = (await phone.context().cookies()).find((c) => c.name === 'lumvaro_device');
  assert.ok(key, 'the phone was given its key');
  assert.equal(key.httpOnly, true);
  assert.equal(key.sameSite, 'Strict');
  assert.ok(key.expires * 1000 > Date.now() + 300 * 24 * 3600 * 1000, 'the key lasts long');
  assert.equal(await phone.evaluate(() => document.cookie), '', 'no script of the page reads the key');
  const sentKeys = [];
  phone.on('request', (request) => {
    if (new URL(request.url()).pathname.startsWith('/api/')) sentKeys.push(request.allHeaders().then((h) => h.cookie ?? ''));
  });
  await expectThumbSized(phone, 'the tables with the install tip');
  await expectAccessible(phone, 'the tables');

  // Take an order at T1: Paneer Tikka with an extra, and the dish named in markup.
  await t1.click();
  const search = phone.getByRole('searchbox', { name: 'Search dish or code' });
  await search.fill('Paneer Tikka');
  await phone.getByRole('button', { name: 'Add Paneer Tikka', exact: true }).click();
  const addons = phone.getByRole('dialog', { name: 'Paneer Tikka' });
  await addons.waitFor();
  assert.ok(await addons.evaluate((node) => node.contains(document.activeElement)), 'the sheet takes focus');
  await expectThumbSized(phone, 'the add-on sheet');
  await addons.getByRole('button', { name: /\+₹/ }).first().click();
  await addons.getByRole('button', { name: /^Add item/ }).click();
  await search.fill('XSS');
  await phone.getByRole('button', { name: 'Add ' + DISH, exact: true }).click();
  await phone.getByText(DISH, { exact: true }).waitFor();
  const cartbar = phone.getByRole('button', { name: /View cart/ });
  await cartbar.waitFor();
  assert.match(await cartbar.textContent(), /2 new items · 2 total/);
  await expectThumbSized(phone, 'the menu with a stepper');
  await expectAccessible(phone, 'the order screen');
  await phone.screenshot({ path: join(shots, 'captain-order.png') });

  // The cart sheet: a dialog named by its table, every control thumb-sized.
  await cartbar.click();
  const cart = phone.getByRole('dialog', { name: 'Table T1' });
  const send = cart.getByRole('button', { name: 'Send KOT to kitchen' });
  await send.waitFor();
  await cart.getByRole('group', { name: DISH }).getByRole('button', { name: 'One more ' + DISH }).click();
  await cart.getByRole('group', { name: DISH }).getByText('2', { exact: true }).waitFor();
  await cart.getByRole('button', { name: 'One less ' + DISH }).click();
  await expectThumbSized(phone, 'the cart sheet');
  await expectAccessible(phone, 'the cart sheet');
  // The phone asked for less motion: the sheet and the screens behind it do not slide.
  assert.deepEqual(await motionLeft(phone), [], 'motion on the cart sheet');
  await phone.screenshot({ path: join(shots, 'captain-cart.png') });

  // A note for the dish, then back to the cart.
  await cart.getByRole('button', { name: 'Add note for ' + DISH }).click();
  const note = phone.getByRole('dialog', { name: 'Note for kitchen' });
  await note.getByRole('button', { name: 'Less oil' }).click();
  await expectThumbSized(phone, 'the note sheet');
  await note.getByRole('button', { name: 'Save note' }).click();
  await cart.getByText('📝 Less oil').waitFor();

  // Escape closes a sheet and gives focus back to what opened it.
  await phone.keyboard.press('Escape');
  await cart.waitFor({ state: 'detached' });
  assert.ok(await cartbar.evaluate((node) => node === document.activeElement), 'focus is back on the cart bar');
  await cartbar.click();
  await send.click();
  const toast = phone.getByRole('status').getByText(/sent to kitchen/);
  await toast.waitFor();
  assert.equal(await toast.textContent(), 'KOT #1 sent to kitchen ✓');
  await phone.locator('#order').waitFor({ state: 'hidden' });
  await waitFor(async () => /running/.test(await t1.getAttribute('class')), 'T1 to show as running');
  await phoneUnharmed();
  const sent = await Promise.all(sentKeys);
  assert.ok(sent.length >= 2, 'the order and its KOT went out');
  assert.deepEqual(sent.filter((cookie) => !cookie.includes(`lumvaro_device=${key.value}`)), [], 'every request carried the key');

  // The cashier's page heard of the order and the KOT.
  await waitFor(() => listener.events.some((e) => e.name === 'lan-kot'), 'the lan-kot event');
  const names = listener.events.map((e) => e.name);
  assert.deepEqual(names.slice(0, 4), ['lan-order', 'data-changed', 'lan-kot', 'data-changed']);
  const order = JSON.parse(listener.events[0].data);
  assert.equal(order.tableName, 'T1');
  assert.equal(order.waiterName, WAITER);
  const kot = JSON.parse(listener.events[2].data);
  assert.equal(kot.kotNo, 1);
  assert.deepEqual(kot.items.map((i) => i.name).sort(), [DISH, 'Paneer Tikka'].sort());

  // The kitchen display on a phone: the card shows the names as text, the
  // add-on apart from the remark.
  const { page: kitchen, noHarm: kitchenUnharmed } = await watchedPage(browser, PHONE);
  await kitchen.goto(base + '/kds');
  await expectAccessible(kitchen, 'the kitchen PIN screen');
  await kitchen.getByLabel('PIN', { exact: true }).fill(ownerPin);
  await kitchen.getByRole('button', { name: 'Open display' }).click();
  await kitchen.getByText(FIRST_PIN_REFUSED, { exact: true }).waitFor();
  await kitchen.getByLabel('PIN', { exact: true }).fill(WAITER_PIN);
  await kitchen.getByRole('button', { name: 'Open display' }).click();
  const card = kitchen.getByRole('article').filter({ has: kitchen.getByRole('heading', { name: 'Table T1' }) });
  await card.waitFor();
  await card.getByText('KOT #1 · ' + WAITER, { exact: true }).waitFor();
  await card.getByText('1× ' + DISH).waitFor();
  await card.getByText('📝 Less oil', { exact: true }).waitFor();
  const paneerLine = card.getByRole('listitem').filter({ hasText: 'Paneer Tikka' });
  assert.match(await paneerLine.locator('.addons').textContent(), /^\+/);
  assert.equal(await paneerLine.locator('.note').count(), 0, 'an add-on is not shown as a remark');
  const rows = await kitchen.locator('header').evaluate((header) => {
    const boxes = Array.from(header.children).map((c) => c.getBoundingClientRect()).filter((b) => b.height).sort((a, b) => a.top - b.top);
    let count = 0;
    let bottom = -Infinity;
    for (const box of boxes) {
      if (box.top >= bottom - 1) { count++; bottom = box.bottom; } else bottom = Math.max(bottom, box.bottom);
    }
    return count;
  });
  assert.ok(rows <= 2, `the kitchen header takes ${rows} rows`);
  await expectThumbSized(kitchen, 'the kitchen display');
  await expectAccessible(kitchen, 'the kitchen display');
  await kitchen.screenshot({ path: join(shots, 'kitchen-new.png') });

  // A failed tap says so, and the card stays as it was.
  const start = card.getByRole('button', { name: /^Start · Table T1/ });
  await kitchen.route('**/api/kds/*', (route) => route.abort());
  await start.click();
  await kitchen.getByRole('status').getByText('No connection: the order was not changed. Try again.').waitFor();
  await kitchen.unroute('**/api/kds/*');
  assert.equal(await start.isEnabled(), true, 'the button can be tapped again');

  // An older answer landing after a newer one is dropped: hold one poll's
  // answer (the card still new), mark the card ready, then let the old answer in.
  let held = null;
  let release;
  const released = new Promise((r) => { release = r; });
  await kitchen.route('**/api/kds', async (route) => {
    if (held) return route.continue();
    held = route;
    const answer = await route.fetch();
    await released;
    await route.fulfill({ response: answer });
  });
  await waitFor(() => held, 'a poll of the kitchen display', 10000);
  await card.getByRole('button', { name: /^Ready · Table T1/ }).click();
  const served = card.getByRole('button', { name: /^Served ✓ · Table T1/ });
  await served.waitFor();
  release();
  await kitchen.waitForTimeout(500);
  assert.equal(await served.isVisible(), true, 'the older answer did not bring the card back to new');
  await kitchen.unroute('**/api/kds');

  // A poll leaves an unchanged card as it is, focus included.
  await served.focus();
  await kitchen.waitForTimeout(4500);
  assert.ok(await served.evaluate((node) => node === document.activeElement), 'focus stays on the card after a poll');
  await kitchen.screenshot({ path: join(shots, 'kitchen-ready.png') });
  await kitchenUnharmed();
  await waitFor(async () => {
    const { kots, more } = await (await fetch(base + '/api/kds', { headers: { 'x-pin': WAITER_PIN } })).json();
    return kots.length === 1 && kots[0].status === 'ready' && more === 0;
  }, 'the KOT to be ready on the counter');

  // The rest of the evening's board, sent from the counter: a table with a
  // long dish and a note, and a pick-up.
  const menu = new Map((await program.call('list_items')).map((item) => [item.name, item]));
  const tables = new Map((await program.call('table_status')).map((row) => [row.name, row.id]));
  const boards = [];
  for (const [fields, lines] of [
    [{ tableId: tables.get('T2') }, [['Paneer Butter Masala', 2, 'less spicy, no onion, gravy on the side'], ['Butter Naan', 4]]],
    [{ orderType: 'takeaway' }, [['Veg Crispy', 1], ['Masala Chaas', 2]]],
  ]) {
    const saved = await program.call('save_order', { input: orderInput(fields, lines.map(([name, qty, remark]) => [menu.get(name), qty, remark])) });
    boards.push({ order: saved, kot: await program.call('send_kot', { orderId: saved.id }) });
  }
  await kitchen.getByRole('heading', { name: 'Pick Up' }).waitFor();

  // T2 wants one naan fewer: its ticket shows three, and the take-back is a
  // notice naming that ticket, with one button and no step of the cooking,
  // counted as no work.
  const [tableTwo] = boards;
  const lessened = (await program.call('get_order', { id: tableTwo.order.id })).items.map((item) => ({
    id: item.id, itemId: item.itemId, name: item.name, price: item.price, taxRate: item.taxRate, note: item.note,
    qty: item.name === 'Butter Naan' ? 3 : item.qty,
  }));
  await program.call('save_order', { input: { ...orderInput({ tableId: tables.get('T2') }), id: tableTwo.order.id, items: lessened } });
  const naanBack = await program.call('send_kot', { orderId: tableTwo.order.id });
  const naanNotice = kitchen.getByRole('article').filter({ has: kitchen.getByRole('button', { name: `Got it · Table T2 · KOT #${naanBack.kotNo}`, exact: true }) });
  await naanNotice.getByText(`Taken back from KOT #${tableTwo.kot.kotNo}`, { exact: true }).waitFor();
  await naanNotice.locator('.item.cancel').filter({ hasText: '✕1× Butter Naan' }).waitFor();
  assert.equal(await naanNotice.getByRole('button').count(), 1, 'no Start, Ready or Served on a take-back');
  const tableTwoTicket = kitchen.getByRole('article').filter({ has: kitchen.getByRole('button', { name: `Start · Table T2 · KOT #${tableTwo.kot.kotNo}`, exact: true }) });
  await tableTwoTicket.getByText('3× Butter Naan').waitFor();
  await waitFor(async () => (await kitchen.locator('#pending').textContent()) === '2 pending', 'the header to count the work alone');
  await kitchen.evaluate(() => document.fonts.ready);
  await kitchen.screenshot({ path: join(shots, 'kitchen-naan-taken-back.png'), fullPage: true });
  await kitchen.getByRole('button', { name: 'मराठी' }).click();
  await kitchen.getByText(`KOT #${tableTwo.kot.kotNo} मधून परत घेतले`, { exact: true }).waitFor();
  await kitchen.evaluate(() => document.fonts.ready);
  await kitchen.screenshot({ path: join(shots, 'kitchen-naan-taken-back-mr.png'), fullPage: true });
  await kitchen.getByRole('button', { name: 'EN' }).click();
  await naanNotice.getByRole('button', { name: `Got it · Table T2 · KOT #${naanBack.kotNo}`, exact: true }).click();
  await naanNotice.waitFor({ state: 'detached' });

  // The counter cancels the bill while the phone holds it: the phone's send
  // says so and goes back to the tables.
  await t1.click();
  await phone.getByText(`#${order.orderId} · `, { exact: false }).waitFor();
  const takeBack = await program.call('cancel_order', { orderId: order.orderId, reason: 'Guests left' });
  // The kitchen display no longer offers the cancelled order's food: its
  // ticket leaves, and the one taking the dishes back says so in the
  // kitchen's words, with one button and no step of the cooking.
  const tableOne = kitchen.getByRole('article').filter({ has: kitchen.getByRole('heading', { name: 'Table T1' }) });
  const clear = tableOne.getByRole('button', { name: `Got it · Table T1 · KOT #${takeBack.kotNo}`, exact: true });
  await clear.waitFor();
  assert.equal(await tableOne.count(), 1, 'one card for the cancelled order');
  await tableOne.getByText('Cancelled: do not make', { exact: true }).waitFor();
  await tableOne.locator('.item.cancel').filter({ hasText: '✕1× ' + DISH }).waitFor();
  assert.equal(await tableOne.getByRole('button').count(), 1, 'no Start, Ready or Served on it');
  assert.equal(await kitchen.locator('#pending').textContent(), '2 pending', 'the header counts the live tickets alone');
  // Whoever works one state sees it too.
  await kitchen.getByRole('group', { name: 'Orders' }).getByRole('button', { name: 'Ready', exact: true }).click();
  await clear.waitFor();
  assert.equal(await kitchen.getByRole('article').count(), 1, 'under Ready only the cancelled order shows');
  await kitchen.getByRole('group', { name: 'Orders' }).getByRole('button', { name: 'All', exact: true }).click();
  await kitchen.getByRole('heading', { name: 'Pick Up' }).waitFor();
  await expectThumbSized(kitchen, 'the kitchen display with a cancelled order');
  await expectAccessible(kitchen, 'the kitchen display with a cancelled order');
  // On the kitchen's tablet, in both languages.
  await kitchen.setViewportSize({ width: 1024, height: 640 });
  await kitchen.evaluate(() => document.fonts.ready);
  await kitchen.screenshot({ path: join(shots, 'kitchen-take-back.png') });
  await kitchen.getByRole('button', { name: 'मराठी' }).click();
  const tableOneMr = kitchen.getByRole('article').filter({ has: kitchen.getByRole('heading', { name: 'टेबल T1' }) });
  await tableOneMr.getByRole('button', { name: `समजले · टेबल T1 · KOT #${takeBack.kotNo}`, exact: true }).waitFor();
  await tableOneMr.getByText('रद्द: बनवू नका', { exact: true }).waitFor();
  await expectAccessible(kitchen, 'the kitchen display with a cancelled order in मराठी');
  await kitchen.evaluate(() => document.fonts.ready);
  await kitchen.screenshot({ path: join(shots, 'kitchen-take-back-mr.png') });
  await kitchen.getByRole('button', { name: 'EN' }).click();
  await kitchen.setViewportSize(PHONE.viewport);
  // Seen: the card goes, for the counter too, and the live tickets stay.
  await clear.click();
  await tableOne.waitFor({ state: 'detached' });
  await kitchen.getByRole('heading', { name: 'Table T2' }).waitFor();
  const left = await (await fetch(base + '/api/kds', { headers: { 'x-pin': WAITER_PIN } })).json();
  assert.deepEqual(left.kots.map((kot) => kot.cancelsOrder), [false, false], 'the counter lists the live tickets alone');
  await kitchenUnharmed();

  // An evening busier than a screen holds: the display shows the oldest
  // tickets it is sent and says how many more wait, in either language.
  for (let i = 0; i < 60; i++) {
    const saved = await program.call('save_order', { input: orderInput({ orderType: 'takeaway' }, [[menu.get('Masala Chaas'), 1]]) });
    await program.call('send_kot', { orderId: saved.id });
  }
  await kitchen.getByText('2 more tickets waiting', { exact: true }).waitFor();
  assert.equal(await kitchen.getByRole('article').count(), 60, 'the tickets a screen is sent');
  await kitchen.getByRole('heading', { name: 'Table T2' }).waitFor();
  await expectAccessible(kitchen, 'the kitchen display with more tickets waiting');
  await kitchen.evaluate(() => document.fonts.ready);
  await kitchen.screenshot({ path: join(shots, 'kitchen-more-waiting.png') });
  await kitchen.getByRole('button', { name: 'मराठी' }).click();
  await kitchen.getByText('आणखी 2 तिकिटे थांबली आहेत', { exact: true }).waitFor();
  await kitchen.getByRole('button', { name: 'EN' }).click();
  await kitchenUnharmed();
  await search.fill('XSS');
  await phone.getByRole('button', { name: 'One more ' + DISH, exact: true }).click();
  await cartbar.click();
  await send.click();
  await phone.getByRole('status').getByText('This bill is closed at the counter.', { exact: true }).waitFor();
  await phone.locator('#order').waitFor({ state: 'hidden' });
  await waitFor(async () => !/running|kot|printed/.test(await t1.getAttribute('class')), 'T1 to show as free');
  await phone.screenshot({ path: join(shots, 'captain-bill-closed.png') });
  await phoneUnharmed();

  // A new waiter's phone opens the address the counter's dialog shows: it
  // keeps the admission code for the code's life, in a cookie no script
  // reads, and its first right PIN gives it its own key.
  const { code, seconds } = await program.call('lan_admission');
  const { page: newcomer, noHarm: newcomerUnharmed } = await watchedPage(browser, PHONE);
  await newcomer.goto(`${base}/?admit=${code}`);
  // The page takes the code out of the address bar and the history entry
  // once the cookie holds it.
  await waitFor(async () => !newcomer.url().includes('admit='), 'the admission code to leave the address');
  assert.equal(new URL(newcomer.url()).search, '');
  const admit = (await newcomer.context().cookies()).find((c) => c.name === 'lumvaro_admit');
  assert.ok(admit, 'the admission code was kept');
  assert.equal(admit.value, code);
  assert.equal(admit.httpOnly, true);
  assert.equal(admit.sameSite, 'Strict');
  assert.ok(admit.expires * 1000 <= Date.now() + seconds * 1000 + 5000, 'the cookie lasts no longer than the code');
  await newcomer.getByRole('button', { name: '1', exact: true }).waitFor();
  for (const digit of NEW_WAITER_PIN) await newcomer.getByRole('button', { name: digit, exact: true }).click();
  await newcomer.getByText(NEW_WAITER + ' · ', { exact: false }).waitFor();
  const newKey = (await newcomer.context().cookies()).find((c) => c.name === 'lumvaro_device');
  assert.ok(newKey && newKey.value !== key.value, 'the new phone has a key of its own');
  await newcomerUnharmed();
});
