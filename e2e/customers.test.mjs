// The customers screen in Debian's Chromium against the real program: a bill
// given on credit to a mobile number, its due received in two parts until the
// bill leaves the dues list, a cashier's points correction approved by the
// owner's PIN and written to the audit log, and a thank-you note on WhatsApp.
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, catchLinkOpener, counterPage, launchBrowser, orderInput, ownerPin, pageAddress, screenSmallTapTargets, shots, startProgram, stepRunner } from './harness.mjs';

const kPhone = '9876500042';
const kCashierName = 'Ravi';
const kCashierPin = '3579';

const program = await startProgram();
const { call } = program;
await call('save_settings', { settings: { restaurant_name: 'Hotel Sai & Sons', loyalty_enabled: '1', review_url: '' } });
const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('customers');

const today = () => {
  const now = new Date();
  return `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}-${String(now.getDate()).padStart(2, '0')}`;
};

// A pick-up bill of two Paneer Tikka given on credit to a mobile number.
const paneer = (await call('list_items')).find((item) => item.name === 'Paneer Tikka');
const order = await call('save_order', {
  input: orderInput({ orderType: 'takeaway', customerName: 'Asha Patil', customerPhone: kPhone }, [[paneer, 2]]),
});
const credit = await call('settle_order', { orderId: order.id, payments: [], kind: 'credit', ncReason: '' });
const money = (paise) => `₹${new Intl.NumberFormat('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 }).format(paise / 100)}`;

