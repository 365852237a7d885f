// The counter at work in Debian's Chromium against the real program: tables
// taken and sent to the kitchen, bills printed and settled, a part payment, a
// cashier's cancel with a manager's PIN, move and merge, and a waiter's KOT
// from a phone. Two loopback printers stand in for the bill printer and the
// kitchen station and keep every job's bytes.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import {
  assert,
  counterPage,
  fakePrinter,
  focusSettled,
  freePort,
  launchBrowser,
  orderInput,
  ownerPin,
  pageAddress,
  phoneClient,
  shots,
  startProgram,
  stepRunner,
  until,
  untilStill,
} from './harness.mjs';

const kCashierName = 'Meena';
const kChangedElsewhereMr = 'ही ऑर्डर दुसऱ्या डिव्हाइसवर बदलली आहे. ती पुन्हा लोड केली आहे: तपासून पुन्हा सेव्ह करा.';
const kCashierPin = '2468';
// Phones sign in as a waiter: the first owner PIN opens the counter only.
const kWaiterName = 'Ravi';
const kWaiterPin = '5791';
const kDrawerPulse = Buffer.from([0x1b, 0x70]);

const billPrinter = await fakePrinter();
const kitchenPrinter = await fakePrinter();
const lanPort = await freePort();

// The restaurant-network service reads its settings at start: set them, then start again.
let program = await startProgram();
await program.call('save_settings', {
  settings: {
    printer_type: 'lan',
    printer_host: '127.0.0.1',
    printer_port: String(billPrinter.port),
    print_kot: '1',
    lan_enabled: '1',
    lan_port: String(lanPort),
    // Settling goes straight back to the floor.
    whatsapp_bill: 'off',
  },
});
const stationId = await program.call('crud_save', {
  table: 'printers',
  row: { name: 'Kitchen', host: '127.0.0.1', port: kitchenPrinter.port, paperWidth: 48 },
});
const starters = (await program.call('list_categories')).find((category) => category.name === 'Starters');
await program.call('save_category', { category: { ...starters, printerId: stationId } });
program = await program.restart();

