// Help & support in Debian's Chromium against the real program and the
// stand-in online service: a problem typed by the user reaches the service
// with exactly the summary the dialog showed, and with telemetry off nothing
// else goes with it.
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, catchLinkOpener, counterPage, launchBrowser, ownerPin, pageAddress, shots, smallTapTargets, startProgram, stepRunner, until } from './harness.mjs';
import { startStandIn } from './service/stand-in.mjs';

const kAccountKey = 'green-leaf-7731-secret';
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
    whatsapp_bill: 'off',
  },
});
// A report already queued: with telemetry off it must stay at home.
await call('telemetry_record', { kind: 'error', message: 'queued before', stack: '', context: { screen: 'floor' } });
const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('support');

let page;
try {
  const opened = await counterPage(browser);
  ({ page } = opened);
  const { pageErrors, typePin } = opened;
  setPage(page);
  const { openings } = await catchLinkOpener(page);
  await page.goto(url);
  const header = page.getByRole('banner');
  await page.getByText('enter your PIN').waitFor();
  await typePin(ownerPin);
  await header.waitFor();
  const dialog = page.getByRole('dialog', { name: 'Help & support' });
  const openHelp = async (name = 'Help & support') => {
    await header.getByRole('button', { name: /Owner/ }).click();
    await header.getByRole('button', { name }).click();
  };

  await step('the dialog asks the service for a session and offers WhatsApp when it has none', async () => {
    service.setSupport({ session: null, contact: { whatsapp: '+91 98200 12345' } });
    await openHelp();
    await dialog.waitFor();
    await dialog.getByRole('button', { name: 'WhatsApp Lumvaro' }).waitFor();
    const asked = service.bodiesOf('/api/support');
    assert(asked.length >= 1 && asked.at(-1).key === kAccountKey, `support asked with ${JSON.stringify(asked)}`);
    await page.screenshot({ path: join(shots, 'support-dialog-en.png') });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    const small = await smallTapTargets(page, 44, { outside: 'header.header, main.screen' });
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
  });

  await step('a reported problem reaches the service with the typed text and the summary shown', async () => {
    await dialog.getByText('What is attached').click();
    const shown = await dialog.locator('.support-summary pre').textContent();
    const before = service.bodiesOf('/api/report').length;
    const box = dialog.getByRole('textbox', { name: 'What went wrong?' });
    const send = dialog.getByRole('button', { name: 'Send to Lumvaro' });
    await box.fill('   ');
    assert(await send.isDisabled(), 'a blank problem can be sent');
    await box.fill('  The bill does not print on the kitchen printer  ');
    await send.click();
    await dialog.getByText("Sent ✓ We'll look at it and get back to you.").waitFor();
    const posted = service.bodiesOf('/api/report').slice(before);
    assert(posted.length === 1, `${posted.length} report posts`);
    const reports = posted[0].reports;
    assert(reports.length === 1, `sent ${JSON.stringify(reports)}`);
    assert(reports[0].kind === 'problem', `kind ${reports[0].kind}`);
    assert(reports[0].message === 'The bill does not print on the kitchen printer', `message ${reports[0].message}`);
    assert(reports[0].context.details === shown, `details ${JSON.stringify(reports[0].context.details)}`);
    assert(posted[0].key === kAccountKey && posted[0].outlet === 'Green Leaf', 'identity missing');
    assert(service.requestsTo('/api/usage').length === 0, 'usage sent with telemetry off');
    const queued = await call('telemetry_take', { limit: 10 });
    assert(queued.length === 1 && queued[0].report.message === 'queued before', `queue ${JSON.stringify(queued)}`);
  });

  await step('a failing service keeps the problem and says so', async () => {
    service.fail('/api/report', 503);
    await dialog.getByRole('textbox', { name: 'What went wrong?' }).fill('Still not printing');
    await dialog.getByRole('button', { name: 'Send to Lumvaro' }).click();
    await dialog.getByText('Saved. It will be sent automatically when the internet is back.').waitFor();
    service.heal('/api/report');
    const queued = await call('telemetry_take', { limit: 10 });
    assert(queued.at(-1).report.message === 'Still not printing', `queue ${JSON.stringify(queued)}`);
  });

  await step('a waiting meeting is offered to join', async () => {
    service.setSupport({ session: { kind: 'link', link: 'https://meet.example.in/lv-42', note: 'Ask for Ravi.' }, contact: { whatsapp: '' } });
    await dialog.getByRole('button', { name: 'Close' }).click();
    await openHelp();
    await dialog.getByRole('button', { name: 'Join support meeting' }).waitFor();
    await dialog.getByText(/Ask for Ravi\./).waitFor();
    await page.screenshot({ path: join(shots, 'support-meeting-en.png') });
    await dialog.getByRole('button', { name: 'Close' }).click();
  });

  const supportBanner = page.locator('.support-banner');
  const meetingLink = 'https://meet.example.in/lv-42';
  /** The billing screen's controls lie whole inside the window, below the banner. */
  const billingUncovered = async () => {
    const below = (await supportBanner.boundingBox()).y + (await supportBanner.boundingBox()).height;
    const height = page.viewportSize().height;
    for (const control of [page.getByRole('radiogroup', { name: /Payment mode|पेमेंट/ }), page.locator('.bill-cart-actions'), page.locator('.bill-menu-bar')]) {
      const box = await control.boundingBox();
      assert(box && box.y >= below - 0.5 && box.y + box.height <= height + 0.5, `covered or cut: ${JSON.stringify(box)} below ${below} in ${height}`);
    }
  };

  await step('with sharing off nothing asks for support on its own', async () => {
    service.setSupport({ session: { kind: 'link', link: meetingLink, note: '<b>Ask for Ravi.</b>' }, contact: { whatsapp: '' } });
    const asked = service.requestsTo('/api/support').length;
    await page.reload();
    await page.getByText('enter your PIN').waitFor();
    await typePin(ownerPin);
    await header.waitFor();
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await page.waitForTimeout(1000);
    assert(service.requestsTo('/api/support').length === asked, 'the page asked for support in the background');
    assert((await supportBanner.count()) === 0, 'a banner without asking');
  });

  await step('a session offered by the service shows the banner after a reload; Join goes to the meeting', async () => {
    await call('save_settings', { settings: { telemetry_enabled: '1' } });
    await page.setViewportSize({ width: 1366, height: 768 });
    await page.reload();
    await page.getByText('enter your PIN').waitFor();
    assert((await supportBanner.count()) === 0, 'the banner shows on the PIN screen');
    await typePin(ownerPin);
    await header.waitFor();
    await supportBanner.getByText('Lumvaro support is ready to help you. <b>Ask for Ravi.</b>').waitFor();
    assert((await supportBanner.locator('b').count()) === 0, 'the note was read as markup');
    await page.keyboard.press('Alt+KeyP');
    await page.getByRole('radio', { name: 'Pick Up', checked: true }).waitFor();
    await billingUncovered();
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, 'support-banner-billing-en.png') });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    const small = await smallTapTargets(page, 44, { outside: 'header.header, main.screen' });
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);

    await supportBanner.getByRole('button', { name: 'Join' }).click();
    await dialog.getByRole('button', { name: 'Join support meeting' }).click();
    await until(() => openings.length > 0, 'the meeting opened', 8000, 50);
    assert(openings.length === 1 && openings[0] === meetingLink, `opened ${JSON.stringify(openings)}`);
  });

  await step('a lock puts Help & support away with the screens', async () => {
    await dialog.waitFor();
    await page.keyboard.press('Control+KeyL');
    await page.getByText('enter your PIN').waitFor();
    assert((await dialog.count()) === 0, 'Help & support stays open over the PIN screen');
    assert((await supportBanner.count()) === 0, 'the banner shows on the PIN screen');
    await typePin(ownerPin);
    await header.waitFor();
    await supportBanner.waitFor();
  });

  await step('the banner goes when support ends the session', async () => {
    service.setSupport({ session: null, contact: { whatsapp: '+91 98200 12345' } });
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await supportBanner.waitFor({ state: 'detached' });
  });

  await step('in Marathi, the dialog reads in Marathi', async () => {
    service.setSupport({ session: null, contact: { whatsapp: '+91 98200 12345' } });
    await call('save_settings', { settings: { language: 'mr' } });
    await page.reload();
    await page.getByText(/PIN/).first().waitFor();
    await typePin(ownerPin);
    await header.waitFor();
    await openHelp('मदत आणि सपोर्ट');
    const marathi = page.getByRole('dialog', { name: 'मदत आणि सपोर्ट' });
    await marathi.getByRole('button', { name: 'Lumvaro ला पाठवा' }).waitFor();
    await marathi.getByRole('textbox', { name: 'काय बिघडले?' }).fill('प्रिंटर चालत नाही');
    await page.screenshot({ path: join(shots, 'support-dialog-mr.png') });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    await marathi.getByRole('button', { name: 'बंद करा' }).click();
  });

  await step('in Marathi, the banner reads in Marathi and leaves the billing screen whole', async () => {
    service.setSupport({ session: { kind: 'link', link: meetingLink, note: 'रवी तुमची वाट पाहत आहेत.' }, contact: { whatsapp: '' } });
    await page.evaluate(() => window.dispatchEvent(new Event('online')));
    await supportBanner.getByText('Lumvaro सपोर्ट तुमच्या मदतीसाठी तयार आहे. रवी तुमची वाट पाहत आहेत.').waitFor();
    await page.keyboard.press('Alt+KeyP');
    await page.getByRole('radio', { checked: true }).first().waitFor();
    await billingUncovered();
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, 'support-banner-billing-mr.png') });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    await supportBanner.getByRole('button', { name: 'सामील व्हा' }).click();
    await page.getByRole('dialog', { name: 'मदत आणि सपोर्ट' }).getByRole('button', { name: 'सपोर्ट मीटिंगमध्ये सामील व्हा' }).waitFor();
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

process.exit(finish('support'));