try {
  const { page, pageErrors, typePin } = await counterPage(browser);
  setPage(page);
  const { openedAfter } = await catchLinkOpener(page);
  const header = page.getByRole('banner');
  const dialog = (name) => page.getByRole('dialog', { name });
  const toasts = page.getByRole('status').and(page.locator('[aria-live="polite"]'));
  const toast = (words) => toasts.getByText(words).first().waitFor();
  const login = async (pin) => {
    await page.getByText(/enter your PIN|तुमचा PIN टाका/).waitFor();
    await typePin(pin);
    await header.waitFor();
  };
  const problemsOn = async (what) => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', `${what}: ${problems}`);
  };
  const shoot = async (name) => {
    await toasts.getByText(/./).first().waitFor({ state: 'detached', timeout: 8000 }).catch(() => {});
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, name), fullPage: true });
  };
  const search = page.getByRole('searchbox', { name: 'Search name or mobile…' });
  const customerRow = page.getByRole('row').filter({ hasText: kPhone });
  const dueRow = page.getByRole('row').filter({ hasText: credit.billNo });

  await step('the owner opens Customers: the credit bill is on the dues list', async () => {
    assert(credit.status === 'paid' && credit.isCredit, `a paid credit bill: ${JSON.stringify({ status: credit.status, isCredit: credit.isCredit })}`);
    await page.goto(url);
    await login(ownerPin);
    await header.getByRole('button', { name: 'Customers' }).click();
    await page.getByRole('heading', { name: 'Customers', level: 1 }).waitFor();
    await page.getByRole('tab', { name: 'Credit dues', exact: true }).click();
    await page.getByText(`Total outstanding: ${money(credit.total)}`).waitFor();
    await dueRow.getByText('Asha Patil').waitFor();
    await shoot('customers-dues-en.png');
    await problemsOn('the dues tab');
  });

  await step('part of the due is received by UPI; more than is left cannot be received', async () => {
    await dueRow.getByRole('button', { name: `Receive ${credit.billNo}` }).click();
    const box = dialog(`Receive payment · ${credit.billNo}`);
    const amount = box.getByRole('spinbutton', { name: 'Amount (₹)' });
    assert((await amount.inputValue()) === String(credit.total / 100), 'the amount starts at the due');
    await amount.fill(String(credit.total / 100 + 1));
    assert(await box.getByRole('button', { name: /^Receive ₹/ }).isDisabled(), 'more than the due is refused on the page');
    await amount.fill('100');
    await box.getByRole('combobox', { name: 'Mode' }).selectOption('upi');
    await shoot('customers-receive-en.png');
    await problemsOn('the receive dialog');
    await box.getByRole('button', { name: 'Receive ₹100.00' }).click();
    await box.waitFor({ state: 'detached' });
    await toast('Payment received');
    await dueRow.getByText(money(credit.total - 10000)).waitFor();
  });

  await step('the rest is received in cash and the bill leaves the dues list', async () => {
    await dueRow.getByRole('button', { name: `Receive ${credit.billNo}` }).click();
    const box = dialog(`Receive payment · ${credit.billNo}`);
    await box.getByRole('button', { name: `Receive ${money(credit.total - 10000)}` }).click();
    await box.waitFor({ state: 'detached' });
    await page.getByText('No pending credit bills').waitFor();
    const stored = await call('get_order', { id: order.id });
    assert(stored.creditPaid === credit.total, `all of it received: ${stored.creditPaid} of ${credit.total}`);
  });

  await step('the customer is found as the number is typed, and the card shows the visit and the spend', async () => {
    await page.getByRole('tab', { name: /^Customers/ }).click();
    await search.fill(kPhone.slice(-4));
    await customerRow.getByText('Asha Patil').waitFor();
    await shoot('customers-list-en.png');
    await problemsOn('the customers tab');
    await customerRow.getByRole('button', { name: 'Asha Patil', exact: true }).click();
    const box = dialog('Asha Patil');
    await box.getByRole('cell', { name: credit.billNo }).waitFor();
    assert((await box.getByRole('textbox', { name: 'Mobile' }).inputValue()) === kPhone, 'the mobile');
    // The bill in the order history opens its detail from the keyboard; Escape goes back to the card.
    await box.getByRole('row').filter({ hasText: credit.billNo }).focus();
    await page.keyboard.press('Enter');
    const detail = dialog(`Order #${credit.id} · ${credit.billNo}`);
    await detail.getByRole('cell', { name: 'Paneer Tikka' }).waitFor();
    await shoot('customers-order-detail-en.png');
    await problemsOn('the order detail from the customer card');
    await page.keyboard.press('Escape');
    await detail.waitFor({ state: 'detached' });
    await box.getByRole('cell', { name: credit.billNo }).waitFor();
    await page.keyboard.press('Escape');
    await box.waitFor({ state: 'detached' });
  });

  await step("a cashier's points correction waits for the owner's PIN and is audited", async () => {
    const owner = await call('login', { pin: ownerPin });
    await call('save_user', { user: { name: kCashierName, role: 'cashier', active: true, permissions: '' }, pin: kCashierPin, editorId: owner.id });
    const customer = (await call('list_customers', { query: kPhone }))[0];
    await call('adjust_points', { customerId: customer.id, points: 50, note: 'Opening points' });
    await page.keyboard.press('Control+L');
    await login(kCashierPin);
    await header.getByRole('button', { name: 'Customers' }).click();
    await search.fill(kPhone);
    await customerRow.getByText('★ 50').waitFor();
    await customerRow.getByRole('button', { name: 'Asha Patil', exact: true }).click();
    const card = dialog('Asha Patil');
    await card.getByRole('button', { name: 'Adjust' }).click();
    const box = dialog('Adjust points');
    await box.getByText('Current balance: 50').waitFor();
    await box.getByRole('radio', { name: 'Remove points' }).click();
    await box.getByRole('spinbutton', { name: 'Points' }).fill('60');
    assert(await box.getByRole('button', { name: 'Save' }).isDisabled(), 'no balance below 0');
    await box.getByRole('spinbutton', { name: 'Points' }).fill('20');
    await box.getByRole('textbox', { name: 'Reason' }).fill('Wrong bill');
    await box.getByText('New balance: 30').waitFor();
    await shoot('customers-adjust-en.png');
    await problemsOn('the adjust points dialog');
    await box.getByRole('button', { name: 'Save' }).click();
    await page.getByRole('heading', { name: 'Manager approval' }).waitFor();
    await typePin(ownerPin);
    await toast('Points updated');
    await card.getByText('★ 30').waitFor();
    await card.getByRole('cell', { name: 'Wrong bill' }).waitFor();
    assert((await call('list_customers', { query: kPhone }))[0].points === 30, 'the balance is stored');
    const entries = (await call('list_audit', { from: today(), to: today() })).filter((row) => String(row.detail).startsWith('Loyalty points'));
    assert(entries.length === 1, `one audit entry, got ${JSON.stringify(entries)}`);
    const [entry] = entries;
    assert(entry.detail === 'Loyalty points -20 · Asha Patil · Wrong bill', `the detail: ${entry.detail}`);
    assert(entry.userName === kCashierName && entry.approvedByName === 'Owner', `cashier approved by the owner: ${JSON.stringify(entry)}`);
  });

  await step('the thank-you note opens WhatsApp with the number and the text', async () => {
    const card = dialog('Asha Patil');
    const note = card.getByRole('textbox', { name: 'WhatsApp message' });
    assert(
      (await note.inputValue()) === 'Hi Asha Patil, thank you for dining at Hotel Sai & Sons! We hope you enjoyed your meal.',
      `the thank-you without a review link: ${await note.inputValue()}`,
    );
    await card.getByRole('button', { name: 'Points reminder' }).click();
    assert((await note.inputValue()).includes('you have 30 loyalty points'), 'the points reminder has the new balance');
    await shoot('customers-card-en.png');
    await problemsOn('the customer card');
    await card.getByRole('button', { name: 'Open WhatsApp' }).click();
    const link = await openedAfter(0);
    assert(link.searchParams.get('phone') === `91${kPhone}`, `the number: ${link.href}`);
    assert(link.searchParams.get('text').startsWith('Hi Asha Patil, you have 30 loyalty points at Hotel Sai & Sons.'), `the text: ${link.href}`);
    await page.keyboard.press('Escape');
    await card.waitFor({ state: 'detached' });
  });

  await step('in Marathi, the screen and its dialogs read in Marathi; on a phone the controls stay large', async () => {
    await page.keyboard.press('Control+L');
    await login(ownerPin);
    await header.getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'मराठी' }).click();
    await header.getByRole('button', { name: 'ग्राहक' }).click();
    await page.getByRole('heading', { name: 'ग्राहक', level: 1 }).waitFor();
    await page.getByRole('searchbox', { name: 'नाव किंवा मोबाइल शोधा…' }).fill(kPhone);
    await customerRow.waitFor();
    await shoot('customers-list-mr.png');
    await customerRow.getByRole('button', { name: 'Asha Patil', exact: true }).click();
    await dialog('Asha Patil').getByText('WhatsApp संदेश').first().waitFor();
    await shoot('customers-card-mr.png');
    await page.keyboard.press('Escape');
    await page.getByRole('tab', { name: /^उधारी बाकी/ }).click();
    await page.getByText('उधारीचे कोणतेही बिल बाकी नाही').waitFor();
    await shoot('customers-dues-mr.png');
    await page.getByRole('tab', { name: /^ग्राहक/ }).click();
    await page.setViewportSize({ width: 360, height: 740 });
    await page.waitForTimeout(150);
    await shoot('customers-phone-mr.png');
    const small = await screenSmallTapTargets(page);
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
    await problemsOn('the customers tab in Marathi');
  });

  await step('no script errors', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
}

process.exit(finish('customers'));
