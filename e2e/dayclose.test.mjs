// Closing the day in Debian's Chromium against the real program: two bills
// settled, an expense and a pay-out recorded, the drawer counted short, a
// bill settled at another counter while the drawer was counted refusing the
// close until the figures are read again, the close stored even though the
// printer failed, a bill settled right after the close, the page reloaded to
// show the stored close as it was confirmed with its reprint and the bill
// after it, and the reprint of the close as it was on the recording printer.
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, counterPage, fakePrinter, launchBrowser, orderInput, ownerPin, pageAddress, screenSmallTapTargets, shots, startProgram, stepRunner } from './harness.mjs';

const billPrinter = await fakePrinter();
const program = await startProgram();
const { call } = program;
await call('save_settings', {
  settings: {
    printer_type: 'lan',
    printer_host: '127.0.0.1',
    printer_port: String(billPrinter.port),
    whatsapp_bill: 'off',
    cash_move_reasons: 'Change, Vendor payment',
    expense_categories: 'Gas, Milk, Rent',
    service_charge_percent: '5',
  },
});

const itemsByName = new Map((await call('list_items')).map((item) => [item.name, item]));
const tableIds = new Map((await call('table_status')).map((row) => [row.name, row.id]));
const localDay = () => {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
};

function tableOrder(tableName, lines, more = {}) {
  return orderInput({ tableId: tableIds.get(tableName), ...more }, lines.map(([name, qty, note]) => [itemsByName.get(name), qty, note]));
}

/** Saves and settles an order in one mode; answers the settled order. */
async function settled(tableName, lines, mode, more = {}) {
  const order = await call('save_order', { input: tableOrder(tableName, lines, more) });
  return call('settle_order', { orderId: order.id, payments: [{ mode, amount: order.total }], kind: 'paid', ncReason: '' });
}

const cashBill = await settled('T1', [['Paneer Tikka', 2, 'less spicy, no onion for one plate']], 'cash', {
  customerName: 'Ravi Kulkarni',
  customerPhone: '9876501234',
  discountValue: 10,
});
const upiBill = await settled('T2', [['Butter Naan', 3]], 'upi');
// Still running at the close: the warning names it.
await call('save_order', { input: tableOrder('T3', [['Dal Tadka', 1]]) });