// The program may be started again on its data half-way: every call goes to the one running now.
const call = (command, args) => program.call(command, args);
const firstOwner = await call('login', { pin: ownerPin });
await call('save_user', { user: { name: kWaiterName, role: 'captain', active: true, permissions: '' }, pin: kWaiterPin, editorId: firstOwner.id });
let { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('billing');
const lanBase = `http://127.0.0.1:${lanPort}`;

// ----- reading the printers

const text = (job) => job.toString('latin1');
/** The jobs that arrived after `since` jobs; a bare connection (a status probe) is no job. */
const jobsAfter = (printer, since) => printer.jobs.slice(since).filter((job) => job.length > 0);
const marks = () => ({ bill: billPrinter.jobs.length, kitchen: kitchenPrinter.jobs.length });

/** Waits for a job after `since` whose text holds every one of `words`. */
async function jobWith(printer, since, words, ms = 8000) {
  const until = Date.now() + ms;
  for (;;) {
    const job = jobsAfter(printer, since).find((candidate) => words.every((word) => text(candidate).includes(word)));
    if (job) return job;
    if (Date.now() > until) {
      const seen = jobsAfter(printer, since).map((candidate) => JSON.stringify(text(candidate).replace(/[^\x20-\x7e]+/g, ' ').slice(0, 200)));
      throw new Error(`no print job with ${words.join(', ')}; jobs: ${seen.join(' | ') || 'none'}`);
    }
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function noNewJobs(since, ms = 1500) {
  await new Promise((r) => setTimeout(r, ms));
  const bill = jobsAfter(billPrinter, since.bill).length;
  const kitchen = jobsAfter(kitchenPrinter, since.kitchen).length;
  assert(bill === 0 && kitchen === 0, `expected nothing printed, got ${bill} bill and ${kitchen} kitchen jobs`);
}

// ----- reading the program

const tableRow = async (name) => (await call('table_status')).find((row) => row.name === name);
const today = () => {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
};
const itemsByName = new Map((await call('list_items')).map((item) => [item.name, item]));
const tableIds = new Map((await call('table_status')).map((row) => [row.name, row.id]));

/** A dine-in order input for a table: `lines` are [item name, quantity, note?]. */
function dineInInput(tableName, lines, more = {}) {
  return orderInput(
    { tableId: tableIds.get(tableName), ...more },
    lines.map(([name, qty, note]) => [itemsByName.get(name), qty, note]),
  );
}

/** A running dine-in order made straight through the bridge, for the steps that start from one. */
const runningOrder = (tableName, lines) => call('save_order', { input: dineInInput(tableName, lines) });

const lineNames = (order) => order.items.filter((line) => line.qty > 0).map((line) => `${line.name}×${line.qty}`).sort();

/** A waiter phone's request to the restaurant-network service; answers the JSON reply. */
const phoneCall = phoneClient(lanPort, kWaiterPin);

let page;
try {
  const opened = await counterPage(browser);
  ({ page } = opened);
  const { pageErrors, typePin } = opened;
  setPage(page);

  // ----- the page

  const banner = page.getByRole('banner');
  const login = async (pin) => {
    await page.getByText(/enter your PIN|तुमचा PIN टाका/).waitFor();
    await typePin(pin);
    await banner.waitFor();
  };
  const toBrand = () => banner.getByRole('button', { name: /^Lumvaro/ }).click();
  // Toasts are read out from the one polite status region of the window.
  const toasts = page.getByRole('status').and(page.locator('[aria-live="polite"]'));
  const toast = (words) => toasts.getByText(words).first().waitFor();
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const tableTile = (name) => page.getByRole('button', { name: new RegExp(`^${escape(name)}(?!\\d)`) });
  const onFloor = () => tableTile('T1').waitFor();
  const search = page.getByRole('textbox', { name: /Search the menu|मेनूमध्ये शोधा/ });
  const openTable = async (name) => {
    await onFloor();
    await tableTile(name).click();
    await page.getByText(`Table ${name}`, { exact: true }).waitFor();
    await page.getByRole('navigation', { name: 'Menu categories' }).getByRole('button').first().waitFor();
  };
  /** A cart line, found by its quantity field (named after the dish in either language). */
  const cartLine = (name) => page.getByRole('textbox', { name: new RegExp(escape(name)) });
  const cartLines = page.getByRole('textbox', { name: /^Quantity of |ची संख्या$/ });
  /** The dishes of the cart in their order, named among `dishes`. */
  const cartDishes = async (dishes) =>
    (await cartLines.evaluateAll((fields) => fields.map((field) => field.getAttribute('aria-label')))).map(
      (label) => dishes.find((dish) => label.includes(dish)) ?? label,
    );
  const searchAndEnter = async (words) => {
    await search.fill(words);
    await search.press('Enter');
  };
  const dialog = (title) => page.getByRole('dialog', { name: title });
  /** A phone with the captain app, the waiter signed in (in Marathi when asked) and at `order`'s table of the Non AC area. */
  const phoneAt = async (table, order, language = 'English') => {
    const phone = await browser.newPage({ viewport: { width: 360, height: 740 }, isMobile: true, hasTouch: true });
    phone.on('pageerror', (error) => pageErrors.push(`phone: ${error}`));
    await phone.goto(lanBase + '/');
    if (language !== 'English') await phone.getByRole('button', { name: language }).click();
    for (const digit of kWaiterPin) await phone.getByRole('button', { name: digit, exact: true }).click();
    await phone.getByRole('button', { name: /^Non AC/ }).click();
    await phone.getByRole('button', { name: new RegExp(`^${table}(?!\\d)`) }).click();
    await phone.getByText(`#${order.id} ·`).waitFor();
    return phone;
  };
  const closedDialogs = () => page.getByRole('dialog').first().waitFor({ state: 'detached' });

  /** The roles of what a cashier taps or types into: on a counter's touch screen each is at least 44 px either way. */
  const kTapRoles = ['button', 'link', 'radio', 'checkbox', 'switch', 'textbox', 'searchbox', 'spinbutton', 'combobox', 'tab', 'menuitem'];

  /** Every control within `scope`, found by role, whose hit area is under 44 px either way, as "role name: w × h". */
  async function smallControls(scope) {
    const small = [];
    for (const role of kTapRoles) {
      const found = await scope.getByRole(role).evaluateAll(
        (controls, role) =>
          controls.flatMap((control) => {
            // A radio or a tick box is tapped anywhere on the label around it.
            const hit = (role === 'radio' || role === 'checkbox') && control.closest('label') ? control.closest('label') : control;
            const box = hit.getBoundingClientRect();
            if (box.width >= 43.5 && box.height >= 43.5) return [];
            const name = control.getAttribute('aria-label') || hit.textContent.trim() || control.tagName;
            return [`${role} ${name}: ${Math.round(box.width)} × ${Math.round(box.height)}`];
          }),
        role,
      );
      small.push(...found);
    }
    return small;
  }

  const openOrder = async (name) => (await tableRow(name)).orderId;
  const kStateLabels = { blank: 'Available', running: 'Running', kot: 'KOT pending', printed: 'Bill printed' };
  /** Waits until the floor shows the table in that state (blank, running, kot, printed). */
  const tileState = (name, state) =>
    page.getByRole('button', { name: new RegExp(`^${escape(name)}(?!\\d).*${kStateLabels[state]}$`) }).waitFor();
  const toastText = async (pattern) => {
    const shown = toasts.getByText(pattern).first();
    await shown.waitFor();
    return shown.textContent();
  };
  const expectNoAccessibilityProblems = async (where) => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', `${where}:\n${problems}`);
  };

  /** Chooses a language in the user menu of the header. */
  const chooseLanguage = async (name) => {
    await banner.getByRole('button', { name: /Owner/ }).click();
    await page.getByRole('menu').getByRole('button', { name }).click();
  };

  /**
   * The phone adds Sweet Lassi to a table's order while the counter holds the
   * order with its own unsaved Butter Naan and misses the news (its read is
   * lost, as when the change comes while it is busy). The counter's save is
   * refused as a conflict with the program's sentence (`translated`, where the
   * page speaks another language), the screen shows both dishes, and saving
   * again keeps both.
   */
  async function staleSaveAtCounter(tableName, translated, shot) {
    const order = await runningOrder(tableName, [['Dal Tadka', 1]]);
    // The toasts of the steps before would cover the refusal in the picture.
    await toasts.getByText(/./).first().waitFor({ state: 'detached', timeout: 8000 });
    await toBrand();
    await page.getByRole('button', { name: /Refresh|रिफ्रेश/ }).click();
    await tableTile(tableName).click();
    await cartLine('Dal Tadka').waitFor();
    await searchAndEnter('bn');
    await cartLine('Butter Naan').waitFor();

    let missed;
    const refreshLost = new Promise((done) => (missed = done));
    await page.route('**/ipc/get_order', async (route) => {
      await route.abort();
      missed();
    });
    const copy = await phoneCall('GET', `/api/order/${order.id}`);
    const lassi = dineInInput(tableName, [['Sweet Lassi', 1]]).items;
    await phoneCall('POST', '/api/order', { ...dineInInput(tableName, []), id: order.id, items: [...copy.items, ...lassi], revision: copy.revision });
    await refreshLost;
    await page.unroute('**/ipc/get_order');

    // The page knows the refusal by the kind the program names beside it, and shows its sentence.
    const refused = page.waitForResponse((answer) => answer.url().endsWith('/ipc/save_order') && answer.status() === 400);
    await page.keyboard.press('F5');
    const answer = await refused;
    assert(answer.headers()['x-lumvaro-error-kind'] === 'conflict', `a save over an older copy is a conflict: ${answer.headers()['x-lumvaro-error-kind']}`);
    await toast(translated ?? (await answer.json()));
    await cartLine('Sweet Lassi').waitFor();
    const shown = await cartDishes(['Dal Tadka', 'Sweet Lassi', 'Butter Naan']);
    assert(JSON.stringify(shown) === JSON.stringify(['Dal Tadka', 'Sweet Lassi', 'Butter Naan']), `the cart holds both dishes: ${shown}`);
    const stored = await call('get_order', { id: order.id });
    assert(JSON.stringify(lineNames(stored)) === JSON.stringify(['Dal Tadka×1', 'Sweet Lassi×1']), `nothing written by the refused save: ${lineNames(stored)}`);
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, shot) });

    await page.keyboard.press('F5');
    await onFloor();
    const saved = await call('get_order', { id: order.id });
    const want = ['Butter Naan×1', 'Dal Tadka×1', 'Sweet Lassi×1'];
    assert(JSON.stringify(lineNames(saved)) === JSON.stringify(want), `both dishes saved: ${lineNames(saved)}`);
  }

  /** A screenshot once the toasts of the steps before are gone (they would cover it). */
  const shoot = async (name) => {
    await toasts.getByText(/./).first().waitFor({ state: 'detached', timeout: 8000 });
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, name) });
  };

  /** The counter's kitchen screen shows a cancelled order's ticket once, in the kitchen's words, with one button. */
  const cancelledAtTheKitchen = async (where, says, button) => {
    const card = page.getByRole('article', { name: new RegExp(`^${where} · KOT #\\d+$`) });
    await card.getByText(says, { exact: true }).waitFor();
    const buttons = await card.getByRole('button').allTextContents();
    assert(buttons.length === 1 && buttons[0] === button, `one button, ${button}: ${JSON.stringify(buttons)}`);
  };

  let t1Order;

  await step('the owner logs in; the floor shows every table', async () => {
    await page.goto(url);
    await login(ownerPin);
    await onFloor();
    const tables = await call('table_status');
    for (const { name } of tables) await tableTile(name).waitFor();
    await tableTile('T1').waitFor();
    await tileState('T1', 'blank');
  });

  await step('T1 takes items by tile (with an add-on), by search and by short code with a quantity', async () => {
    await openTable('T1');
    await page.getByRole('button', { name: /^Paneer Tikka/ }).click();
    const picker = dialog(/Paneer Tikka/);
    await picker.waitFor();
    await expectNoAccessibilityProblems('the item picker');
    const small = await smallControls(picker);
    assert(small.length === 0, `the item picker's controls under 44 px: ${small.join(', ')}`);
    await picker.getByRole('button', { name: /Extra Cheese/ }).click();
    await picker.getByRole('button', { name: 'Add item' }).click();
    await closedDialogs();
    await searchAndEnter('veg cr');
    await cartLine('Veg Crispy').waitFor();
    assert((await search.inputValue()) === '', 'the search text is cleared after adding');
    await search.fill('2*bn');
    await page.getByText('Adding 2 at once').waitFor();
    await search.press('Enter');
    await cartLine('Butter Naan').waitFor();
    assert((await cartLine('Butter Naan').inputValue()) === '2', 'two Butter Naan');
    await page.getByText(/^\+Extra Cheese \(\+/).waitFor();
    assert((await cartLines.count()) === 3, 'three lines');
    // 290 + 210 + 2 × 60 = 620, GST 31: 651.
    await page.getByText(/^₹651(\.00)?$/).first().waitFor();
    // A counter is often a touch screen: each control of a cart line is a full tap target.
    const cart = page.getByRole('complementary');
    const controls = [
      cart.getByRole('button', { name: 'Remove Butter Naan', exact: true }),
      cart.getByRole('button', { name: 'One less Butter Naan', exact: true }),
      cartLine('Butter Naan'),
      cart.getByRole('button', { name: 'One more Butter Naan', exact: true }),
      cart.getByRole('button', { name: 'Note for Butter Naan', exact: true }),
    ];
    for (const control of controls) {
      const box = await control.boundingBox();
      assert(box && box.width >= 44 && box.height >= 44, `a cart control is 44 px: ${await control.evaluate((el) => el.outerHTML.slice(0, 80))} ${JSON.stringify(box)}`);
    }
  });

  await step('KOT+Print sends KOT #1: Starters to the kitchen station, the rest to the bill printer', async () => {
    const since = marks();
    await page.keyboard.press('F2');
    await toast('KOT #1 sent');
    await onFloor();
    const kitchen = await jobWith(kitchenPrinter, since.kitchen, ['KOT #1', 'Paneer Tikka', 'Veg Crispy']);
    assert(!text(kitchen).includes('Butter Naan'), 'the bread is not on the kitchen ticket');
    writeFileSync(join(shots, 'kot-kitchen-job.bin'), kitchen);
    const bill = await jobWith(billPrinter, since.bill, ['KOT #1', 'Butter Naan']);
    assert(!text(bill).includes('Veg Crispy') && !text(bill).includes('Paneer Tikka'), 'the starters are not on the bill printer ticket');
    const row = await tableRow('T1');
    t1Order = row.orderId;
    assert(t1Order && row.pendingKot === false, 'T1 has an order with nothing pending');
    await tileState('T1', 'running');
    const order = await call('get_order', { id: t1Order });
    assert(order.items.every((line) => line.kotQty === line.qty), 'every line sent');
  });

  await step('Print Bill (F3) prints the tax invoice and marks the order printed', async () => {
    await openTable('T1');
    await cartLine('Butter Naan').waitFor();
    const since = marks();
    await page.keyboard.press('F3');
    const shown = await toastText(/^Bill .+ printed$/);
    await onFloor();
    const printedBill = await jobWith(billPrinter, since.bill, ['TAX INVOICE', 'GRAND TOTAL', 'Paneer Tikka', 'Butter Naan']);
    writeFileSync(join(shots, 'bill-job.bin'), printedBill);
    assert(!printedBill.includes(kDrawerPulse), 'no drawer kick for a printed bill');
    assert(jobsAfter(kitchenPrinter, since.kitchen).length === 0, 'no KOT: nothing was unsent');
    const order = await call('get_order', { id: t1Order });
    assert(order.status === 'printed' && order.billNo, `printed with a bill number, got ${order.status}`);
    assert(shown === `Bill ${order.billNo} printed`, `toast ${shown}`);
    assert(text(printedBill).includes(order.billNo), 'the bill number is on the paper');
    await tileState('T1', 'printed');
  });

  await step('settling the printed, unchanged bill in cash prints nothing and frees T1', async () => {
    await openTable('T1');
    await cartLine('Butter Naan').waitFor();
    const since = marks();
    await page.keyboard.press('F4');
    const shown = await toastText(/^Bill .+ settled$/);
    await onFloor();
    await noNewJobs(since);
    const order = await call('get_order', { id: t1Order });
    assert(order.status === 'paid', `paid, got ${order.status}`);
    assert(shown === `Bill ${order.billNo} settled`, `the same bill settled, toast ${shown}`);
    assert(order.payments.length === 1 && order.payments[0].mode === 'cash' && order.payments[0].amount === order.total, 'one cash payment of the total');
    assert((await tableRow('T1')).orderId == null, 'T1 is free in the program');
    await tileState('T1', 'blank');
  });

  await step('a pick-up order settled in cash at once prints its bill with the drawer pulse', async () => {
    await onFloor();
    await page.getByRole('button', { name: 'Pick Up', exact: true }).click();
    await page.getByRole('radio', { name: 'Pick Up', checked: true }).waitFor();
    await searchAndEnter('sl');
    await cartLine('Sweet Lassi').waitFor();
    // A pick-up's bill has its charges link as well.
    const small = await smallControls(page.getByRole('main'));
    assert(small.length === 0, `the pick-up's controls under 44 px: ${small.join(', ')}`);
    const since = marks();
    await page.keyboard.press('F4');
    await toast('settled');
    await onFloor();
    const bill = await jobWith(billPrinter, since.bill, ['TAX INVOICE', 'GRAND TOTAL', 'Sweet Lassi']);
    assert(bill.includes(kDrawerPulse), 'the cash bill kicks the drawer (ESC p)');
    writeFileSync(join(shots, 'bill-cash-job.bin'), bill);
    // Sent to the kitchen before settling: the lassi has no station, so its KOT is on the bill printer, first.
    const kot = await jobWith(billPrinter, since.bill, ['KOT #', 'Sweet Lassi']);
    assert(billPrinter.jobs.indexOf(kot) < billPrinter.jobs.indexOf(bill), 'the KOT prints before the bill');
    assert(!kot.includes(kDrawerPulse), 'a KOT never opens the drawer');
    assert(jobsAfter(kitchenPrinter, since.kitchen).length === 0, 'nothing for the kitchen station');
  });

  await step('a part payment of 300 cash and 200 UPI settles a 500 rupee bill', async () => {
    // Without GST, 10 Masala Chaas make exactly 500 rupees. Settings are read when the page starts.
    await call('save_settings', { settings: { gst_enabled: '0' } });
    try {
      await partPayment();
    } finally {
      await call('save_settings', { settings: { gst_enabled: '1' } });
    }
  });

  async function partPayment() {
    await page.reload();
    await login(ownerPin);
    await openTable('T2');
    await searchAndEnter('10*mc');
    await cartLine('Masala Chaas').waitFor();
    await page.keyboard.press('Alt+4');
    await page.getByRole('radiogroup', { name: 'Payment mode' }).getByRole('radio', { name: 'Part', exact: true, checked: true }).waitFor();
    await page.keyboard.press('F4');
    const part = dialog('Part payment');
    await part.waitFor();
    const settle = part.getByRole('button', { name: /^Settle / });
    assert((await settle.textContent()) === 'Settle ₹500.00', `Settle ₹500.00, got ${await settle.textContent()}`);
    await part.getByLabel('Cash', { exact: true }).fill('300');
    await part.getByLabel('UPI', { exact: true }).fill('199');
    await part.getByRole('status').filter({ hasText: 'Remaining' }).waitFor();
    assert(await settle.isDisabled(), 'Settle disabled at 499');
    await part.getByLabel('UPI', { exact: true }).fill('200');
    await part.getByRole('status').filter({ hasText: 'Fully paid' }).waitFor();
    assert(await settle.isEnabled(), 'Settle enabled at 500');
    const since = marks();
    await settle.click();
    await toast('settled');
    await onFloor();
    const bill = await jobWith(billPrinter, since.bill, ['GRAND TOTAL', 'Masala Chaas']);
    assert(bill.includes(kDrawerPulse), 'cash was part of it: the drawer opens');
    const settled = (await call('list_orders', { from: today(), to: today(), status: null })).filter((row) => row.tableName === 'T2');
    assert(settled.length === 1, `one T2 order, got ${settled.length}`);
    const t2 = await call('get_order', { id: settled[0].id });
    assert(t2.tableName === 'T2' && t2.total === 50000, `T2 order of 500 rupees, got ${t2.tableName} ${t2.total}`);
    assert(t2.paymentMode === 'part' && t2.status === 'paid', `part and paid, got ${t2.paymentMode} ${t2.status}`);
    const payments = t2.payments.map((p) => `${p.mode} ${p.amount}`).sort();
    assert(JSON.stringify(payments) === JSON.stringify(['cash 30000', 'upi 20000']), `payments ${payments}`);
  }

  await step("a cashier's cancel needs the manager's PIN, is audited, and takes the dishes back from the kitchen", async () => {
    const owner = await call('login', { pin: ownerPin });
    await call('save_user', { user: { name: kCashierName, role: 'cashier', active: true, permissions: '' }, pin: kCashierPin, editorId: owner.id });
    const order = await runningOrder('T6', [['Dal Tadka', 1], ['Butter Roti', 2], ['Paneer Tikka', 1]]);
    const sent = await call('send_kot', { orderId: order.id });
    assert(sent && sent.items.length === 3, `the kitchen has the order: ${JSON.stringify(sent)}`);
    // Printed at once by a counter window: the kitchen has it on paper, so a cancel has something to stop.
    const slip = await call('claim_kot_print', { kotId: sent.id, when: 'asked' });
    assert(slip?.kot?.items.length === 3, `all of it to print: ${JSON.stringify(slip)}`);
    await call('report_kot_print', { kotId: sent.id, claim: slip.claim, unprinted: null });
    await page.reload();
    await login(kCashierPin);
    await openTable('T6');
    await cartLine('Dal Tadka').waitFor();
    await page.getByRole('button', { name: 'Cancel order' }).click();
    const reason = dialog('Cancel order');
    await reason.waitFor();
    // A reason longer than the program stores is refused before anyone is asked to approve it.
    await reason.getByRole('textbox').fill('Customer left. '.repeat(34));
    await reason.getByText('A reason may have at most 500 characters; this one has 509.').waitFor();
    const confirm = reason.getByRole('button', { name: 'Cancel order' });
    assert((await confirm.getAttribute('aria-disabled')) === 'true', 'a reason of 509 characters cannot be confirmed');
    await confirm.evaluate((button) => button.click());
    assert((await page.getByRole('heading', { name: 'Manager approval' }).count()) === 0, 'no approval is asked for it');
    await shoot('cancel-reason-too-long-en.png');
    await reason.getByRole('textbox').fill('Customer left');
    await reason.getByRole('button', { name: 'Cancel order' }).click();
    await page.getByRole('heading', { name: 'Manager approval' }).waitFor();
    const since = marks();
    await typePin(ownerPin);
    await toast(`Order #${order.id} cancelled`);
    await onFloor();
    const cancelled = await call('get_order', { id: order.id });
    assert(cancelled.status === 'cancelled', `cancelled, got ${cancelled.status}`);
    // One ticket takes every dish back, each part at its dish's printer, and the kitchen screen lists it.
    const kots = await call('list_kots', { orderId: order.id });
    const takeBack = kots.at(-1);
    assert(kots.length === 2 && takeBack.items.every((item) => item.qty < 0), `a ticket taking the dishes back: ${JSON.stringify(kots)}`);
    await jobWith(kitchenPrinter, since.kitchen, [`KOT #${takeBack.kotNo}`, 'CANCEL Paneer Tikka']);
    await jobWith(billPrinter, since.bill, [`KOT #${takeBack.kotNo}`, 'CANCEL Dal Tadka', 'CANCEL Butter Roti']);
    // The kitchen screens offer none of the order as food: its own ticket leaves, the taking back shows as such.
    const kitchenList = (await call('kds_list')).kots;
    assert(kitchenList.some((kot) => kot.id === takeBack.id && kot.cancelsOrder), 'the kitchen screen lists the ticket as the cancel\'s');
    assert(!kitchenList.some((kot) => kot.id === kots[0].id), 'the cancelled order\'s own ticket is no food to make');
    const entries = (await call('list_audit', { from: today(), to: today() })).filter((row) => row.orderId === order.id);
    assert(entries.length === 1, `one audit entry for the order, got ${JSON.stringify(entries)}`);
    const [entry] = entries;
    assert(entry.action === 'cancel' && entry.detail === 'Customer left' && entry.amount === order.total, `the cancel, its reason and amount: ${JSON.stringify(entry)}`);
    assert(entry.userName === kCashierName && entry.approvedByName === 'Owner', `cashier approved by the owner: ${JSON.stringify(entry)}`);
    assert((await tableRow('T6')).orderId == null, 'T6 is free');
    await page.keyboard.press('Control+L');
    await login(ownerPin);
  });

  await step('a dish split off to a new bill stays on the kitchen screen when its first bill is cancelled, until the new bill is', async () => {
    const order = await runningOrder('G2', [['Paneer Tikka', 1], ['Veg Crispy', 1]]);
    const sent = await call('send_kot', { orderId: order.id });
    const vegCrispy = order.items.find((item) => item.name === 'Veg Crispy');
    const splitOff = await call('split_order', { orderId: order.id, lines: [{ lineId: vegCrispy.id, qty: 1 }] });
    const takeBack = await call('cancel_order', { orderId: order.id, reason: 'Guests left' });
    await banner.getByRole('button', { name: 'Kitchen' }).click();
    const ticket = page.getByRole('article', { name: `Table G2 · KOT #${sent.kotNo}`, exact: true });
    await ticket.getByText('Veg Crispy', { exact: true }).waitFor();
    assert((await ticket.getByText('Paneer Tikka').count()) === 0, 'the cancelled dish is off the ticket');
    assert((await ticket.getByRole('button', { name: 'Start' }).count()) === 1, 'the split dish is still to make');
    const cancelled = page.getByRole('article', { name: `Table G2 · KOT #${takeBack.kotNo}`, exact: true });
    await cancelled.getByText('Cancelled: do not make', { exact: true }).waitFor();
    await cancelled.getByText('Paneer Tikka', { exact: true }).waitFor();
    await cancelled.getByRole('button', { name: 'Got it' }).click();
    await cancelled.waitFor({ state: 'detached' });
    assert((await ticket.getByText('Veg Crispy', { exact: true }).count()) === 1, 'seen, the cancel leaves the split dish on the ticket');
    const last = await call('cancel_order', { orderId: splitOff.id, reason: 'Guests left' });
    await ticket.waitFor({ state: 'detached' });
    const seen = page.getByRole('article', { name: `Table G2 · KOT #${last.kotNo}`, exact: true });
    await seen.getByRole('button', { name: 'Got it' }).click();
    await seen.waitFor({ state: 'detached' });
    await toBrand();
    await onFloor();
  });

  await step("a guest's take-back shows once on the kitchen screen: its ticket shows what is left, the take-back is a notice naming it, no work, in English and मराठी", async () => {
    const order = await runningOrder('G3', [['Paneer Butter Masala', 2, 'less spicy, no onion, gravy on the side'], ['Butter Naan', 4], ['Veg Biryani', 1]]);
    const sent = await call('send_kot', { orderId: order.id });
    const lessened = order.items.map((item) => ({
      id: item.id, itemId: item.itemId, name: item.name, price: item.price, taxRate: item.taxRate, note: item.note,
      qty: item.name === 'Paneer Butter Masala' ? 1 : item.qty,
    }));
    await call('save_order', { input: { ...dineInInput('G3', []), id: order.id, items: lessened } });
    const takeBack = await call('send_kot', { orderId: order.id });
    const header = await call('header_status');
    await banner.getByRole('button', { name: 'Kitchen' }).click();
    const ticket = page.getByRole('article', { name: `Table G3 · KOT #${sent.kotNo}`, exact: true });
    await ticket.getByText('Paneer Butter Masala', { exact: true }).waitFor();
    assert((await ticket.locator('.kitchen-kot-qty').first().textContent()) === '1×', 'the ticket shows the one still wanted');
    const notice = page.getByRole('article', { name: `Table G3 · KOT #${takeBack.kotNo}`, exact: true });
    await notice.getByText(`Taken back from KOT #${sent.kotNo}`, { exact: true }).waitFor();
    const buttons = await notice.getByRole('button').allTextContents();
    assert(buttons.length === 1 && buttons[0] === 'Got it', `one button, Got it: ${JSON.stringify(buttons)}`);
    const work = (await call('kds_list')).kots.filter((kot) => !kot.notice).length;
    assert(header.kotsNew + header.kotsPreparing + header.kotsReady === work, `the header counts the work alone: ${JSON.stringify(header)}`);
    await shoot('kitchen-take-back-en.png');
    await expectNoAccessibilityProblems('the kitchen screen with a take-back');
    // A change of language goes back to the floor.
    await chooseLanguage('मराठी');
    try {
      await banner.getByRole('button', { name: 'किचन' }).click();
      const noticeMr = page.getByRole('article', { name: `टेबल G3 · KOT #${takeBack.kotNo}`, exact: true });
      await noticeMr.getByText(`KOT #${sent.kotNo} मधून परत घेतले`, { exact: true }).waitFor();
      await noticeMr.getByRole('button', { name: 'समजले' }).waitFor();
      await shoot('kitchen-take-back-mr.png');
    } finally {
      await chooseLanguage('English');
    }
    await banner.getByRole('button', { name: 'Kitchen' }).click();
    await notice.getByRole('button', { name: 'Got it' }).click();
    await notice.waitFor({ state: 'detached' });
    await call('cancel_order', { orderId: order.id, reason: 'Guests left' });
    await page.getByRole('article', { name: /^Table G3 · KOT #\d+$/ }).getByRole('button', { name: 'Got it' }).click();
    await toBrand();
    await onFloor();
  });

  await step('an NC bill, a credit bill and a discount asked on a new pick-up each name their order in the audit log', async () => {
    const auditOf = async (action) => (await call('list_audit', { from: today(), to: today() })).filter((row) => row.action === action);
    /** A new pick-up with a lassi, not saved yet. */
    const newPickUp = async () => {
      await onFloor();
      await page.getByRole('button', { name: 'Pick Up', exact: true }).click();
      await page.getByRole('radio', { name: 'Pick Up', checked: true }).waitFor();
      await searchAndEnter('sl');
      await cartLine('Sweet Lassi').waitFor();
    };
    const cases = [
      [
        'nc',
        async () => {
          await page.keyboard.press('Alt+6');
          await page.keyboard.press('F4');
          const reason = dialog('Complimentary (NC) bill');
          await reason.getByRole('textbox').fill('Owner guest');
          await reason.getByRole('button', { name: 'Save as NC' }).click();
          await toast(/saved as NC/);
        },
        (order) => order.isNc && order.status === 'paid',
      ],
      [
        'credit',
        async () => {
          await page.keyboard.press('F6');
          const customer = page.getByRole('dialog');
          await customer.getByLabel(/^Mobile/).fill('9876501234');
          await customer.getByRole('button', { name: 'Save', exact: true }).click();
          await closedDialogs();
          await page.keyboard.press('Alt+5');
          await page.keyboard.press('F4');
          await toast(/saved as credit/);
        },
        (order) => order.isCredit && order.status === 'paid',
      ],
      [
        'discount',
        async () => {
          await page.keyboard.press('F7');
          const discount = dialog('Discount / offer');
          await discount.getByLabel('Discount', { exact: true }).fill('10');
          await discount.getByRole('button', { name: 'Apply discount' }).click();
          await closedDialogs();
          await page.keyboard.press('F5');
          await toast(/on hold/);
        },
        (order) => order.discountValue === 10 && order.status === 'running',
      ],
    ];
    for (const [action, approve, done] of cases) {
      const before = new Set((await auditOf(action)).map((row) => row.id));
      await newPickUp();
      await approve();
      await onFloor();
      const added = (await auditOf(action)).filter((row) => !before.has(row.id));
      assert(added.length === 1, `one new ${action} audit entry, got ${JSON.stringify(added)}`);
      const [entry] = added;
      assert(entry.orderId != null, `the ${action} entry names its order: ${JSON.stringify(entry)}`);
      const order = await call('get_order', { id: entry.orderId });
      assert(order.orderType === 'takeaway' && lineNames(order).join() === 'Sweet Lassi×1' && done(order), `the ${action} entry names the pick-up it was for: ${JSON.stringify(order).slice(0, 300)}`);
    }
  });

  await step('a coupon is refused below its minimum, and taken off with a sentence when dishes taken off leave the bill below it; the bill is saved, printed and settled without it', async () => {
    // ₹50 off a bill of ₹400 or more; the screen reads the offers when it opens.
    const coupon = await call('crud_save', { table: 'coupons', row: { code: 'FEST50', kind: 'flat', value: 50, minBill: 40000, autoApply: 0, active: 1 } });
    try {
      await onFloor();
      await page.getByRole('button', { name: 'Pick Up', exact: true }).click();
      await page.getByRole('radio', { name: 'Pick Up', checked: true }).waitFor();
      await searchAndEnter('vc');
      await cartLine('Veg Crispy').waitFor();
      const discountDialog = dialog('Discount / offer');
      const applyFest = async () => {
        await page.keyboard.press('F7');
        await focusSettled(discountDialog);
        await discountDialog.getByRole('textbox', { name: 'Coupon code' }).fill('FEST50');
        await discountDialog.getByRole('button', { name: 'Apply', exact: true }).click();
      };
      // One Veg Crispy, ₹210: refused.
      await applyFest();
      await discountDialog.getByRole('alert').getByText('Needs a bill of ₹400.00+', { exact: true }).waitFor();
      await page.keyboard.press('Escape');
      await closedDialogs();
      await searchAndEnter('2*vc');
      await until(async () => (await cartLine('Veg Crispy').inputValue()) === '3', 'three Veg Crispy');
      await applyFest();
      await closedDialogs();
      const cart = page.getByRole('complementary');
      await cart.getByRole('button', { name: /^Offer FEST50/ }).waitFor();
      const totals = page.locator('.bill-totals');
      await totals.getByText('-₹50.00', { exact: true }).waitFor();

      const sentence = 'Coupon FEST50 taken off: it needs a bill of ₹400.00+';
      await cart.getByRole('button', { name: 'One less Veg Crispy' }).click();
      // ₹420 still reaches ₹400.
      await totals.getByText('-₹50.00', { exact: true }).waitFor();
      assert((await page.getByText(sentence).count()) === 0, 'no sentence while the bill reaches the minimum');
      await cart.getByRole('button', { name: 'One less Veg Crispy' }).click();
      await page.getByText(sentence, { exact: true }).waitFor();
      await cart.getByRole('button', { name: /^Discount/ }).waitFor();
      // ₹210 and 5 % GST, no discount: ₹220.50, rounded.
      await page.locator('.bill-totals-total').getByText('₹221.00', { exact: true }).waitFor();
      await untilStill(page);
      await shoot('billing-coupon-taken-off-en.png');

      const since = marks();
      await page.keyboard.press('F4');
      await toast('settled');
      await onFloor();
      const bill = await jobWith(billPrinter, since.bill, ['GRAND TOTAL', 'Veg Crispy']);
      writeFileSync(join(shots, 'bill-coupon-taken-off-job.bin'), bill);
      assert(!text(bill).includes('FEST50') && text(bill).includes('Rs 221.00'), 'the printed bill has no coupon and its total is 221.00');
      const orders = await call('list_orders', { from: today(), to: today(), status: null });
      const order = await call('get_order', { id: Math.max(...orders.map((row) => row.id)) });
      const got = [order.couponCode, order.discountAmount, order.total, order.status, order.payments.map((p) => `${p.mode} ${p.amount}`).join()];
      assert(JSON.stringify(got) === JSON.stringify(['', 0, 22100, 'paid', 'cash 22100']), `saved and settled without the coupon: ${JSON.stringify(got)}`);
    } finally {
      await call('crud_delete', { table: 'coupons', id: coupon });
    }
  });

  await step('the audit log shows the approved cancel with who approved it, and each NC and credit bill once', async () => {
    await banner.getByRole('button', { name: 'Reports' }).click();
    await page.getByRole('heading', { name: 'Reports', level: 1 }).waitFor();
    await page.getByRole('tab', { name: 'Audit', exact: true }).click();
    const panel = page.getByRole('tabpanel');
    await panel.getByRole('button', { name: /^Cancelled\s*1$/ }).click();
    const cancelled = panel.getByRole('row').filter({ hasText: 'Customer left' });
    await cancelled.getByRole('cell', { name: kCashierName, exact: true }).waitFor();
    await cancelled.getByRole('cell', { name: 'Owner', exact: true }).waitFor();
    await shoot('audit-approved-cancel-en.png');
    await panel.getByRole('button', { name: /^NC \/ credit\s*2$/ }).click();
    await panel.getByRole('row').filter({ hasText: 'Owner guest' }).waitFor();
    await panel.getByRole('row').filter({ hasText: '9876501234' }).waitFor();
    await shoot('audit-approved-actions-en.png');
    await toBrand();
    await onFloor();
  });

  await step('Save & Settle with the bill printer off settles at the first press, says so in the cashier’s words, goes back to the floor, and the KOT and bill wait in the header, in a second window, through a reload and a restart, until printed there once the printer is back', async () => {
    // A printer switched off: its address refuses connections until it is switched on again.
    const switchedOff = await fakePrinter();
    const off = switchedOff.port;
    await switchedOff.close();
    let back = null;
    await call('save_settings', { settings: { printer_port: String(off) } });
    try {
      for (const [language, settledWords, shot, alertsShot] of [
        ['English', /is settled and saved, but the bill printer printed neither KOT #\d+ nor the bill, or only part of the KOT\. Check what came out, and that the printer is switched on, connected and has paper, then print both from the alerts at the top of the screen\./, 'printer-off-settled-en.png', 'printer-off-alerts-en.png'],
        ['मराठी', /सेटल होऊन सेव्ह झाले आहे, पण बिल प्रिंटरने KOT #\d+ आणि बिल दोन्हीही छापले नाहीत, किंवा KOT चा काही भागच छापला\. .*स्क्रीनच्या वरच्या सूचनांमधून दोन्ही छापा\./, 'printer-off-settled-mr.png', 'printer-off-alerts-mr.png'],
      ]) {
        // Settings are read when the page starts.
        await page.reload();
        await login(ownerPin);
        if (language !== 'English') {
          await chooseLanguage(language);
          // The shell is built again in the new language: a press before that lands on the old one.
          await banner.getByText('मालक', { exact: true }).last().waitFor();
        }
        await onFloor();
        await page.getByRole('button', { name: /^(Pick Up|पिक-अप)$/ }).click();
        await searchAndEnter('sl');
        await cartLine('Sweet Lassi').waitFor();
        const refusals = [];
        const seen = (answer) => {
          if (answer.url().includes('/ipc/') && answer.status() === 400) refusals.push(answer);
        };
        page.on('response', seen);
        await page.keyboard.press('F4');
        const said = await toastText(settledWords);
        await onFloor();
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: join(shots, shot) });
        assert(!/os error|Connection refused|not reachable/i.test(said), `no system words on screen: ${said}`);
        const no = said.match(/(?:Bill|बिल) (\S+) /)[1];
        const settled = (await call('list_orders', { from: today(), to: today(), status: null })).find((row) => row.billNo === no);
        assert(settled && settled.status === 'paid', `bill ${no} is settled: ${JSON.stringify(settled)}`);
        // The printer was asked once: after the KOT failed, the bill was not sent to it again.
        const printerRefusals = await Promise.all(refusals.map(async (r) => [r.url(), await r.json()]));
        assert(printerRefusals.length === 1 && printerRefusals[0][0].endsWith('/ipc/print_escpos'), `one refused print: ${JSON.stringify(printerRefusals)}`);
        // A second F4 on the floor settles nothing and is never told the order is already paid.
        await page.keyboard.press('F4');
        await new Promise((r) => setTimeout(r, 500));
        page.off('response', seen);
        assert(refusals.length === 1, `nothing else refused after the second F4: ${refusals.length}`);
        assert((await toasts.getByText(/already paid/).count()) === 0, 'never "Order is already paid."');

        // Long after the toast has gone, the KOT and the bill wait in the header's alerts.
        const kotNo = said.match(/KOT #(\d+)/)[1];
        await toasts.getByText(settledWords).waitFor({ state: 'detached' });
        const english = language === 'English';
        const alertsOf = async (where) => {
          await where.getByRole('banner').getByRole('button', { name: /^(Alerts|सूचना):/ }).click();
          const alerts = where.getByRole('dialog', { name: /^(Alerts|सूचना)$/ });
          const entries = {
            alerts,
            printKot: alerts.getByRole('button', { name: english ? `Print KOT #${kotNo}` : `KOT #${kotNo} छापा`, exact: true }),
            printBill: alerts.getByRole('button', { name: english ? `Print Bill ${no}` : `बिल ${no} छापा`, exact: true }),
          };
          await entries.printKot.waitFor();
          await entries.printBill.waitFor();
          return entries;
        };
        const stillOff = english ? 'The bill printer still did not print it, or only part of it.' : 'बिल प्रिंटरने हे अजूनही छापले नाही, किंवा त्याचा काही भागच छापला.';
        let { alerts, printKot, printBill } = await alertsOf(page);
        await alerts.getByRole('button', { name: english ? `Dismiss KOT #${kotNo}` : `KOT #${kotNo} काढून टाका`, exact: true }).waitFor();
        await page.evaluate(() => document.fonts.ready);
        await page.screenshot({ path: join(shots, alertsShot) });
        assert((await smallControls(alerts)).length === 0, `alert controls under 44 px: ${await smallControls(alerts)}`);

        // A second counter window shows the same two, and sees what the first one's press did.
        const second = english ? await counterPage(browser) : null;
        if (second) {
          await second.page.goto(url);
          await second.page.getByText(/enter your PIN/).waitFor();
          await second.typePin(ownerPin);
          const there = await alertsOf(second.page);
          await printKot.click();
          await alerts.getByText(stillOff, { exact: false }).waitFor();
          await there.alerts.getByText(stillOff, { exact: false }).waitFor();
          assert(second.pageErrors.length === 0, second.pageErrors.join('\n'));
          await second.page.close();
        } else {
          // Still off: the press keeps the KOT and says so.
          await printKot.click();
          await alerts.getByText(stillOff, { exact: false }).waitFor();
        }
        await printKot.waitFor();

        // A reload of the page forgets neither.
        await page.reload();
        await login(ownerPin);
        await onFloor();
        ({ alerts, printKot, printBill } = await alertsOf(page));
        await alerts.getByText(stillOff, { exact: false }).waitFor();
        await untilStill(page);
        await page.screenshot({ path: join(shots, `printer-off-alerts-reloaded-${english ? 'en' : 'mr'}.png`) });

        // Nor does a restart of the program on the same data.
        program = await program.restart();
        server?.close();
        ({ url, server } = await pageAddress(program.port, program.token));
        await page.goto(url);
        await login(ownerPin);
        await onFloor();
        ({ alerts, printKot, printBill } = await alertsOf(page));
        await alerts.getByText(stillOff, { exact: false }).waitFor();

        // Switched on again: one press each prints the KOT and the bill, once, never opening the drawer, and each leaves the list.
        back = await fakePrinter({ port: off });
        await printKot.click();
        await jobWith(back, 0, [`KOT #${kotNo}`, 'Sweet Lassi']);
        await printKot.waitFor({ state: 'detached' });
        await printBill.click();
        await jobWith(back, 0, [no, 'Sweet Lassi']);
        await printBill.waitFor({ state: 'detached' });
        await new Promise((r) => setTimeout(r, 500));
        assert(jobsAfter(back, 0).length === 2, `the KOT and the bill printed once each: ${jobsAfter(back, 0).length} jobs`);
        assert(!jobsAfter(back, 0).some((job) => job.includes(kDrawerPulse)), 'printing again never opens the cash drawer');
        const left = await call('list_unprinted');
        assert(!left.entries.some((entry) => entry.key.startsWith('bill:') && entry.order.billNo === no), `bill ${no} left the list: ${JSON.stringify(left)}`);
        await page.keyboard.press('Escape');
        await back.close();
        back = null;
        if (language !== 'English') {
          await chooseLanguage('English');
          await banner.getByText('Owner', { exact: true }).last().waitFor();
        }
      }
    } finally {
      await back?.close();
      await call('save_settings', { settings: { printer_port: String(billPrinter.port) } });
      await page.reload();
      await login(ownerPin);
    }
  });

  await step('a KOT that did not print, pressed once its table moved and its order was cancelled, prints nothing and says why; the cancel’s own ticket stops at once only the dish the kitchen had on paper', async () => {
    const switchedOff = await fakePrinter();
    const off = switchedOff.port;
    await switchedOff.close();
    let back = null;
    await call('save_settings', { settings: { printer_port: String(off) } });
    try {
      await runningOrder('G3', [['Paneer Tikka', 1], ['Dal Tadka', 1]]);
      // Settings are read when the page starts.
      await page.reload();
      await login(ownerPin);
      await openTable('G3');
      await cartLine('Dal Tadka').waitFor();
      // KOT+Print: the kitchen station takes the Paneer Tikka, the bill printer refuses the Dal Tadka.
      const since = marks();
      await page.keyboard.press('F2');
      const kotNo = (await toastText(/KOT #\d+ is saved, but the bill printer did not print it/)).match(/KOT #(\d+)/)[1];
      await jobWith(kitchenPrinter, since.kitchen, [`KOT #${kotNo}`, 'Paneer Tikka']);

      // The screen stays on the order for the cashier to read why; the guests move to G4.
      await page.getByRole('button', { name: 'Move table' }).click();
      const move = dialog('Move to table');
      await move.getByRole('combobox').selectOption({ label: 'G4' });
      await move.getByRole('button', { name: 'Move', exact: true }).click();
      await toast('Moved to table G4');
      await onFloor();
      await openTable('G4');
      const cancelling = marks();
      await page.getByRole('button', { name: 'Cancel order' }).click();
      const reason = dialog('Cancel order');
      await reason.getByRole('textbox').fill('Guests left');
      await reason.getByRole('button', { name: 'Cancel order' }).click();
      await onFloor();
      // The kitchen had the Paneer Tikka on paper: the cancel's ticket stops it at its station. The Dal Tadka it
      // never had: a CANCEL line for it would take it off what the kitchen has of the table, so none prints.
      const cancelJob = text(await jobWith(kitchenPrinter, cancelling.kitchen, ['CANCEL Paneer Tikka']));
      const cancelNo = cancelJob.match(/KOT #(\d+)/)[1];
      assert(Number(cancelNo) > Number(kotNo) && !cancelJob.includes('Dal Tadka'), `the cancel's own ticket stops the Paneer Tikka alone: ${JSON.stringify(cancelJob)}`);

      // The printer is back: the KOT of a cancelled order prints nothing and leaves the alerts, saying why.
      back = await fakePrinter({ port: off });
      await banner.getByRole('button', { name: /^Alerts:/ }).click();
      const alerts = dialog('Alerts');
      assert((await alerts.getByRole('button', { name: `Print KOT #${cancelNo}`, exact: true }).count()) === 0, 'the cancel\'s own ticket printed: it waits for nothing');
      await alerts.getByRole('button', { name: `Print KOT #${kotNo}`, exact: true }).click();
      await toast(`KOT #${kotNo} was not printed: its order was cancelled.`);
      await alerts.getByRole('button', { name: `Print KOT #${kotNo}`, exact: true }).waitFor({ state: 'detached' });
      await shoot('late-kot-of-cancelled-order-en.png');
      assert(jobsAfter(back, 0).length === 0, `nothing printed for KOT #${kotNo}`);
      assert(!(await call('list_unprinted')).entries.some((entry) => entry.key.startsWith('kot:') && entry.kot.kotNo === Number(kotNo)), `KOT #${kotNo} left the list`);
      await page.keyboard.press('Escape');
    } finally {
      await back?.close();
      await call('save_settings', { settings: { printer_port: String(billPrinter.port) } });
      await page.reload();
      await login(ownerPin);
    }
  });

  await step('KOT without printing (F1) sends the KOT and prints nothing', async () => {
    await openTable('T3');
    await searchAndEnter('veg bir');
    await cartLine('Veg Biryani').waitFor();
    const since = marks();
    await page.keyboard.press('F1');
    await toast(/KOT #\d+ sent/);
    await onFloor();
    await noNewJobs(since);
    const row = await tableRow('T3');
    assert(row.orderId && row.pendingKot === false, 'T3 runs with its KOT sent');
  });

  await step('a window prints by the settings as they are when it prints: Auto-print KOT switched off, then on, through the bridge while it stays open', async () => {
    /** A pick-up of a lassi settled in cash at once; answers its KOT's number. */
    const settlePickUp = async () => {
      await onFloor();
      await page.getByRole('button', { name: 'Pick Up', exact: true }).click();
      await page.getByRole('radio', { name: 'Pick Up', checked: true }).waitFor();
      await searchAndEnter('sl');
      await cartLine('Sweet Lassi').waitFor();
      const newest = async () => Math.max(...(await call('list_orders', { from: today(), to: today(), status: null })).map((row) => row.id));
      const before = await newest();
      await page.keyboard.press('F4');
      await onFloor();
      const settled = await newest();
      assert(settled > before && (await call('get_order', { id: settled })).status === 'paid', 'the pick-up is settled');
      return (await call('list_kots', { orderId: settled })).at(-1).kotNo;
    };
    const kotJobs = (since, no) => jobsAfter(billPrinter, since.bill).filter((job) => new RegExp(`KOT #${no}(?!\\d)`).test(text(job)));
    try {
      // Another counter window, or the bridge, switches it: this window read it when it started and is not reloaded.
      await call('save_settings', { settings: { print_kot: '0' } });
      let since = marks();
      let no = await settlePickUp();
      await jobWith(billPrinter, since.bill, ['GRAND TOTAL', 'Sweet Lassi']);
      assert(kotJobs(since, no).length === 0, `KOT #${no} is not printed with Auto-print KOT switched off`);
      await call('save_settings', { settings: { print_kot: '1' } });
      since = marks();
      no = await settlePickUp();
      await jobWith(billPrinter, since.bill, [`KOT #${no}`, 'Sweet Lassi']);
      await jobWith(billPrinter, since.bill, ['GRAND TOTAL', 'Sweet Lassi']);
    } finally {
      await call('save_settings', { settings: { print_kot: '1' } });
    }
  });

  await step('typed at speed, 2*naan Enter dal Enter keeps the dal while the size picker is open', async () => {
    const naan = itemsByName.get('Butter Naan');
    const sizes = [
      { id: null, name: 'Plain', price: 6000, sort: 0, available: true },
      { id: null, name: 'Large', price: 9000, sort: 1, available: true },
    ];
    await call('save_item', { item: { ...naan, variants: sizes } });
    try {
      await onFloor();
      await page.getByRole('button', { name: 'Pick Up', exact: true }).click();
      await page.getByRole('radio', { name: 'Pick Up', checked: true }).waitFor();
      await page.getByRole('navigation', { name: 'Menu categories' }).getByRole('button').first().waitFor();
      await search.focus();
      // One key after another with no pause: the picker opens in the middle of it.
      await page.keyboard.type('2*naan');
      await page.keyboard.press('Enter');
      await page.keyboard.type('dal');
      await page.keyboard.press('Enter');
      const picker = dialog('Butter Naan');
      await picker.waitFor();
      await picker.getByRole('button', { name: /Large/ }).click();
      // The dal typed meanwhile comes next, with its own optional extras: Enter adds it plain.
      await dialog('Dal Tadka').waitFor();
      await page.keyboard.press('Enter');
      await closedDialogs();
      await cartLine('Dal Tadka').waitFor();
      assert((await cartLine('Butter Naan (Large)').inputValue()) === '2', 'two large Butter Naan');
      assert((await cartLine('Dal Tadka').inputValue()) === '1', 'one Dal Tadka');
      assert((await search.inputValue()) === '', 'the search is empty again');
      await page.keyboard.press('F4');
      await toast('settled');
      await onFloor();
    } finally {
      await call('save_item', { item: { ...naan, variants: [] } });
    }
  });

  await step('an order moves from T3 to T4, then T5 is merged into it', async () => {
    const moving = { id: await openOrder('T3') };
    const merging = await runningOrder('T5', [['Gulab Jamun', 2], ['Tandoori Roti', 3]]);
    await page.getByRole('button', { name: 'Refresh' }).click();
    await openTable('T3');
    await cartLine('Veg Biryani').waitFor();
    await page.getByRole('button', { name: 'Move table' }).click();
    const move = dialog('Move to table');
    await move.waitFor();
    await move.getByRole('combobox').selectOption({ label: 'T4' });
    await move.getByRole('button', { name: 'Move', exact: true }).click();
    await toast('Moved to table T4');
    await onFloor();
    assert((await tableRow('T4')).orderId === moving.id, 'the order is on T4');
    assert((await tableRow('T3')).orderId == null, 'T3 is free');

    await openTable('T4');
    await cartLine('Veg Biryani').waitFor();
    await page.getByRole('button', { name: 'Merge another table/bill into this one' }).click();
    const merge = dialog('Merge into this bill');
    await merge.getByRole('button', { name: /Table T5/ }).click();
    await toast('Table T5 merged');
    await cartLine('Gulab Jamun').waitFor();
    await closedDialogs();
    const merged = await call('get_order', { id: moving.id });
    const want = ['Gulab Jamun×2', 'Tandoori Roti×3', 'Veg Biryani×1'];
    assert(JSON.stringify(lineNames(merged)) === JSON.stringify(want), `T4 holds both: ${lineNames(merged)}`);
    assert((await call('get_order', { id: merging.id })).status === 'merged', 'the T5 order is merged');
    assert((await tableRow('T5')).orderId == null, 'T5 is free');
    assert((await tableRow('T4')).orderId === moving.id, 'T4 keeps its order');
  });

  await step("a waiter's KOT from a phone shows a toast and prints at the counter", async () => {
    await toBrand();
    await onFloor();
    const phone = (path, body) => phoneCall('POST', path, body);
    const order = await phone('/api/order', dineInInput('T7', [['Sweet Lassi', 2, 'less sugar']], { id: null, pax: 2 }));
    const since = marks();
    const kot = await phone(`/api/order/${order.id}/kot`, {});
    assert(kot && kot.kotNo, 'the phone got a KOT');
    await toast(`KOT #${kot.kotNo} from ${kWaiterName} · Table T7`);
    const job = await jobWith(billPrinter, since.bill, [`KOT #${kot.kotNo}`, 'Sweet Lassi']);
    assert(text(job).includes('less sugar'), 'the note is on the ticket');
    // The service announces the change: the floor shows the waiter's table without a reload.
    await tileState('T7', 'running');
  });

  await step("a waiter's KOT sent from the captain app prints once with two counter windows open, once when a window opens after it came while none was, and once across a reload", async () => {
    const order = await runningOrder('N6', [['Ice Cream', 1]]);
    const phone = await phoneAt('N6', order);
    const second = await counterPage(browser);
    /** How many tickets of KOT #`no` a printer took since `since` jobs. */
    const copiesOf = (printer, since, no) => jobsAfter(printer, since).filter((job) => new RegExp(`KOT #${no}(?!\\d)`).test(text(job))).length;
    /** Puts dishes in the phone's cart at N6. */
    const onPhone = async (dishes) => {
      if (!(await phone.locator('#order').isVisible())) {
        await phone.getByRole('button', { name: /^N6(?!\d)/ }).click();
        await phone.getByText(`#${order.id} ·`).waitFor();
      }
      for (const dish of dishes) {
        await phone.getByRole('searchbox').fill(dish);
        await phone.getByRole('button', { name: `Add ${dish}`, exact: true }).click();
      }
      await phone.getByRole('button', { name: /View cart/ }).click();
    };
    /** The waiter taps Send; answers the new KOT's number. */
    const sendFromPhone = async () => {
      const answered = phone.waitForResponse((answer) => answer.url().endsWith(`/api/order/${order.id}/kot`));
      await phone.getByRole('button', { name: 'Send KOT to kitchen' }).click();
      const answer = await answered;
      assert(answer.ok(), `the KOT was sent: ${answer.status()}`);
      await phone.locator('#order').waitFor({ state: 'hidden' });
      return (await answer.json()).kotNo;
    };
    /** The starter went to the kitchen station and the drink to the bill printer, each once, however many windows heard of it. */
    const printedOnce = async (since, no) => {
      await jobWith(kitchenPrinter, since.kitchen, [`KOT #${no}`]);
      await jobWith(billPrinter, since.bill, [`KOT #${no}`]);
      // A second window's copy would be out by now.
      await new Promise((r) => setTimeout(r, 2000));
      const copies = [copiesOf(kitchenPrinter, since.kitchen, no), copiesOf(billPrinter, since.bill, no)];
      assert(copies[0] === 1 && copies[1] === 1, `KOT #${no} printed once at the kitchen and once at the counter: ${copies}`);
      assert((await call('list_unprinted')).entries.length === 0, 'nothing waits in the alerts');
    };
    try {
      // Two counter windows: this one at work, a second one on its PIN screen.
      await second.page.goto(url);
      await second.page.getByText(/enter your PIN/).waitFor();
      await onPhone(['Veg Crispy', 'Sweet Lassi']);
      let since = marks();
      const both = await sendFromPhone();
      await printedOnce(since, both);
      assert(second.pageErrors.length === 0, second.pageErrors.join('\n'));
      await second.page.close();

      // No counter window open: the ticket waits in the program, and prints once when a window opens.
      await page.goto('about:blank');
      await onPhone(['Chicken Tikka', 'Fresh Lime Soda']);
      since = marks();
      const none = await sendFromPhone();
      await noNewJobs(since, 2000);
      await page.goto(url);
      await page.getByText(/enter your PIN/).waitFor();
      await printedOnce(since, none);

      // The only window reloads as the waiter sends.
      await onPhone(['Chicken Lollipop', 'Gulab Jamun']);
      since = marks();
      const reloading = page.reload();
      const reloaded = await sendFromPhone();
      await reloading;
      await printedOnce(since, reloaded);
      const kots = await call('list_kots', { orderId: order.id });
      assert(JSON.stringify(kots.map((kot) => kot.kotNo)) === JSON.stringify([both, none, reloaded]), `three KOTs for N6: ${kots.map((kot) => kot.kotNo)}`);
    } finally {
      await phone.close();
      await second.page.close();
      await page.goto(url);
      await login(ownerPin);
      await onFloor();
    }
  });

  await step('a dish named in Marathi reaches the kitchen ticket as a picture, the rest as text', async () => {
    const kabab = itemsByName.get('Hara Bhara Kabab');
    await call('save_item', { item: { ...kabab, name: 'हरा भरा कबाब' } });
    await toBrand();
    await openTable('T8');
    await searchAndEnter('HBK');
    await cartLine('हरा भरा कबाब').waitFor();
    const since = marks();
    await page.keyboard.press('F2');
    const job = await jobWith(kitchenPrinter, since.kitchen, ['KOT #', 'Qty  Item']);
    writeFileSync(join(shots, 'kot-marathi.bin'), job);
    // GS v 0: a raster picture; the Devanagari name must not go out as question marks.
    assert(job.includes(Buffer.from([0x1d, 0x76, 0x30])), 'the Marathi line is sent as a raster picture');
    assert(!text(job).includes('??'), 'no Devanagari letters turned into "?"');
    await onFloor();
  });

  await step('a save over an older copy at the counter is refused, reloaded with both dishes, then saved', async () => {
    await staleSaveAtCounter('N1', null, 'billing-refused-en.png');
  });

  await step('a send over an older copy on the captain app is refused, reloaded with both dishes, then sent', async () => {
    const order = await runningOrder('N3', [['Veg Biryani', 1]]);
    const phone = await phoneAt('N3', order);
    try {
      await phone.getByRole('searchbox').fill('Masala Chaas');
      await phone.getByRole('button', { name: 'Add Masala Chaas', exact: true }).click();

      // The counter adds Garlic Naan to the same order and holds it.
      await toBrand();
      await page.getByRole('button', { name: 'Refresh' }).click();
      await openTable('N3');
      await searchAndEnter('gn');
      await cartLine('Garlic Naan').waitFor();
      await page.keyboard.press('F5');
      await toast('Table N3 on hold');
      await onFloor();

      await phone.getByRole('button', { name: /View cart/ }).click();
      const refusedOnPhone = phone.waitForResponse((answer) => answer.url().endsWith('/api/order') && answer.status() === 409);
      await phone.getByRole('button', { name: 'Send KOT to kitchen' }).click();
      await phone.locator('.toast', { hasText: await (await refusedOnPhone).text() }).waitFor();
      const sheet = phone.locator('.sheet');
      for (const dish of ['Veg Biryani', 'Garlic Naan', 'Masala Chaas']) await sheet.getByText(dish, { exact: true }).waitFor();
      await phone.evaluate(() => document.fonts.ready);
      await phone.screenshot({ path: join(shots, 'captain-refused.png') });
      const stored = await call('get_order', { id: order.id });
      assert(JSON.stringify(lineNames(stored)) === JSON.stringify(['Garlic Naan×1', 'Veg Biryani×1']), `nothing written by the refused send: ${lineNames(stored)}`);

      await sheet.getByRole('button', { name: 'Send KOT to kitchen' }).click();
      await phone.locator('.toast', { hasText: /KOT #\d+ sent to kitchen/ }).waitFor();
      const sent = await call('get_order', { id: order.id });
      assert(JSON.stringify(lineNames(sent)) === JSON.stringify(['Garlic Naan×1', 'Masala Chaas×1', 'Veg Biryani×1']), `all three dishes: ${lineNames(sent)}`);
      assert(sent.items.every((line) => line.kotQty === line.qty), 'all three went to the kitchen');
    } finally {
      await phone.close();
    }
  });

  await step('a phone in मराठी is told that an order of 500 dishes takes no more, and nothing is written', async () => {
    const order = await runningOrder('N5', Array.from({ length: 500 }, () => ['Veg Biryani', 1]));
    const phone = await phoneAt('N5', order, 'मराठी');
    try {
      await phone.getByRole('searchbox').fill('Masala Chaas');
      await phone.getByRole('button', { name: 'Masala Chaas जोडा', exact: true }).click();
      await phone.getByRole('button', { name: /कार्ट पहा/ }).click();
      await phone.locator('.sheet').getByRole('button', { name: 'किचनला KOT पाठवा' }).click();
      await phone.locator('.toast', { hasText: 'एका ऑर्डरमध्ये जास्तीत जास्त 500 पदार्थ घेता येतात.' }).waitFor();
      await phone.evaluate(() => document.fonts.ready);
      await phone.screenshot({ path: join(shots, 'captain-too-many-dishes-mr.png') });
      const stored = await call('get_order', { id: order.id });
      assert(stored.items.length === 500 && stored.revision === order.revision, `nothing written: ${stored.items.length} lines, revision ${stored.revision}`);
    } finally {
      await phone.close();
    }
  });

  await step('screenshots: floor, kitchen, billing in English', async () => {
    await shoot('floor-en.png');
    await expectNoAccessibilityProblems('the floor');
    await banner.getByRole('button', { name: 'Kitchen' }).click();
    await page.getByText(/^KOT #\d+/).first().waitFor();
    await cancelledAtTheKitchen('Table T6', 'Cancelled: do not make', 'Got it');
    await shoot('kitchen-en.png');
    await expectNoAccessibilityProblems('the kitchen screen');
    await toBrand();
    await openTable('T4');
    await cartLine('Gulab Jamun').waitFor();
    await searchAndEnter('veg cr');
    await cartLine('Veg Crispy').waitFor();
    await shoot('billing-en.png');
    await expectNoAccessibilityProblems('the billing screen');
  });

  await step('switching to मराठी on the billing screen saves its unsaved line first', async () => {
    await cartLine('Veg Crispy').waitFor();
    await chooseLanguage('मराठी');
    await toast('Table T4 saved');
    await banner.getByText('मालक').waitFor();
    await onFloor();
    const t4 = await call('get_order', { id: await openOrder('T4') });
    assert(lineNames(t4).includes('Veg Crispy×1'), `the unsaved line reached the order: ${lineNames(t4)}`);
    await tableTile('T4').click();
    await cartLine('Veg Crispy').waitFor();
    await shoot('billing-mr.png');
    await expectNoAccessibilityProblems('the billing screen in मराठी');
    await page.getByRole('button', { name: 'ऑर्डर रद्द करा' }).click();
    const reason = dialog('ऑर्डर रद्द करा');
    await reason.getByRole('textbox').fill('ग्राहक निघून गेले. '.repeat(27));
    await reason.getByText('कारणात जास्तीत जास्त 500 अक्षरे चालतात; या कारणात 512 आहेत.').waitFor();
    assert((await reason.getByRole('button', { name: 'ऑर्डर रद्द करा' }).getAttribute('aria-disabled')) === 'true', 'a reason of 512 characters cannot be confirmed');
    await shoot('cancel-reason-too-long-mr.png');
    await reason.getByRole('button', { name: 'मागे' }).click();
    await reason.waitFor({ state: 'detached' });
    await banner.getByRole('button', { name: 'किचन' }).click();
    await page.getByText(/^KOT #\d+/).first().waitFor();
    await cancelledAtTheKitchen('टेबल T6', 'रद्द: बनवू नका', 'समजले');
    await shoot('kitchen-mr.png');
    await expectNoAccessibilityProblems('the kitchen screen in मराठी');
  });

  await step('in मराठी the refusal of a save over an older copy reads in मराठी', async () => {
    try {
      await staleSaveAtCounter('N2', kChangedElsewhereMr, 'billing-refused-mr.png');
    } finally {
      await chooseLanguage('English');
      await banner.getByText('Owner', { exact: true }).last().waitFor();
    }
  });

  /**
   * A real evening's order of eight dishes on a counter screen of each size: three named as
   * long as a restaurant names them, one of those in a size, a kitchen note of 60 characters
   * on the first, a discount and a 10 % service charge, so that the bill shows Sub Total,
   * Discount, Service Charge, GST and Round Off. How many of its lines show whole without
   * scrolling, before its bill is printed and after (when the header names the bill), with
   * each of their controls a full tap target, while the total, the payment modes and the
   * action buttons stay inside the window; and every other control of the screen a full tap
   * target too.
   */
  const kScreens = [
    { width: 1366, height: 768, least: 4 },
    { width: 1280, height: 720, least: 3 },
    { width: 1920, height: 1080, least: 8 },
  ];
  /** Menu items named as a real menu names its dishes. */
  const kLongNames = [
    ['Hara Bhara Kabab', 'Special Kolhapuri Chicken Sukka with Tambda & Pandhra Rassa'],
    ['Paneer Butter Masala', 'Paneer Makhani Handi with Butter Garlic Naan Combo Meal'],
    ['Jeera Rice', 'Hyderabadi Dum Gosht Biryani with Mirchi Ka Salan & Raita'],
  ];
  const kLongNote = 'Less spicy, no onion or garlic, more gravy in a separate box';
  /** [menu item, quantity, note, size]; a dish reads as the cart names it. */
  const kEvening = [
    ['Hara Bhara Kabab', 1, kLongNote],
    ['Paneer Butter Masala', 2],
    ['Jeera Rice', 2, '', 'Full'],
    ['Veg Manchurian', 1, '', 'Half'],
    ['Dal Tadka', 1],
    ['Butter Naan', 4],
    ['Masala Chaas', 3],
    ['Gulab Jamun', 2],
  ];
  const dishName = (item) => new Map(kLongNames).get(item) ?? item;
  const kEveningDishes = kEvening.map(([item, , , size]) => (size ? `${dishName(item)} (${size})` : dishName(item)));
  /** The evening's order at a table, its dishes named and sized as the cart names them. */
  const eveningInput = (tableName, more = {}) => {
    const input = dineInInput(tableName, kEvening, more);
    input.items = input.items.map((line, i) => {
      const named = { ...line, name: dishName(kEvening[i][0]) };
      const size = kEvening[i][3] ? itemsByName.get(kEvening[i][0]).variants.find((variant) => variant.name === kEvening[i][3]) : null;
      return size ? { ...named, variantId: size.id, variantName: size.name, price: size.price } : named;
    });
    return input;
  };
  const kCartWords = {
    en: {
      controls: ['Remove {name}', 'Note for {name}', 'One less {name}', 'One more {name}'],
      rows: ['Sub Total (16 items)', 'Service Charge (10%)', 'GST (CGST + SGST)', 'Round Off'],
      head: 'Item',
      total: 'Total',
      payModes: 'Payment mode',
      actions: [/^KOT F1/, /^KOT\+Print F2/, /^Hold F5/, /^Print Bill F3/, /^Save & Settle F4/],
    },
    mr: {
      controls: ['{name} काढा', '{name} साठी सूचना', '{name} एकने कमी करा', '{name} एकने वाढवा'],
      rows: ['उप-एकूण (16 नग)', 'सेवा शुल्क (10%)', 'GST (CGST + SGST)', 'राउंड ऑफ'],
      head: 'पदार्थ',
      total: 'एकूण',
      payModes: 'पेमेंटची पद्धत',
      actions: [/^KOT F1/, /^KOT\+प्रिंट F2/, /^होल्ड F5/, /^बिल प्रिंट F3/, /^सेव्ह आणि सेटल F4/],
    },
  };

  /** The dishes whose cart line shows whole in the cart and the window, in their order. */
  const cartLinesShown = () =>
    cartLines.evaluateAll((fields) =>
      fields
        .filter((field) => {
          const line = field.closest('[data-line]');
          let box = line.parentElement;
          while (box && !/auto|scroll/.test(getComputedStyle(box).overflowY)) box = box.parentElement;
          const shown = line.getBoundingClientRect();
          const room = box.getBoundingClientRect();
          return shown.top >= room.top - 0.5 && shown.bottom <= Math.min(room.bottom, window.innerHeight) + 0.5;
        })
        .map((field) => field.getAttribute('aria-label')),
    );

  /** Whole cart lines per language, moment and screen, for the run's log. */
  const wholeLines = [];
  /** Where the cart's lines start on each screen before the bill is printed, by language. */
  const cartTops = new Map();

  async function cartOnScreens(language, moment) {
    const words = kCartWords[language];
    const cart = page.getByRole('complementary');
    for (const row of words.rows) await cart.getByText(row, { exact: true }).waitFor();
    for (const { width, height, least } of kScreens) {
      await page.setViewportSize({ width, height });
      const where = `${language} ${moment} printing at ${width} × ${height}`;
      await shoot(`billing-cart-${width}x${height}-${language}-${moment}.png`);
      const labels = await cartLinesShown();
      const shown = labels.map((label) => kEveningDishes.find((dish) => label.includes(dish)));
      assert(!shown.includes(undefined), `${where}: every line is a dish of the order: ${labels.join(', ')}`);
      wholeLines.push(`${where}: ${shown.length}`);
      assert(shown.length >= least, `${where}: ${least} cart lines show, got ${shown.length}: ${shown.join(', ')}`);
      // The header keeps its height once it names the bill: the lines start where they did.
      const top = (await cart.getByText(words.head, { exact: true }).boundingBox()).y;
      const before = cartTops.get(`${language} ${width}`);
      if (before === undefined) cartTops.set(`${language} ${width}`, top);
      else assert(Math.abs(top - before) < 0.5, `${where}: the cart starts at ${top} px, as before printing at ${before} px`);
      const controls = shown.flatMap((dish) => [...words.controls.map((name) => cart.getByRole('button', { name: name.replace('{name}', dish), exact: true })), cartLine(dish)]);
      for (const control of controls) {
        const box = await control.boundingBox();
        const name = await control.evaluate((el) => el.getAttribute('aria-label') || el.textContent);
        assert(box && box.width >= 44 && box.height >= 44, `${where}: ${name} is a 44 px target: ${JSON.stringify(box)}`);
      }
      const inView = [
        cart.getByText(words.total, { exact: true }),
        cart.getByRole('radiogroup', { name: words.payModes }),
        ...words.actions.map((name) => cart.getByRole('button', { name })),
      ];
      for (const part of inView) {
        const box = await part.boundingBox();
        const name = await part.evaluate((el) => el.getAttribute('aria-label') || el.textContent);
        assert(box && box.y >= 0 && box.y + box.height <= height && box.x + box.width <= width, `${where}: ${name} in view: ${JSON.stringify(box)}`);
      }
      const small = await smallControls(page.getByRole('main'));
      assert(small.length === 0, `${where}: controls under 44 px: ${small.join(', ')}`);
    }
  }

  await step("a real evening's order of eight dishes with long names shows at least four whole cart lines at 1366 × 768 and three at 1280 × 720 before and after its bill is printed, beside the total, pay modes and actions, every control a 44 px target, in English and मराठी", async () => {
    // The page reads the service charge at start.
    await call('save_settings', { settings: { service_charge_percent: '10' } });
    for (const [item, name] of kLongNames) await call('save_item', { item: { ...itemsByName.get(item), name } });
    const order = await call('save_order', { input: eveningInput('N4', { discountType: 'percent', discountValue: 5 }) });
    const openN4 = async () => {
      await page.setViewportSize({ width: 1366, height: 820 });
      await toBrand();
      await page.getByRole('button', { name: /Refresh|रिफ्रेश/ }).click();
      await tableTile('N4').click();
      await cartLine('Gulab Jamun').waitFor();
    };
    const speak = async (language) => {
      await page.setViewportSize({ width: 1366, height: 820 });
      await toBrand();
      await chooseLanguage(language === 'mr' ? 'मराठी' : 'English');
      if (language === 'mr') await banner.getByText('मालक').waitFor();
      else await banner.getByText('Owner', { exact: true }).last().waitFor();
    };
    try {
      await page.reload();
      await login(ownerPin);
      await openN4();
      await cartOnScreens('en', 'before');
      // The whole name and note are a tooltip away, and whole in the note dialog.
      const [longest] = kEveningDishes;
      await page.getByTitle(`${longest}\n${kLongNote}`, { exact: true }).waitFor();
      await page.getByRole('button', { name: `Note for ${longest}`, exact: true }).click();
      const noteDialog = dialog('Item note');
      await noteDialog.getByText(longest, { exact: true }).waitFor();
      assert((await noteDialog.getByRole('textbox', { name: 'Item note' }).inputValue()) === kLongNote, 'the note dialog holds the whole note');
      await page.keyboard.press('Escape');
      await closedDialogs();
      await speak('mr');
      await openN4();
      await cartOnScreens('mr', 'before');
      const printed = await call('print_bill', { orderId: order.id });
      assert(printed.billNo, 'the bill has its number');
      await openN4();
      await page.getByText(`बिल ${printed.billNo}`).waitFor();
      await cartOnScreens('mr', 'after');
      await speak('en');
      await openN4();
      await page.getByText(`Bill ${printed.billNo}`).waitFor();
      await cartOnScreens('en', 'after');
    } finally {
      console.log(`  whole cart lines: ${wholeLines.join('; ')}`);
      await page.setViewportSize({ width: 1366, height: 820 });
      await toBrand();
      if (await banner.getByText('मालक').isVisible()) {
        await chooseLanguage('English');
        await banner.getByText('Owner', { exact: true }).last().waitFor();
      }
      await call('save_settings', { settings: { service_charge_percent: '0' } });
    }
  });

  await step('a dish added to a long cart scrolls into view', async () => {
    try {
      await page.setViewportSize({ width: 1280, height: 720 });
      await tableTile('N4').click();
      await cartLine('Gulab Jamun').waitFor();
      assert(!(await cartLinesShown()).some((label) => label.includes('Gulab Jamun')), 'the last dish is out of sight at first');
      await searchAndEnter('Veg Biryani');
      await cartLine('Veg Biryani').waitFor();
      await until(async () => (await cartLinesShown()).some((label) => label.includes('Veg Biryani')), 'the new dish showing whole', 3000);
      await shoot('billing-cart-added-1280x720-en.png');
    } finally {
      for (const [item] of kLongNames) await call('save_item', { item: itemsByName.get(item) });
      await page.setViewportSize({ width: 1366, height: 820 });
    }
  });

  await step("a real evening's bill: a flat ₹30 is saved the moment it is applied, as the audit line says; printed with a coupon whose minimum the owner then raises, it settles at the total printed", async () => {
    await call('save_settings', { settings: { service_charge_percent: '10' } });
    for (const [item, name] of kLongNames) await call('save_item', { item: { ...itemsByName.get(item), name } });
    const free = (await call('table_status')).find((row) => row.orderId === null && row.name !== 'T1');
    assert(free, 'a free table');
    const table = free.name;
    const order = await call('save_order', { input: eveningInput(table) });
    const totals = page.locator('.bill-totals');
    const openTable = async () => {
      await toBrand();
      await page.getByRole('button', { name: 'Refresh' }).click();
      await tableTile(table).click();
      await cartLine('Gulab Jamun').waitFor();
    };
    /** Paise as the screen and the paper write rupees: "2,241.00". */
    const rupees = (paise) => (paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
    const discountAudit = async () => (await call('list_audit', { from: today(), to: today() })).filter((row) => row.action === 'discount' && row.orderId === order.id);
    let coupon = null;
    try {
      // The page reads the service charge at start.
      await page.reload();
      await login(ownerPin);
      await openTable();
      await page.keyboard.press('F7');
      const discount = dialog('Discount / offer');
      await discount.getByRole('button', { name: 'Flat (₹)' }).click();
      await discount.getByLabel('Discount', { exact: true }).fill('30');
      await discount.getByRole('button', { name: 'Apply discount' }).click();
      await closedDialogs();
      await totals.getByText('-₹30.00', { exact: true }).waitFor();
      // Saved at once: no hold, no settlement, nothing else pressed.
      const saved = await call('get_order', { id: order.id });
      assert(saved.discountType === 'flat' && saved.discountValue === 30 && saved.discountAmount === 3000, `the bill gives ₹30: ${JSON.stringify(saved).slice(0, 300)}`);
      const [entry, ...more] = await discountAudit();
      assert(entry && more.length === 0 && entry.amount === saved.discountAmount && entry.detail === '₹30', `one audit line naming what the bill gives: ${JSON.stringify([entry, ...more])}`);

      await page.reload();
      await login(ownerPin);
      await openTable();
      await totals.getByText('-₹30.00', { exact: true }).waitFor();
      await page.locator('.bill-totals-total').getByText(`₹${rupees(saved.total)}`, { exact: true }).waitFor();
      await untilStill(page);
      await shoot('billing-discount-saved-at-once-en.png');

      // SAVE10: 10 % off a bill of exactly this subtotal.
      const row = { code: 'SAVE10', kind: 'percent', value: 10, minBill: saved.subtotal, autoApply: 0, active: 1 };
      coupon = await call('crud_save', { table: 'coupons', row });
      await openTable();
      await page.keyboard.press('F7');
      await focusSettled(discount);
      await discount.getByRole('textbox', { name: 'Coupon code' }).fill('SAVE10');
      await discount.getByRole('button', { name: 'Apply', exact: true }).click();
      await closedDialogs();
      const since = marks();
      await page.keyboard.press('F3');
      await toast('printed');
      const bill = await jobWith(billPrinter, since.bill, ['GRAND TOTAL', 'SAVE10']);
      const printed = await call('get_order', { id: order.id });
      assert(printed.status === 'printed' && printed.couponCode === 'SAVE10' && printed.couponOnPaper, `printed with its coupon: ${JSON.stringify(printed).slice(0, 300)}`);
      const printedTotal = `Rs ${rupees(printed.total)}`;
      assert(text(bill).includes(printedTotal), `the paper says ${printedTotal}`);

      // The owner raises the minimum past the bill; the guest pays what the paper says.
      await call('crud_save', { table: 'coupons', row: { ...row, id: coupon, minBill: saved.subtotal + 10000 } });
      await openTable();
      await page.getByRole('complementary').getByRole('button', { name: /^Offer SAVE10/ }).waitFor();
      assert((await page.getByText('Coupon SAVE10 taken off', { exact: false }).count()) === 0, 'the coupon on the paper is not taken off');
      await untilStill(page);
      await shoot('billing-printed-coupon-kept-en.png');
      await page.keyboard.press('F4');
      await toast('settled');
      await onFloor();
      const paid = await call('get_order', { id: order.id });
      const got = [paid.status, paid.couponCode, paid.total, paid.payments.map((p) => `${p.mode} ${p.amount}`).join()];
      const want = ['paid', 'SAVE10', printed.total, `cash ${printed.total}`];
      assert(JSON.stringify(got) === JSON.stringify(want), `settled at the total printed: ${JSON.stringify(got)}, want ${JSON.stringify(want)}`);
    } finally {
      if (coupon !== null) await call('crud_delete', { table: 'coupons', id: coupon });
      for (const [item] of kLongNames) await call('save_item', { item: itemsByName.get(item) });
      await call('save_settings', { settings: { service_charge_percent: '0' } });
    }
  });

  await step('the page had no script errors and nothing was refused by the policy', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
  await billPrinter.close();
  await kitchenPrinter.close();
}

process.exit(finish('billing'));
