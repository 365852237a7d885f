// Help & support in Debian's Chromium against the real program and the
// stand-in online service: a problem typed by the user reaches the service
// with exactly the summary the dialog showed, and with telemetry off nothing
// else goes with it.
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, counterPage, launchBrowser, ownerPin, pageAddress, shots, smallTapTargets, startProgram, stepRunner } from './harness.mjs';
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
