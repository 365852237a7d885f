// The reports in Debian's Chromium against the real program: a few bills
// settled, today's sales report checked against them, printed on a loopback
// printer, and the accountant's three files written to a Documents folder of
// the run's own and read back with strict parsers.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, counterPage, fakePrinter, launchBrowser, orderInput, ownerPin, pageAddress, screenSmallTapTargets, shots, startProgram, stepRunner } from './harness.mjs';

const home = mkdtempSync(join(tmpdir(), 'lumvaro-reports-home-'));
const exports = join(home, 'Documents', 'Lumvaro Exports');
const billPrinter = await fakePrinter();
const program = await startProgram({ HOME: home, XDG_CONFIG_HOME: join(home, '.config') });
const { call } = program;
// A name typed on a phone: an ampersand, a bracket, a bell character and Devanagari.
const kPhoneName = 'शर्मा & Sons <VIP>\u0007';
await call('save_settings', {
  settings: {
    printer_type: 'lan',
    printer_host: '127.0.0.1',
    printer_port: String(billPrinter.port),
    whatsapp_bill: 'off',
    tally_company: `हॉटेल साई & Co\u0001`,
  },
});

const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('reports');
const money = (paise) => `₹${(paise / 100).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 })}`;
// The program starts CSV files with a byte-order mark, so that spreadsheets read them as UTF-8.
const csvFile = (name) => readFileSync(join(exports, name), 'utf8').replace(/^\uFEFF/, '');
const python = (script, ...args) => execFileSync('python3', ['-c', script, ...args], { encoding: 'utf8' });

/** Saves a takeaway order of `qty` of an item and settles it in one mode; answers the settled order. */
async function sell(item, qty, mode, customerName = '') {
  const order = await call('save_order', {
    input: orderInput({ orderType: 'takeaway', customerName }, [[item, qty]]),
  });
  return call('settle_order', { orderId: order.id, payments: [{ mode, amount: order.total }], kind: 'paid', ncReason: '' });
}

