// The orders list and the order detail in Debian's Chromium against the real
// program: bills settled at the counter and through the bridge, the day's
// list with its paid total, an order's detail with a duplicate bill and a KOT
// reprinted on a loopback printer, a KOT whose window was reloaded mid-print
// shown in the other window's alerts once its hold runs out, and the bill
// sent on WhatsApp, whose chat address is read where the page hands it to
// the window's link opener.
import { execFileSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';
import net from 'node:net';
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import {
  assert,
  catchLinkOpener,
  counterPage,
  fakePrinter,
  launchBrowser,
  orderInput,
  ownerPin,
  pageAddress,
  screenSmallTapTargets,
  shots,
  startProgram,
  stepRunner,
  until,
  untilStill,
} from './harness.mjs';

// How often a counter window looks for prints nobody finished (web/src/app/KotPrintListener.tsx).
const kLookAgainMs = 30_000;

const billPrinter = await fakePrinter();
const program = await startProgram();
const { call } = program;
await call('save_settings', {
  settings: {
    printer_type: 'lan',
    printer_host: '127.0.0.1',
    printer_port: String(billPrinter.port),
    print_kot: '1',
    restaurant_name: 'Hotel Sai & Sons',
    whatsapp_bill: 'ask',
  },
});

const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('orders');

const text = (job) => job.toString('latin1');
const jobsAfter = (since) => billPrinter.jobs.slice(since).filter((job) => job.length > 0);
async function jobWith(since, words, ms = 8000) {
  const until = Date.now() + ms;
  for (;;) {
    const job = jobsAfter(since).find((candidate) => words.every((word) => text(candidate).includes(word)));
    if (job) return job;
    if (Date.now() > until) throw new Error(`no print job with ${words.join(', ')}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const today = () => {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
};
const itemsByName = new Map((await call('list_items')).map((item) => [item.name, item]));
const tableIds = new Map((await call('table_status')).map((row) => [row.name, row.id]));

function menuOrder(lines, more = {}) {
  return orderInput(more, lines.map(([name, qty]) => [itemsByName.get(name), qty]));
}

// Settled through the bridge: a dine-in bill with a KOT and a customer, a pick-up bill, and a running order.
const dineIn = await call('save_order', {
  input: menuOrder([['Paneer Tikka', 1], ['Butter Naan', 2]], { tableId: tableIds.get('T2'), customerName: 'Asha <Patil> & Co #1', customerPhone: '98765 43210' }),
});
await call('send_kot', { orderId: dineIn.id });
// The bill the customer holds: a reprint is its duplicate.
await call('print_bill', { orderId: dineIn.id });
const dineInPaid = await call('settle_order', { orderId: dineIn.id, payments: [{ mode: 'cash', amount: dineIn.total }], kind: 'paid', ncReason: '' });
const pickUp = await call('save_order', { input: menuOrder([['Veg Crispy', 1]], { orderType: 'takeaway', customerPhone: '91234 56789' }) });
await call('settle_order', { orderId: pickUp.id, payments: [{ mode: 'upi', amount: pickUp.total }], kind: 'paid', ncReason: '' });
const running = await call('save_order', { input: menuOrder([['Dal Tadka', 1]], { tableId: tableIds.get('T3') }) });

let page;
try {
  const opened = await counterPage(browser);
  ({ page } = opened);
  const { pageErrors, typePin } = opened;
  setPage(page);

  const { openings, openedAfter } = await catchLinkOpener(page);

  const banner = page.getByRole('banner');
  const toasts = page.getByRole('status').and(page.locator('[aria-live="polite"]'));
  const toast = (words) => toasts.getByText(words).first().waitFor();
  const dialog = (name) => page.getByRole('dialog', { name });
  const rows = page.locator('.orders-table tbody tr');
  const row = (id) => rows.filter({ has: page.getByRole('cell', { name: `#${id}`, exact: true }) });
  const shoot = async (name) => {
    await toasts.getByText(/./).first().waitFor({ state: 'detached', timeout: 8000 });
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, name) });
  };
  const noAccessibilityProblems = async (where) => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', `${where}:\n${problems}`);
  };
  const expectChat = (link, phone, bill) => {
    assert(link.origin + link.pathname === 'https://web.whatsapp.com/send', `WhatsApp Web's send address, got ${link.href}`);
    assert(JSON.stringify([...link.searchParams.keys()]) === '["phone","text"]', `only phone and text, got ${[...link.searchParams.keys()]}`);
    assert(link.searchParams.get('phone') === phone, `phone ${phone}, got ${link.searchParams.get('phone')}`);
    const message = link.searchParams.get('text');
    assert(message.startsWith('*Hotel Sai & Sons*\nBill '), `the restaurant's name stays whole: ${message.slice(0, 40)}`);
    assert(message.includes(`Bill ${bill} · `), `the bill number in the text: ${message}`);
    return message;
  };

  await step('the owner logs in', async () => {
    await page.goto(url);
    await page.getByText(/enter your PIN/).waitFor();
    await typePin(ownerPin);
    await banner.waitFor();
  });

  await step('a bill settled at the counter asks to go on WhatsApp and opens the customer’s chat', async () => {
    await page.getByRole('button', { name: /^T1(?!\d)/ }).click();
    const search = page.getByRole('textbox', { name: /Search the menu/ });
    await search.fill('Butter Naan');
    await search.press('Enter');
    await page.getByRole('textbox', { name: /Quantity of Butter Naan/ }).waitFor();
    await page.keyboard.press('F4');
    const ask = dialog(/^Send bill .+ on WhatsApp\?$/);
    await ask.waitFor();
    await noAccessibilityProblems('the WhatsApp question');
    const send = ask.getByRole('button', { name: 'Send' });
    assert(await send.isDisabled(), 'Send waits for a number');
    await ask.getByRole('textbox', { name: "Customer's WhatsApp number" }).fill('098765 00011');
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, 'orders-send-bill-en.png') });
    const since = openings.length;
    await send.click();
    await page.getByRole('button', { name: /^T1(?!\d)/ }).waitFor();
    const t1 = (await call('list_orders', { from: today(), to: today(), status: 'paid' })).find((r) => r.tableName === 'T1');
    const message = expectChat(await openedAfter(since), '919876500011', t1.billNo);
    assert(message.includes('1 x Butter Naan — '), `the line on the message: ${message}`);
  });

  await step('the orders list shows today’s orders and the paid total of what it shows', async () => {
    await banner.getByRole('button', { name: 'Orders', exact: true }).click();
    await page.getByRole('heading', { name: 'Orders' }).waitFor();
    await row(running.id).waitFor();
    const listed = await call('list_orders', { from: today(), to: today(), status: null });
    assert((await rows.count()) === listed.length, `${listed.length} rows, got ${await rows.count()}`);
    const paid = listed.filter((r) => r.status === 'paid').reduce((sum, r) => sum + r.total, 0);
    const rupees = new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2 }).format(paid / 100);
    await page.getByText(`${listed.length} orders · Paid ₹${rupees}`).waitFor();
    await row(running.id).getByText('Running').waitFor();
    await row(dineIn.id).getByRole('cell', { name: 'T2', exact: true }).waitFor();
    await row(pickUp.id).getByRole('cell', { name: 'UPI', exact: true }).waitFor();
    await shoot('orders-list-en.png');
    await noAccessibilityProblems('the orders list');
    const small = await screenSmallTapTargets(page);
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
  });

  await step('"/" finds the search box; a phone number finds its order; a status asks again', async () => {
    await page.locator('body').click({ position: { x: 5, y: 400 } });
    await page.keyboard.press('/');
    await page.keyboard.type('91234');
    await page.getByText('1 order · Paid').waitFor();
    await row(pickUp.id).waitFor();
    await page.getByRole('searchbox', { name: 'Search orders' }).fill('');
    await page.getByRole('combobox', { name: 'Order status' }).selectOption('running');
    await page.getByText('1 order · Paid ₹0.00').waitFor();
    await row(running.id).waitFor();
    await page.getByRole('combobox', { name: 'Order status' }).selectOption('');
    await row(dineIn.id).waitFor();
  });

  await step('the period picker: yesterday has no orders, today brings them back', async () => {
    await page.getByRole('button', { name: 'Period: Today' }).click();
    const picker = dialog('Choose a period');
    await picker.waitFor();
    await noAccessibilityProblems('the period picker');
    await page.screenshot({ path: join(shots, 'orders-period-en.png') });
    await picker.getByRole('button', { name: 'Yesterday' }).click();
    await page.getByText('No orders for this period').waitFor();
    assert(await page.getByRole('button', { name: 'Next period' }).isEnabled(), 'a step forward to today');
    await page.getByRole('button', { name: 'Next period' }).click();
    await row(dineIn.id).waitFor();
    assert(await page.getByRole('button', { name: 'Next period' }).isDisabled(), 'no step past today');
  });

  await step('the order detail shows the lines and payments; Reprint bill prints a duplicate', async () => {
    await row(dineIn.id).click();
    const detail = dialog(`Order #${dineIn.id} · ${dineInPaid.billNo}`);
    await detail.waitFor();
    await detail.getByText('Dine In · Table T2').waitFor();
    await detail.getByText(`Cash ₹${new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2 }).format(dineIn.total / 100)}`).waitFor();
    await detail.getByRole('cell', { name: 'Butter Naan' }).waitFor();
    assert((await detail.getByRole('button', { name: 'Open in billing' }).count()) === 0, 'a paid order does not open in billing');
    await shoot('orders-detail-en.png');
    await noAccessibilityProblems('the order detail');
    const since = billPrinter.jobs.length;
    await detail.getByRole('button', { name: 'Reprint bill' }).click();
    await toast('Duplicate bill sent to printer');
    const job = await jobWith(since, ['** DUPLICATE **', dineInPaid.billNo, 'Paneer Tikka']);
    writeFileSync(join(shots, 'orders-duplicate-bill.bin'), job);
    const stored = await call('get_order', { id: dineIn.id });
    assert(stored.printCount >= 2, `the print count went up, got ${stored.printCount}`);
    const entries = (await call('list_audit', { from: today(), to: today() })).filter((entry) => entry.action === 'reprint');
    assert(entries.length === 1, `one reprint entry, got ${JSON.stringify(entries)}`);
    const [entry] = entries;
    assert(entry.orderId === dineIn.id && entry.detail === dineInPaid.billNo && entry.amount === stored.total, `the duplicate of this bill: ${JSON.stringify(entry)}`);
  });

  await step('a KOT of the order never printed prints late, then again as a reprint', async () => {
    const detail = dialog(new RegExp(`^Order #${dineIn.id}`));
    const kotButton = detail.getByRole('button', { name: /^KOT #\d+ · 2 items$/ });
    let since = billPrinter.jobs.length;
    await kotButton.click();
    await toast('Sent to printer');
    const late = await jobWith(since, ['KOT #', 'Butter Naan']);
    // Sent through the bridge without printing: this is its first paper, for the kitchen to make.
    assert(/KOT #\d+[^]*?\*\* PRINTED LATE \*\*[^]*?Table T2/.test(text(late)), `a late mark under the number: ${JSON.stringify(text(late))}`);
    assert(!text(late).includes('REPRINT'), 'its first paper is no reprint');
    since = billPrinter.jobs.length;
    await kotButton.click();
    const job = await jobWith(since, ['KOT #', 'Butter Naan']);
    writeFileSync(join(shots, 'orders-kot-reprint.bin'), job);
    // What it put on the kitchen's paper, marked under its number so the kitchen does not cook it again.
    assert(/KOT #\d+[^]*?\*\* REPRINT \*\*[^]*?Table T2/.test(text(job)), `a reprint mark under the number: ${JSON.stringify(text(job))}`);
  });

  await step('WhatsApp bill from the detail opens the chat with the customer’s number; a name with & stays whole', async () => {
    const detail = dialog(new RegExp(`^Order #${dineIn.id}`));
    await detail.getByRole('button', { name: 'WhatsApp bill' }).click();
    const ask = dialog(`Send bill ${dineInPaid.billNo} on WhatsApp?`);
    const number = ask.getByRole('textbox', { name: "Customer's WhatsApp number" });
    assert((await number.inputValue()) === '98765 43210', `the customer's phone, got ${await number.inputValue()}`);
    const since = openings.length;
    await page.keyboard.press('Enter');
    await ask.waitFor({ state: 'detached' });
    expectChat(await openedAfter(since), '919876543210', dineInPaid.billNo);
    await detail.waitFor();
    await page.keyboard.press('Escape');
    await detail.waitFor({ state: 'detached' });
  });

  await step('a window reloaded while it prints a KOT: once the hold runs out, both windows say it may not have printed', async () => {
    const mayNotHave = 'A counter window was printing this KOT and never said whether it printed';
    // A bill printer that takes the connection and never answers: the print is on its way when the window reloads.
    const reached = [];
    const stalled = net.createServer((socket) => {
      reached.push(socket);
      socket.on('error', () => {});
    });
    await new Promise((done) => stalled.listen(0, '127.0.0.1', done));
    try {
      await call('save_settings', { settings: { printer_port: String(stalled.address().port) } });
      // Sent without printing: the Orders screen's button prints it as its first paper.
      const kot = await call('send_kot', { orderId: running.id });
      // The other counter window, open all along; the run moves its clock on to its next look.
      const other = await counterPage(browser);
      await other.page.clock.install();
      await other.page.goto(url);
      await other.page.getByText(/enter your PIN/).waitFor();
      await other.typePin(ownerPin);
      await other.page.getByRole('banner').waitFor();

      await row(running.id).click();
      await dialog(`Order #${running.id}`).getByRole('button', { name: `KOT #${kot.kotNo} · 1 item` }).click();
      await until(() => reached.length > 0, 'the KOT on its way to the printer');
      await page.reload();
      await page.getByText(/enter your PIN/).waitFor();
      // No report comes, and the hold runs out.
      execFileSync('sqlite3', ['-cmd', '.timeout 5000', join(program.data, 'lumvaro.db'), "UPDATE print_claims SET since = datetime('now','localtime','-121 seconds')"]);
      await other.page.clock.fastForward(kLookAgainMs);
      const alertsOf = async (where) => {
        await where.getByRole('banner').getByRole('button', { name: /^Alerts:/ }).click();
        const alerts = where.getByRole('dialog', { name: 'Alerts' });
        await alerts.getByText(mayNotHave, { exact: false }).waitFor();
        return alerts;
      };
      const there = await alertsOf(other.page);
      await untilStill(other.page);
      await other.page.screenshot({ path: join(shots, 'orders-kot-may-not-have-printed-en.png') });
      await typePin(ownerPin);
      await banner.waitFor();
      const here = await alertsOf(page);
      // The kitchen has it: dismissed in one window, it leaves both.
      await here.getByRole('button', { name: `Dismiss KOT #${kot.kotNo}`, exact: true }).click();
      await there.getByText(mayNotHave, { exact: false }).waitFor({ state: 'detached' });
      assert((await call('list_unprinted')).entries.length === 0, 'nothing waits in the alerts');
      assert(other.pageErrors.length === 0, other.pageErrors.join('\n'));
      await other.page.close();
      await page.keyboard.press('Escape');
      await banner.getByRole('button', { name: 'Orders', exact: true }).click();
      await row(running.id).waitFor();
    } finally {
      await call('save_settings', { settings: { printer_port: String(billPrinter.port) } });
      for (const socket of reached) socket.destroy();
      await new Promise((done) => stalled.close(done));
    }
  });

  await step('a running order opens in billing from its detail', async () => {
    await row(running.id).focus();
    await page.keyboard.press('Enter');
    const detail = dialog(`Order #${running.id}`);
    await detail.waitFor();
    assert((await detail.getByRole('button', { name: 'Reprint bill' }).count()) === 0, 'an unbilled order has no reprint');
    assert((await detail.getByRole('button', { name: 'WhatsApp bill' }).count()) === 0, 'an unbilled order has no WhatsApp bill');
    await detail.getByRole('button', { name: 'Open in billing' }).click();
    await page.getByRole('textbox', { name: /Quantity of Dal Tadka/ }).waitFor();
    await page.getByText('Table T3', { exact: true }).waitFor();
  });

  await step('in मराठी the list and the detail read in Marathi', async () => {
    await banner.getByRole('button', { name: /Owner/ }).click();
    await page.getByRole('menu').getByRole('button', { name: 'मराठी' }).click();
    await banner.getByRole('button', { name: 'ऑर्डर्स', exact: true }).click();
    await page.getByRole('heading', { name: 'ऑर्डर्स' }).waitFor();
    await row(dineIn.id).waitFor();
    await page.getByText(/ऑर्डर्स · भरलेले/).waitFor();
    await shoot('orders-list-mr.png');
    await noAccessibilityProblems('the orders list in मराठी');
    await row(dineIn.id).click();
    const detail = dialog(`ऑर्डर #${dineIn.id} · ${dineInPaid.billNo}`);
    await detail.getByRole('button', { name: 'बिल पुन्हा छापा' }).waitFor();
    await shoot('orders-detail-mr.png');
    await noAccessibilityProblems('the order detail in मराठी');
    await detail.getByRole('button', { name: 'WhatsApp वर बिल' }).click();
    await dialog(`बिल ${dineInPaid.billNo} WhatsApp वर पाठवायचे?`).waitFor();
    await shoot('orders-send-bill-mr.png');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await page.getByRole('button', { name: 'कालावधी: आज' }).click();
    await dialog('कालावधी निवडा').waitFor();
    await page.screenshot({ path: join(shots, 'orders-period-mr.png') });
    await page.keyboard.press('Escape');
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

process.exit(finish('orders'));
