// Customer feedback in Debian's Chromium against the real program and the
// stand-in online service: a settled bill goes to WhatsApp with the service's
// https bill link and the rating request, the service gets the bill with the
// customer's number masked, a low rating posted to the service alerts the
// owner, and the Feedback tab of the reports lists it with its cards.
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, catchLinkOpener, counterPage, launchBrowser, orderInput, ownerPin, pageAddress, screenSmallTapTargets, shots, smallTapTargets, startProgram, stepRunner } from './harness.mjs';
import { startStandIn } from './service/stand-in.mjs';

const kAccountKey = 'green-leaf-7731-secret';
const kPhone = '9876543210';
const service = await startStandIn({ port: 8788 });
const program = await startProgram();
const { call } = program;
await call('save_settings', {
  settings: {
    restaurant_name: 'Green Leaf',
    service_url: 'http://localhost:8788/',
    account_key: kAccountKey,
    setup_done: '1',
    telemetry_enabled: '0',
    whatsapp_bill: 'ask',
  },
});
const itemsByName = new Map((await call('list_items')).map((item) => [item.name, item]));
const tableIds = new Map((await call('table_status')).map((row) => [row.name, row.id]));
// A running bill on T1 for a customer whose number is printed on the bill.
await call('save_order', {
  input: orderInput({ tableId: tableIds.get('T1'), customerName: 'Asha', customerPhone: kPhone }, [[itemsByName.get('Butter Naan'), 2]]),
});

const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('feedback');