try {
  const { page, pageErrors, typePin } = await counterPage(browser);
  setPage(page);
  const header = page.getByRole('banner');
  const panel = page.getByRole('tabpanel');
  const card = (label) => panel.locator('.stat').filter({ has: page.getByText(label, { exact: true }) });
  let settled = [];

  await step('three bills are settled, one for a customer named on a phone', async () => {
    const items = await call('list_items');
    assert(items.length >= 2, 'the menu has items to sell');
    settled = [await sell(items[0], 2, 'cash'), await sell(items[1], 1, 'upi', kPhoneName), await sell(items[0], 1, 'card')];
    assert(settled.every((order) => order.status === 'paid'), 'all three are paid');
    await call('log_audit', { action: 'reprint', orderId: settled[1].id, amount: settled[1].total, detail: '-1 copy, for the customer', userId: null, approvedBy: null });
  });

  await step("today's report shows the settled bills' count and total", async () => {
    await page.goto(url);
    await page.getByText('enter your PIN').waitFor();
    await typePin(ownerPin);
    await header.getByRole('button', { name: 'Reports' }).click();
    await page.getByRole('heading', { name: 'Reports', level: 1 }).waitFor();
    const total = settled.reduce((sum, order) => sum + order.total, 0);
    await card('Net Sale').getByText(money(total), { exact: true }).waitFor();
    await card('Bills').getByText('3', { exact: true }).waitFor();
    const payments = panel.getByRole('region', { name: 'Payment modes' });
    for (const [label, order] of [['Cash', settled[0]], ['UPI', settled[1]], ['Card', settled[2]]]) {
      const row = payments.locator('li').filter({ hasText: label });
      await row.getByText(money(order.total)).waitFor();
      await row.getByText('1 bill', { exact: true }).waitFor();
    }
    assert((await page.getByRole('button', { name: 'Today', pressed: true }).count()) === 1, 'Today is the chosen period');
    await page.screenshot({ path: join(shots, 'reports-en.png'), fullPage: true });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    const small = await screenSmallTapTargets(page);
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
  });

  await step('the items, GST and audit tabs', async () => {
    await page.getByRole('tab', { name: 'Items' }).click();
    await panel.getByRole('region', { name: 'Item-wise sales' }).waitFor();
    await page.getByRole('tab', { name: 'GST' }).click();
    await panel.getByRole('region', { name: 'GST by rate' }).waitFor();
    await page.screenshot({ path: join(shots, 'reports-gst-en.png'), fullPage: true });
    await page.getByRole('tab', { name: 'Audit', exact: true }).click();
    await panel.getByRole('button', { name: /^Modified \/ reprint\s*1$/ }).waitFor();
    await panel.getByRole('cell', { name: settled[1].billNo }).waitFor();
    await page.getByRole('tab', { name: 'Sales' }).click();
  });

  await step('the report prints on the receipt printer', async () => {
    const before = billPrinter.jobs.length;
    await page.getByRole('button', { name: 'Print' }).click();
    await page.getByText('Sent to printer').waitFor();
    const jobs = await billPrinter.waitForJobs(before + 1);
    const job = jobs.slice(before).find((bytes) => bytes.length > 0);
    assert(job, 'a print job arrived');
    // Kept for a person to render and look at.
    writeFileSync(join(shots, 'reports-print.bin'), job);
  });

  await step('the accountant export writes a strict XML file and two CSV files', async () => {
    await page.getByRole('button', { name: 'For accountant' }).click();
    const dialog = page.getByRole('dialog', { name: 'Export for your accountant' });
    await dialog.getByRole('button', { name: 'Tally ledger names (ask your accountant)' }).click();
    await dialog.getByRole('textbox', { name: 'Cash ledger' }).fill('Cash & <Counter> रोख');
    await page.screenshot({ path: join(shots, 'reports-export-en.png') });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    await dialog.getByRole('button', { name: 'Save the 3 files' }).click();
    await dialog.getByRole('status').getByText(`3 bills exported to ${exports}`).waitFor();
    const day = settled[0].createdAt.slice(0, 10);
    const files = readdirSync(exports).sort();
    assert(
      JSON.stringify(files) === JSON.stringify([`gst-rate-summary-${day}.csv`, `gst-sales-register-${day}.csv`, `tally-sales-${day}.xml`]),
      `files: ${files.join(', ')}`,
    );
    // Python's parser refuses any character XML 1.0 forbids.
    const parsed = JSON.parse(
      python(
        `import json,sys,xml.etree.ElementTree as E
root=E.parse(sys.argv[1]).getroot()
v=root.findall('.//VOUCHER')
print(json.dumps({'company':root.findtext('.//SVCURRENTCOMPANY'),'vouchers':len(v),
 'entries':[[e.findtext('LEDGERNAME'),e.findtext('ISDEEMEDPOSITIVE'),e.findtext('AMOUNT')] for e in v[0].findall('ALLLEDGERENTRIES.LIST')]}))`,
        join(exports, `tally-sales-${day}.xml`),
      ),
    );
    assert(parsed.company === 'हॉटेल साई & Co', `company ${parsed.company}`);
    assert(parsed.vouchers === 1, 'one voucher for the day');
    const cents = parsed.entries.map(([, , amount]) => Math.round(Number(amount) * 100));
    assert(cents.reduce((a, b) => a + b, 0) === 0, `the voucher balances: ${JSON.stringify(parsed.entries)}`);
    const cash = parsed.entries.find(([name]) => name === 'Cash & <Counter> रोख');
    assert(cash && cash[1] === 'Yes' && cents[parsed.entries.indexOf(cash)] === -settled[0].total, `cash entry ${JSON.stringify(cash)}`);
    const register = JSON.parse(
      python('import csv,json,sys\nprint(json.dumps(list(csv.reader(open(sys.argv[1],encoding="utf-8-sig",newline="")))))', join(exports, `gst-sales-register-${day}.csv`)),
    );
    assert(register.length === 4 && register[0][0] === 'Date' && register[0].length === 18, `register ${JSON.stringify(register)}`);
    assert(register[2][3] === kPhoneName, `the customer's name comes back whole: ${JSON.stringify(register[2][3])}`);
    assert(register.slice(1).map((row) => row[9]).join() === settled.map((o) => (o.total / 100).toFixed(2)).join(), 'bill totals');
    const summary = csvFile(`gst-rate-summary-${day}.csv`);
    assert(summary.startsWith('By,Group / HSN,GST %,Taxable value,CGST,SGST,Total GST'), summary);
    // Each list of the summary adds up to the GST the register lists, to the paisa.
    const paise = (text) => Math.round(Number(text) * 100);
    const registered = register.slice(1).reduce((sum, row) => sum + paise(row[6]) + paise(row[7]), 0);
    const rows = summary.trim().split(/\r?\n/).slice(1).map((line) => line.split(','));
    for (const by of ['GST rate', 'HSN']) {
      const listed = rows.filter((row) => row[0] === by).reduce((sum, row) => sum + paise(row[6]), 0);
      assert(listed === registered, `${by}: ${listed} against the register's ${registered}\n${summary}`);
    }
    const saved = await call('get_settings');
    assert(saved.tally_cash === 'Cash & <Counter> रोख' && saved.tally_sales === 'Sales', 'the ledger names were saved');
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });

  await step('a tab saved as CSV lands in the exports folder', async () => {
    await page.getByRole('button', { name: 'Export CSV' }).click();
    await page.getByText('Saved to Documents/Lumvaro Exports').waitFor();
    const day = settled[0].createdAt.slice(0, 10);
    const text = csvFile(`sales-summary-${day}-to-${day}.csv`);
    assert(text.split('\n')[1] === 'Bills,3', text);
  });

  await step('in Marathi, the reports and the export read in Marathi', async () => {
    await header.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'मराठी' }).click();
    await header.getByRole('button', { name: 'अहवाल' }).click();
    await page.getByRole('heading', { name: 'अहवाल', level: 1 }).waitFor();
    await card('निव्वळ विक्री').waitFor();
    const payments = panel.getByRole('region', { name: 'पेमेंटचे प्रकार' });
    await payments.getByRole('listitem').first().waitFor();
    const modes = await payments.getByRole('listitem').allTextContents();
    assert(modes.length === 3 && modes.every((mode) => /[^\d]1 बिल₹/.test(mode)), `one bill each, in Marathi: ${modes.join(' | ')}`);
    await page.screenshot({ path: join(shots, 'reports-mr.png'), fullPage: true });
    await page.getByRole('tab', { name: 'तपासणी नोंद' }).click();
    await page.screenshot({ path: join(shots, 'reports-audit-mr.png'), fullPage: true });
    await page.getByRole('button', { name: 'अकाउंटंटसाठी' }).click();
    const dialog = page.getByRole('dialog', { name: 'अकाउंटंटसाठी फाइल्स' });
    await dialog.getByRole('button', { name: 'Tally लेजरची नावे (अकाउंटंटला विचारा)' }).click();
    await page.screenshot({ path: join(shots, 'reports-export-mr.png') });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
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
  rmSync(home, { recursive: true, force: true });
}

process.exit(finish('reports'));