const rupees = (paise) => (paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
const text = (job) => job.toString('latin1');

const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('dayclose');

try {
  const { page, pageErrors, typePin } = await counterPage(browser);
  setPage(page);
  const header = page.getByRole('banner');
  const toasts = page.getByRole('status').and(page.locator('[aria-live="polite"]'));
  const toast = (words) => toasts.getByText(words).first().waitFor();
  const dialog = (name) => page.getByRole('dialog', { name });
  const region = (name) => page.getByRole('region', { name, exact: true });
  // The "More" button is named after the page of its menu that is shown.
  const openPage = async (entry, heading) => {
    await header.getByRole('navigation').locator('.nav-more > button').click();
    await page.getByRole('menuitem', { name: entry }).click();
    await page.getByRole('heading', { name: heading, level: 1 }).waitFor();
  };
  const shoot = async (name, options = {}) => {
    await toasts.getByText(/./).first().waitFor({ state: 'detached', timeout: 8000 });
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, name), ...options });
  };
  // The screen scrolls inside the window: a tall window shows it whole, from the chip to the closes.
  const shootWhole = async (name) => {
    const size = page.viewportSize();
    await page.setViewportSize({ width: size.width, height: 1800 });
    await shoot(name);
    await page.setViewportSize(size);
  };
  const noAccessibilityProblems = async (where) => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', `${where}:\n${problems}`);
  };
  const login = async () => {
    await page.goto(url);
    await page.getByText('enter your PIN').waitFor();
    await typePin(ownerPin);
    await header.waitFor();
  };

  const cashExpense = 25000;
  const payOut = 12050;
  const expected = cashBill.total - cashExpense - payOut;

  await step('an expense is added on the Expenses screen and counted in its period', async () => {
    await login();
    await openPage('Expenses', 'Expenses');
    await page.getByText('No expenses in this period').waitFor();
    await page.keyboard.press('Alt+KeyN');
    const box = dialog('New expense');
    await box.waitFor();
    const amount = box.getByRole('spinbutton', { name: 'Amount (₹)' });
    assert(await amount.evaluate((el) => el === document.activeElement), 'the amount has the focus');
    assert(await box.getByRole('button', { name: 'Save' }).isDisabled(), 'an empty amount cannot be saved');
    await box.getByRole('combobox', { name: 'Category' }).selectOption('Gas');
    await amount.fill('300');
    await box.getByRole('textbox', { name: 'Note' }).fill('2 gas cylinders');
    await box.getByRole('button', { name: 'Save' }).click();
    await toast('Expense saved');
    await box.waitFor({ state: 'detached' });
    await page.getByRole('cell', { name: '2 gas cylinders' }).waitFor();
    const rows = await call('crud_list', { table: 'expenses', from: localDay(), to: localDay() });
    assert(rows.length === 1 && rows[0].amount === 30000 && rows[0].mode === 'cash' && rows[0].userId === 1, `stored: ${JSON.stringify(rows)}`);
    await noAccessibilityProblems('expenses');
    await shoot('expenses-en.png', { fullPage: true });
  });

  await step('editing the expense is audited by the program', async () => {
    await page.getByRole('button', { name: `Edit expense Gas, ₹300.00, ${localDay()}` }).click();
    const box = dialog('Edit expense');
    await box.getByRole('spinbutton', { name: 'Amount (₹)' }).fill('250');
    await shoot('expenses-edit-en.png');
    await box.getByRole('button', { name: 'Save' }).click();
    await toast('Expense saved');
    await box.waitFor({ state: 'detached' });
    const audit = await call('list_audit', { from: localDay(), to: localDay() });
    const edits = audit.filter((row) => row.action === 'expense_edit');
    assert(edits.length === 1 && edits[0].amount === 30000 && edits[0].userName === 'Owner', `one audited edit: ${JSON.stringify(edits)}`);
    assert(edits[0].detail.includes('300.00 → ') && edits[0].detail.endsWith('250.00'), edits[0].detail);
  });

  await step('Day Close shows the day: two bills, their modes, and the still-open order', async () => {
    await openPage('Day Close', 'Day Close');
    await page.getByText('1 order is still open. Settle or cancel it before closing the day.').waitFor();
    await page.getByText('2 bills settled').waitFor();
    const modes = region('Sales by payment mode');
    await modes.getByText(`Cash (1)`).waitFor();
    await modes.getByText(`UPI (1)`).waitFor();
    const opening = page.getByRole('spinbutton', { name: 'Opening cash (₹)' });
    assert((await opening.inputValue()) === '0', 'no earlier close: the opening cash is 0');
    await noAccessibilityProblems('day close');
  });

  await step('a pay-out of 120.50 is saved as 12050 paise and audited; 0 cannot be saved', async () => {
    const moves = region('Pay In / Pay Out');
    await moves.getByText('No pay in / pay out on this day').waitFor();
    await moves.getByRole('button', { name: 'Pay out' }).click();
    const box = dialog('Pay out (cash taken from drawer)');
    const amount = box.getByRole('spinbutton', { name: 'Amount (₹)' });
    assert(await amount.evaluate((el) => el === document.activeElement), 'the amount has the focus');
    await amount.fill('0');
    assert(await box.getByRole('button', { name: 'Save' }).isDisabled(), 'a pay-out of 0 cannot be saved');
    await amount.fill('120.50');
    await box.getByRole('combobox', { name: 'Reason' }).selectOption('Vendor payment');
    await box.getByRole('textbox', { name: 'Note' }).fill('paid milk vendor');
    await shoot('dayclose-payout-en.png');
    await box.getByRole('button', { name: 'Save' }).click();
    await toast('Pay out saved');
    await moves.getByRole('cell', { name: 'paid milk vendor' }).waitFor();
    const rows = await call('crud_list', { table: 'cash_moves', from: localDay(), to: localDay() });
    assert(rows.length === 1 && rows[0].amount === payOut && rows[0].kind === 'out', `stored: ${JSON.stringify(rows)}`);
    const audit = await call('list_audit', { from: localDay(), to: localDay() });
    const entries = audit.filter((row) => row.action === 'pay_out');
    assert(entries.length === 1, `one pay-out entry: ${JSON.stringify(entries)}`);
    const [entry] = entries;
    assert(entry.amount === payOut && entry.detail === 'Vendor payment · paid milk vendor', `audited: ${JSON.stringify(entry)}`);
    // The reconciliation took the pay-out in.
    await region('Reconciliation').locator('div', { hasText: 'Expected in drawer' }).getByText(`₹${rupees(expected)}`).waitFor();
  });

  let printFailed = 0;
  let countingBill;
  let closedExpected;
  await step('the drawer counted 50 short is closed; the print fails, the close stays stored and the screen shows it', async () => {
    await page.route('**/ipc/print_escpos', (route) => {
      printFailed++;
      return route.fulfill({ status: 500, contentType: 'application/json', body: JSON.stringify('Printer offline') });
    });
    const recon = region('Reconciliation');
    await page.getByRole('spinbutton', { name: 'Notes of ₹500', exact: true }).fill('2');
    await page.getByRole('spinbutton', { name: 'Notes of ₹10', exact: true }).fill('3');
    await recon.locator('div', { hasText: /^Counted/ }).getByText('₹1,030.00').waitFor();
    await page.getByRole('spinbutton', { name: 'Or enter the total counted (₹)' }).fill(String((expected - 5000) / 100));
    await recon.locator('div', { hasText: /^Short/ }).getByText('₹50.00').waitFor();
    await recon.getByRole('textbox', { name: 'Note' }).fill('coins missing');
    await shoot('dayclose-en.png', { fullPage: true });
    // Meanwhile the other counter settles a cash bill: the close the cashier
    // confirms would leave it out, so it is refused and the figures read again.
    countingBill = await settled('T5', [['Dal Tadka', 1], ['Butter Naan', 2]], 'cash');
    closedExpected = expected + countingBill.total;
    await recon.getByRole('button', { name: 'Close day & print' }).click();
    const changed = `1 more bill was settled while the drawer was counted: ₹${rupees(countingBill.total)}. The figures are read again: check the count and close the day again.`;
    await recon.getByRole('alert').filter({ hasText: changed }).waitFor();
    await recon.locator('div', { hasText: 'Expected in drawer' }).getByText(`₹${rupees(closedExpected)}`).waitFor();
    assert((await call('list_day_closes')).length === 0, 'nothing is stored while the figures are stale');
    await shootWhole('dayclose-changed-en.png');
    await page.getByRole('spinbutton', { name: 'Or enter the total counted (₹)' }).fill(String((closedExpected - 5000) / 100));
    await recon.locator('div', { hasText: /^Short/ }).getByText('₹50.00').waitFor();
    await recon.getByRole('button', { name: 'Close day & print' }).click();
    await toast('Printer offline');
    await page.getByRole('alert').filter({ hasText: changed }).waitFor({ state: 'detached' });
    await page.getByText(/^Closed by Owner at/).waitFor();
    await recon.getByRole('button', { name: 'Reprint last close' }).waitFor();
    assert(printFailed >= 1, 'the print was tried');
    const closes = await call('list_day_closes');
    assert(closes.length === 1, `one close stored: ${closes.length}`);
    assert(closes[0].difference === -5000 && closes[0].expectedCash === closedExpected && closes[0].note === 'coins missing', JSON.stringify(closes[0]));
    assert(closes[0].figures.bills === 3 && closes[0].figures.cashSales === cashBill.total + countingBill.total, JSON.stringify(closes[0].figures));
    const audit = await call('list_audit', { from: localDay(), to: localDay() });
    const entries = audit.filter((row) => row.action === 'day_close');
    assert(entries.length === 1, `one day-close entry: ${JSON.stringify(entries)}`);
    const [entry] = entries;
    assert(
      entry.amount === -5000 && entry.detail === `${localDay()} expected ${closedExpected / 100} counted ${(closedExpected - 5000) / 100}`,
      JSON.stringify(entry),
    );
    await page.unroute('**/ipc/print_escpos');
  });

  let lateBill;
  await step('a reload shows the stored close as confirmed, with its reprint and the bill settled after it, and the reprint prints the close as it was', async () => {
    // Settled at once, most likely in the very second of the close: still told as after it.
    lateBill = await settled('T4', [['Veg Biryani', 1]], 'cash');
    await login();
    await openPage('Day Close', 'Day Close');
    await page.getByText(/^Closed by Owner at/).waitFor();
    await page.getByRole('status').filter({ hasText: `1 more bill was settled after this close: ₹${rupees(lateBill.total)}.` }).waitFor();
    await page.getByText('4 bills settled').waitFor();
    // The reconciliation is the close as it was confirmed, not an empty count judged against the day.
    const recon = region('Reconciliation');
    const reconRow = (label, amount) => recon.locator('div', { hasText: label }).getByText(amount, { exact: true }).waitFor();
    await reconRow(/^\+ Cash sales/, `₹${rupees(cashBill.total + countingBill.total)}`);
    await reconRow(/^Expected in drawer/, `₹${rupees(closedExpected)}`);
    await reconRow(/^Counted/, `₹${rupees(closedExpected - 5000)}`);
    await reconRow(/^Short/, `₹${rupees(5000)}`);
    const closeAgain = recon.getByRole('button', { name: 'Close day & print' });
    assert((await closeAgain.getAttribute('aria-disabled')) === 'true', 'a closed day is closed again only after a count');
    await recon.getByRole('alert').filter({ hasText: 'Count the drawer to close the day again.' }).waitFor();
    const previous = region('Previous closes');
    await previous.getByRole('cell', { name: 'coins missing' }).waitFor();
    const since = billPrinter.jobs.length;
    await page.getByRole('button', { name: 'Reprint last close' }).click();
    const until = Date.now() + 8000;
    let job;
    while (!job && Date.now() < until) {
      job = billPrinter.jobs.slice(since).find((candidate) => text(candidate).includes('DAY CLOSE'));
      if (!job) await new Promise((r) => setTimeout(r, 50));
    }
    assert(job, 'the close was reprinted');
    const printed = text(job);
    for (const want of ['Bills settled', 'Opening cash', '- Pay out', 'Expected in drawer', 'Short', '50.00', rupees(closedExpected)]) {
      assert(printed.includes(want), `the slip shows ${want}`);
    }
    // The close's own figures: three bills and their sales, not the bill settled after it.
    const closedSales = cashBill.total + upiBill.total + countingBill.total;
    assert(/Bills settled +3\b/.test(printed), 'the slip counts the bills of the close');
    assert(printed.includes(rupees(closedSales)), 'the slip shows the sales of the close');
    assert(!printed.includes(rupees(closedSales + lateBill.total)), 'the slip leaves out the later bill');
    assert(
      printed.includes(rupees(cashBill.total + countingBill.total)) && !printed.includes(rupees(cashBill.total + countingBill.total + lateBill.total)),
      'the cash sales of the close',
    );
    assert((await call('list_day_closes')).length === 1, 'still one close');
    await shootWhole('dayclose-closed-en.png');
  });

  const search = () => page.getByRole('dialog', { name: /^(Search|शोधा)$/ });
  const searchFor = async (text) => {
    await search().getByRole('combobox').fill(text);
  };

  await step('the header search finds a running table, a bill, a customer and a dish', async () => {
    await page.keyboard.press('Control+KeyK');
    await search().waitFor();
    const field = search().getByRole('combobox', { name: 'Search' });
    assert(await field.evaluate((el) => el === document.activeElement), 'the search field has the focus');
    await search().getByText(/^Try a bill number like T-0042, a table like 5/).waitFor();
    const cases = [
      ['T3', 'Running tables', 'Table T3'],
      [cashBill.billNo, 'Bills', `Bill #${cashBill.billNo}`],
      ['Ravi', 'Customers', 'Ravi Kulkarni'],
      ['Paneer', 'Menu items', 'Paneer Tikka'],
    ];
    for (const [typed, heading, title] of cases) {
      await searchFor(typed);
      await search().getByRole('group', { name: heading }).getByRole('option', { name: new RegExp(`^${title}`) }).first().waitFor();
    }
    await searchFor('zzzz');
    await search().getByText('Nothing found for “zzzz”.').waitFor();
    await searchFor('Paneer');
    await search().getByRole('option', { name: /^Paneer Tikka/ }).waitFor();
    await shoot('header-search-en.png');
    await noAccessibilityProblems('search');
    await page.keyboard.press('Escape');
    await search().waitFor({ state: 'detached' });
    // A bill opens its order detail in the search's place.
    await page.keyboard.press('Control+KeyK');
    await searchFor(cashBill.billNo);
    await search().getByRole('option', { name: new RegExp(`^Bill #${cashBill.billNo}`) }).click();
    await search().waitFor({ state: 'detached' });
    const billDetail = page.getByRole('dialog', { name: `Order #${cashBill.id} · ${cashBill.billNo}` });
    await billDetail.getByRole('button', { name: 'Reprint bill' }).waitFor();
    await shoot('header-search-bill-en.png');
    await noAccessibilityProblems('order detail from the search');
    await page.keyboard.press('Escape');
    await billDetail.waitFor({ state: 'detached' });
    // Enter opens the first hit: the running table's order detail, and from there the billing screen.
    await page.keyboard.press('Control+KeyK');
    await searchFor('T3');
    await search().getByRole('option', { name: /^Table T3/ }).waitFor();
    await page.keyboard.press('Enter');
    await search().waitFor({ state: 'detached' });
    const tableDetail = page.getByRole('dialog', { name: /^Order #\d+$/ });
    await tableDetail.getByText('Dal Tadka').waitFor();
    await tableDetail.getByRole('button', { name: 'Open in billing' }).click();
    await tableDetail.waitFor({ state: 'detached' });
    await page.getByText('Dal Tadka').first().waitFor();
  });

  await step("the header shows today's sales, the kitchen count, the inbox and the backup alert", async () => {
    const status = await call('header_status');
    const sales = header.getByRole('button', { name: /^Today's sales:/ });
    await sales.click();
    const panel = page.getByRole('dialog', { name: 'Today so far' });
    await panel.getByText(`₹${rupees(status.todaySales)}`).waitFor();
    await panel.getByText(`₹${rupees(Math.round(status.todaySales / status.todayBills)).replace(/\.00$/, '')}`).waitFor();
    await shoot('header-sales-en.png');
    await page.keyboard.press('Escape');
    await panel.waitFor({ state: 'detached' });
    await header.getByRole('button', { name: '0 KOTs (0 new · 0 preparing · 0 ready to serve)' }).waitFor();
    await header.getByRole('button', { name: 'Orders from waiter phones' }).click();
    await page.getByText('No orders from waiter phones yet.').waitFor();
    await page.keyboard.press('Escape');
    await page.getByText('No orders from waiter phones yet.').waitFor({ state: 'detached' });
    // A last backup long past: an owner is told.
    await call('save_settings', { settings: { last_backup: '2026-01-01 10:00:00' } });
    const alerts = header.getByRole('button', { name: /^Alerts: 1 No backup in the last day/ });
    await alerts.click();
    const box = page.getByRole('dialog', { name: 'Alerts' });
    await box.getByText('Last backup: 2026-01-01 10:00').waitFor();
    await shoot('header-alerts-en.png');
    await box.getByRole('button', { name: 'Back up now' }).click();
    await toast('Backup saved');
    await alerts.waitFor({ state: 'detached', timeout: 15000 });
  });

  await step("the user menu opens today's bills and copies the support details", async () => {
    await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: new URL(url).origin });
    await header.getByRole('button', { name: /Owner/ }).click();
    const menu = page.getByRole('menu');
    await menu.getByRole('button', { name: "Today's bills" }).waitFor();
    await menu.getByRole('button', { name: 'Staff attendance' }).waitFor();
    await shoot('header-user-menu-en.png');
    await menu.getByRole('button', { name: 'Copy details for support' }).click();
    await toast('Support details copied — paste them on WhatsApp');
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert(copied.includes('Lumvaro'), `the summary is on the clipboard: ${copied.slice(0, 80)}`);
  });

  await step('the screens in Marathi, and their controls large enough to tap', async () => {
    await header.getByRole('button', { name: /Owner/ }).click();
    await page.getByRole('menu').getByRole('button', { name: 'मराठी' }).click();
    await page.getByRole('heading', { name: 'दिवस बंद', level: 1 }).or(header.getByRole('button', { name: 'टेबल्स' })).first().waitFor();
    if (!(await page.getByRole('heading', { name: 'दिवस बंद', level: 1 }).isVisible())) await openPage('दिवस बंद', 'दिवस बंद');
    await shootWhole('dayclose-mr.png');
    // Counting again on the closed day, while one more bill is settled at the other counter.
    const recon = region('हिशोब जुळवणी');
    await recon.getByRole('alert').filter({ hasText: 'दिवस पुन्हा बंद करायचा असल्यास आधी गल्ल्यातली रोकड मोजा.' }).waitFor();
    await page.getByRole('spinbutton', { name: '₹500 च्या नोटा', exact: true }).fill('9');
    await recon.getByRole('alert').waitFor({ state: 'detached' });
    await shootWhole('dayclose-recount-mr.png');
    await settled('T6', [['Paneer Tikka', 1]], 'cash');
    await recon.getByRole('button', { name: 'दिवस बंद करा आणि प्रिंट करा' }).click();
    await page.getByRole('alert').filter({ hasText: 'गल्ल्यातली रोकड मोजत असताना आणखी 1 बिल चुकते झाले' }).waitFor();
    await shootWhole('dayclose-changed-mr.png');
    assert((await call('list_day_closes')).length === 1, 'the stale close was refused');
    await region('पैसे जमा / पैसे काढणे').getByRole('button', { name: 'पैसे जमा' }).click();
    await dialog('पैसे जमा (गल्ल्यात घातलेली रोकड)').waitFor();
    await shoot('dayclose-payin-mr.png');
    await page.keyboard.press('Escape');
    const small = await screenSmallTapTargets(page);
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
    await noAccessibilityProblems('day close in Marathi');
    await openPage('खर्च', 'खर्च');
    await page.getByRole('cell', { name: '2 gas cylinders' }).waitFor();
    await shoot('expenses-mr.png', { fullPage: true });
    await page.keyboard.press('Alt+KeyN');
    await dialog('नवीन खर्च').waitFor();
    await shoot('expenses-new-mr.png');
    await page.keyboard.press('Escape');
    await noAccessibilityProblems('expenses in Marathi');
    await page.keyboard.press('Control+KeyK');
    await searchFor('T3');
    await search().getByRole('group', { name: 'चालू टेबल्स' }).waitFor();
    await shoot('header-search-mr.png');
    await page.keyboard.press('Escape');
    await header.getByRole('button', { name: /^आजची विक्री:/ }).click();
    await page.getByRole('dialog', { name: 'आज आतापर्यंत' }).waitFor();
    await shoot('header-sales-mr.png');
    await page.keyboard.press('Escape');
    await header.getByRole('button', { name: /मालक|Owner/ }).click();
    await page.getByRole('menu').getByRole('button', { name: 'English' }).click();
    await header.getByRole('button', { name: 'Tables' }).waitFor();
  });

  await step('no script errors', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
  await billPrinter.close();
}

process.exit(finish('dayclose'));