let page;
try {
  const opened = await counterPage(browser);
  ({ page } = opened);
  const { pageErrors, typePin } = opened;
  setPage(page);
  await page.setViewportSize({ width: 1366, height: 768 });

  const { openings, openedAfter } = await catchLinkOpener(page);

  const header = page.getByRole('banner');
  const toasts = page.getByRole('status').and(page.locator('[aria-live="polite"]'));
  const alert = page.getByRole('region', { name: 'Low rating' });
  const shoot = async (name) => {
    await toasts.getByText(/./).first().waitFor({ state: 'detached', timeout: 8000 }).catch(() => {});
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, name) });
  };
  const noAccessibilityProblems = async (where) => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', `${where}:\n${problems}`);
  };
  const login = async (words = /enter your PIN/) => {
    await page.goto(url);
    await page.getByText(words).first().waitFor();
    await typePin(ownerPin);
    await header.waitFor();
  };

  let billNo = '';
  await step('a settled bill goes to WhatsApp with the https bill link and the rating request', async () => {
    await login();
    await page.getByRole('button', { name: /^T1(?!\d)/ }).click();
    await page.getByRole('textbox', { name: /Quantity of Butter Naan/ }).waitFor();
    await page.keyboard.press('F4');
    const ask = page.getByRole('dialog', { name: /^Send bill .+ on WhatsApp\?$/ });
    await ask.waitFor();
    await ask.getByText('It has a link to the bill online, as printed. The message asks the customer to rate their meal.').waitFor();
    const number = ask.getByRole('textbox', { name: "Customer's WhatsApp number" });
    assert((await number.inputValue()) === kPhone, `the bill's number is offered, got ${await number.inputValue()}`);
    await noAccessibilityProblems('the send dialog');
    await shoot('feedback-send-bill-en.png');
    const since = openings.length;
    await ask.getByRole('button', { name: 'Send' }).click();
    const chat = await openedAfter(since);
    await ask.waitFor({ state: 'detached' });

    const [sent] = service.bodiesOf('/api/feedback/link');
    assert(sent && sent.key === kAccountKey, `the link was asked with the account key: ${JSON.stringify(sent)}`);
    billNo = sent.billNo;
    const paid = (await call('list_orders', { from: '2000-01-01', to: '2999-12-31', status: 'paid' })).find((r) => r.billNo === billNo);
    assert(paid, `a paid bill ${billNo}`);
    assert(sent.amount === Math.floor((paid.total + (paid.tip ?? 0) + 50) / 100), `whole rupees: ${sent.amount} for ${paid.total}`);
    assert(sent.phone === kPhone && sent.outlet === 'Green Leaf' && sent.rate === true, `body ${JSON.stringify(sent)}`);
    const lines = sent.bill.map((line) => line.text);
    assert(lines.includes('Customer: Asha 98xxxx3210'), `the customer's number masked on the bill: ${lines.join(' | ')}`);
    assert(!JSON.stringify(sent.bill).includes(kPhone), 'the full number left the PC on the bill');
    assert(lines.some((line) => line.includes('Butter Naan')), 'the bill lines hold the items');

    assert(chat.searchParams.get('phone') === '919876543210', `chat to ${chat.searchParams.get('phone')}`);
    const text = chat.searchParams.get('text');
    assert(/View your bill \(online for 10 days\): https:\/\/feedback\.lumvaro\.test\/b\/\w+/.test(text), `the https link in: ${text}`);
    assert(text.includes('Tap the link to see your bill and rate your meal.'), `the rating request in: ${text}`);
  });

  await step('a low rating at the service alerts the owner, clear of the pay buttons', async () => {
    service.addRating(kAccountKey, { bill_no: billNo, rating: 5, comment: 'Lovely', phone: kPhone, amount: 105 });
    service.addRating(kAccountKey, { bill_no: billNo, rating: 2, comment: 'The dal was cold', phone: kPhone, amount: 105 });
    // A fresh login starts the polling at once, instead of ten minutes on.
    await login();
    await alert.getByText(`2-star rating for bill ${billNo}`).waitFor();
    await alert.getByText('The dal was cold').waitFor();
    assert(!(await alert.getByText(/more$/).count()), 'one low rating, no "more"');
    await alert.getByRole('button', { name: 'Close' }).waitFor();
    const seen = (await call('get_settings')).feedback_seen;
    const newest = service.bodiesOf('/api/feedback/list').length;
    assert(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/.test(seen ?? ''), `feedback_seen stored: ${seen}`);
    assert(newest >= 1, 'the service was asked for ratings');
    // The floor's "New Order" at the foot of its side panel stays in sight.
    const newOrder = await page.getByRole('button', { name: 'New Order' }).boundingBox();
    const onFloor = await alert.boundingBox();
    assert(newOrder && onFloor && onFloor.y + onFloor.height <= newOrder.y, `the alert ${JSON.stringify(onFloor)} covers New Order ${JSON.stringify(newOrder)}`);
    await shoot('feedback-alert-en.png');
    await noAccessibilityProblems('the low-rating alert');
    const small = await smallTapTargets(page, 44, { outside: 'header.header, main.screen' });
    assert(small.length === 0, `small tap targets on the alert: ${small.join(', ')}`);

    await page.getByRole('button', { name: /^T2(?!\d)/ }).click();
    const payButtons = page.locator('.bill-cart-panel');
    await payButtons.waitFor();
    const card = await alert.boundingBox();
    const cart = await payButtons.boundingBox();
    assert(card && cart && card.x + card.width <= cart.x, `the alert ${JSON.stringify(card)} covers the cart ${JSON.stringify(cart)}`);
    await shoot('feedback-alert-billing-en.png');
    await header.getByRole('button', { name: 'Tables' }).first().click().catch(() => {});

    const since = openings.length;
    await alert.getByRole('button', { name: 'Reply on WhatsApp' }).click();
    const chat = await openedAfter(since);
    assert(chat.searchParams.get('phone') === '919876543210', `reply to ${chat.searchParams.get('phone')}`);
    assert(chat.searchParams.get('text').startsWith(`Hi, this is Green Leaf. Thank you for your feedback on bill ${billNo}.`), chat.searchParams.get('text'));
    await alert.getByRole('button', { name: 'Close' }).click();
    await alert.waitFor({ state: 'detached' });
  });

  await step('Reports → Feedback lists the ratings with their cards', async () => {
    await header.getByRole('button', { name: 'Reports' }).click();
    await page.getByRole('heading', { name: 'Reports', level: 1 }).waitFor();
    await page.getByRole('tab', { name: 'Feedback' }).click();
    const panel = page.getByRole('tabpanel', { name: 'Feedback' });
    await panel.getByRole('cell', { name: 'The dal was cold' }).waitFor();
    await panel.getByRole('cell', { name: 'Lovely' }).waitFor();
    await panel.getByText('3.5 ★').waitFor();
    assert((await panel.locator('tbody tr').count()) === 2, 'two ratings today');
    assert((await panel.getByRole('button', { name: 'Reply' }).count()) === 1, 'a reply for the unhappy one only');
    await panel.getByRole('button', { name: 'Export CSV' }).waitFor();
    await shoot('feedback-report-en.png');
    await noAccessibilityProblems('the Feedback tab');
    const small = await screenSmallTapTargets(page);
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
  });

  await step('in Marathi, the alert and the Feedback tab read in Marathi', async () => {
    await call('save_settings', { settings: { language: 'mr' } });
    service.addRating(kAccountKey, { bill_no: billNo, rating: 1, comment: 'Waited 40 minutes', phone: kPhone, amount: 105 });
    await login(/PIN/);
    const marathiAlert = page.getByRole('region', { name: 'कमी रेटिंग' });
    await marathiAlert.getByText(`बिल ${billNo} ला 1 स्टार रेटिंग`).waitFor();
    await marathiAlert.getByRole('button', { name: 'WhatsApp वर उत्तर द्या' }).waitFor();
    await shoot('feedback-alert-mr.png');
    await noAccessibilityProblems('the alert in Marathi');
    await header.getByRole('button', { name: 'अहवाल' }).click();
    await page.getByRole('tab', { name: 'अभिप्राय' }).click();
    const panel = page.getByRole('tabpanel', { name: 'अभिप्राय' });
    await panel.getByRole('cell', { name: 'Waited 40 minutes' }).waitFor();
    await panel.getByText('सरासरी रेटिंग').waitFor();
    await shoot('feedback-report-mr.png');
    await noAccessibilityProblems('the Feedback tab in Marathi');
  });

  await step('no script errors', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
  await service.close();
}

process.exit(finish('feedback'));
