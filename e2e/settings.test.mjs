// The settings screen in Debian's Chromium against the real program: a network
// bill printer and a kitchen station pointed at loopback printers that keep
// what they are sent, the leave question, and the waiter app's port, which the
// network service moves to as it is saved.
import net from 'node:net';
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, counterPage, fakePrinter, freePort, launchBrowser, ownerPin, pageAddress, shots, startProgram, stepRunner } from './harness.mjs';

const billPrinter = await fakePrinter();
const barPrinter = await fakePrinter();
const lanPort = await freePort();

let program = await startProgram();
// Not the shared default port: other runs may hold it.
await program.call('save_settings', { settings: { lan_port: String(await freePort()) } });
program = await program.restart();
const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('settings');
let page;

try {
  const opened = await counterPage(browser);
  ({ page } = opened);
  const { pageErrors, typePin } = opened;
  setPage(page);
  const header = page.getByRole('banner');
  const tab = (name) => page.getByRole('tab', { name, exact: true });
  const card = (title) => page.locator('.settings-card').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
  const logIn = async () => {
    await page.goto(url);
    await page.getByText('enter your PIN').waitFor();
    await typePin(ownerPin);
    await header.waitFor();
  };
  const openSettings = async (more = 'More', settings = 'Settings') => {
    await header.getByRole('button', { name: more }).click();
    await page.getByRole('menuitem', { name: settings }).click();
    await tab(settings === 'Settings' ? 'Restaurant' : 'रेस्टॉरंट').waitFor();
  };

  await step('the settings open on the Restaurant tab', async () => {
    await logIn();
    await openSettings();
    await page.getByRole('heading', { name: 'Features' }).waitFor();
    await page.getByRole('switch', { name: 'KOT system (kitchen tickets)' }).waitFor();
    await page.screenshot({ path: join(shots, 'settings-restaurant-en.png'), fullPage: true });
  });

  await step('the settings screen has no serious accessibility problem', async () => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
  });

  await step('a network bill printer at the loopback printer prints the test page, and its card saves only its keys', async () => {
    const before = await program.call('get_settings');
    await tab('Printers').click();
    const printer = card('Main printer (bills)');
    await printer.getByRole('combobox', { name: 'Connected by' }).selectOption('lan');
    await printer.getByRole('textbox', { name: 'LAN printer IP' }).fill('127.0.0.1');
    await printer.getByRole('spinbutton', { name: 'Port' }).fill(String(billPrinter.port));
    await printer.getByRole('button', { name: 'Test print' }).click();
    const [job] = await billPrinter.waitForJobs(1);
    assert(job.includes('Printer test OK'), 'the test page reached the printer');
    await printer.getByText('3 unsaved changes').waitFor();
    await printer.getByRole('button', { name: 'Save', exact: true }).click();
    await printer.getByRole('button', { name: 'Saved', exact: true }).waitFor();
    const after = await program.call('get_settings');
    assert(after.printer_type === 'lan' && after.printer_host === '127.0.0.1' && after.printer_port === String(billPrinter.port), 'printer saved');
    for (const key of Object.keys(before)) {
      if (!key.startsWith('printer_')) assert(after[key] === before[key], `${key} left alone`);
    }
  });

  await step('a kitchen station added in its dialog prints its own test page', async () => {
    const stations = card('Kitchen stations (KOT routing)');
    await stations.getByRole('button', { name: 'Add' }).click();
    const dialog = page.getByRole('dialog', { name: 'New kitchen station' });
    await dialog.getByRole('textbox', { name: 'Station name' }).fill('Bar');
    await dialog.getByRole('textbox', { name: 'Printer IP' }).fill('127.0.0.1');
    await dialog.getByRole('spinbutton', { name: 'Port' }).fill(String(barPrinter.port));
    await dialog.getByRole('button', { name: 'Save' }).click();
    await dialog.waitFor({ state: 'detached' });
    await stations.getByRole('button', { name: 'Bar', exact: true }).waitFor();
    await page.screenshot({ path: join(shots, 'settings-printers-en.png'), fullPage: true });
    await stations.getByRole('button', { name: 'Test print Bar' }).click();
    const [job] = await barPrinter.waitForJobs(1);
    assert(job.includes('Bar') && job.includes('Printer test OK'), 'the station test page names the station');
  });

  await step('leaving with an unsaved change lists it and asks first', async () => {
    await card('Main printer (bills)').getByRole('combobox', { name: 'Paper width' }).selectOption('32');
    await header.getByRole('button', { name: 'Tables' }).click();
    const question = page.getByRole('dialog', { name: 'Save changes?' });
    await question.getByText('80 mm (48 chars)').waitFor();
    await page.screenshot({ path: join(shots, 'settings-leave-en.png') });
    await question.getByRole('button', { name: 'Cancel' }).click();
    await tab('Printers').waitFor();
    await header.getByRole('button', { name: 'Tables' }).click();
    await question.getByRole('button', { name: "Don't save" }).click();
    await page.getByRole('tab', { name: 'Printers' }).waitFor({ state: 'detached' });
    assert((await program.call('get_settings')).paper_width !== '32', 'the dropped change was not saved');
  });

  await step('a port another program holds is named in words; a free port saved is served at once, without a restart', async () => {
    // Another program takes a port first.
    const other = net.createServer();
    await new Promise((done) => other.listen(0, '127.0.0.1', done));
    const held = other.address().port;
    try {
      await openSettings();
      await tab('Waiter app & KDS').click();
      const local = card('Local server');
      const port = local.getByRole('spinbutton', { name: 'Port' });
      const save = async (value) => {
        await port.fill(String(value));
        await local.getByRole('button', { name: 'Save', exact: true }).click();
        await local.getByRole('button', { name: 'Saved', exact: true }).waitFor();
      };
      await save(held);
      await page.getByText(`Another program is using port ${held}. Choose another port below and save.`).waitFor();
      const refused = await program.call('lan_info');
      assert(!refused.running && refused.portInUse === held, `the service names the port held: ${JSON.stringify(refused)}`);
      await page.screenshot({ path: join(shots, 'settings-port-in-use-en.png'), fullPage: true });

      await header.getByRole('button', { name: 'Waiter app' }).click();
      const dialog = page.getByRole('dialog', { name: "Connect a waiter's phone" });
      await dialog.getByText(`Another program is using port ${held}. Choose another port in Settings → Waiter app & KDS.`).waitFor();
      await page.screenshot({ path: join(shots, 'connect-port-in-use-en.png') });
      await page.keyboard.press('Escape');
      await dialog.waitFor({ state: 'detached' });

      await save(lanPort);
      const info = await program.call('lan_info');
      assert(info.running && info.port === lanPort, `the service serves on the new port: ${JSON.stringify(info)}`);
      if (info.ip) {
        await page.getByText(`http://${info.ip}:${lanPort}/`, { exact: true }).waitFor();
        await page.getByText(`http://${info.ip}:${lanPort}/kds`, { exact: true }).waitFor();
        await page.getByRole('img', { name: 'Waiter app QR code' }).waitFor();
        await page.getByRole('img', { name: 'Kitchen screen QR code' }).waitFor();
      } else {
        await page.getByText('This PC is not connected to a Wi-Fi / LAN network.').waitFor();
      }
      const manifest = await fetch(`http://127.0.0.1:${lanPort}/manifest.webmanifest`, { signal: AbortSignal.timeout(5000) });
      assert(manifest.ok, `the phones' page answers on the new port: ${manifest.status}`);
      await page.screenshot({ path: join(shots, 'settings-devices-en.png'), fullPage: true });
    } finally {
      other.close();
    }
  });

  await step("the header's waiter-app button shows the code to scan and the address", async () => {
    await header.getByRole('button', { name: 'Waiter app' }).click();
    const dialog = page.getByRole('dialog', { name: "Connect a waiter's phone" });
    const info = await program.call('lan_info');
    if (info.ip) {
      // The addresses carry the admission code of the moment, which lets a
      // new phone in while strangers crowd the network.
      const { code } = await program.call('lan_admission');
      await dialog.getByRole('img', { name: 'Waiter app QR code' }).waitFor();
      await dialog.getByRole('button', { name: `http://${info.ip}:${lanPort}/?admit=${code}`, exact: true }).waitFor();
      await dialog.getByRole('button', { name: `http://${info.ip}:${lanPort}/kds?admit=${code}`, exact: true }).waitFor();
      await dialog.getByRole('img', { name: 'Kitchen screen QR code' }).waitFor();
    } else {
      await dialog.getByText('This PC is not connected to a Wi-Fi / LAN network.').waitFor();
    }
    await page.screenshot({ path: join(shots, 'connect-en.png') });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    await page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
  });

  await step('wrong PINs with the QR code put it in the alerts with until when, and the owner lets it in from there with her PIN', async () => {
    const { code } = await program.call('lan_admission');
    for (let i = 0; i < 5; i += 1) {
      const answer = await fetch(`http://127.0.0.1:${lanPort}/api/me`, {
        headers: { 'x-pin': '9911', cookie: `lumvaro_admit=${code}` },
        signal: AbortSignal.timeout(5000),
      });
      assert(answer.status === 401, `a wrong PIN with the code is judged: ${answer.status}`);
    }
    // The header reads its status every ten seconds.
    await header.getByRole('button', { name: /^Alerts:.*Wrong PINs with the Waiter app QR code/ }).click({ timeout: 15_000 });
    const alerts = page.getByRole('dialog', { name: 'Alerts' });
    await alerts.getByText(/^The QR code lets no phone in until .+ \(5 more minutes\)\.$/).waitFor();
    await page.screenshot({ path: join(shots, 'alerts-qr-locked-out-en.png') });
    await alerts.getByRole('button', { name: 'Let phones with the QR code in' }).click();
    // Signed in or not, the owner proves it is her at the press: the approval box asks for her PIN.
    const approval = page.getByRole('dialog', { name: 'Manager approval' });
    await approval.getByText('Let phones in after wrong PINs').waitFor();
    await page.screenshot({ path: join(shots, 'alerts-qr-let-in-approval-en.png') });
    await typePin(ownerPin);
    await approval.waitFor({ state: 'detached' });
    await alerts.getByRole('button', { name: 'Let phones with the QR code in' }).waitFor({ state: 'detached' });
    const audit = await program.call('list_audit', { from: '2000-01-01', to: '2100-01-01', limit: 20 });
    const letIn = audit.rows.filter((row) => row.action === 'pin_let_in');
    assert(letIn.length === 1 && letIn[0].userName !== null, `the audit log says who let them in: ${JSON.stringify(letIn)}`);
    await page.keyboard.press('Escape');
  });

  await step('in Marathi, each tab reads in Marathi', async () => {
    await tab('Restaurant').click();
    await page.getByRole('button', { name: 'मराठी' }).click();
    await header.getByRole('button', { name: 'अधिक' }).waitFor();
    await openSettings('अधिक', 'सेटिंग्ज');
    await page.getByRole('heading', { name: 'सुविधा' }).waitFor();
    await page.screenshot({ path: join(shots, 'settings-restaurant-mr.png'), fullPage: true });
    for (const [name, file] of [
      ['बिलिंग आणि ऑफर्स', 'billing'],
      ['प्रिंटर', 'printers'],
      ['वेटर ॲप आणि KDS', 'devices'],
    ]) {
      await tab(name).click();
      await page.waitForTimeout(150);
      await page.screenshot({ path: join(shots, `settings-${file}-mr.png`), fullPage: true });
    }
    await page.setViewportSize({ width: 360, height: 740 });
    await tab('प्रिंटर').click();
    await page.screenshot({ path: join(shots, 'settings-printers-phone-mr.png'), fullPage: true });
    await header.getByRole('button', { name: 'वेटर ॲप' }).click();
    await page.getByRole('dialog', { name: 'वेटरचा फोन जोडा' }).waitFor();
    await page.waitForTimeout(150);
    await page.screenshot({ path: join(shots, 'connect-phone-mr.png') });
    await page.keyboard.press('Escape');
    await page.setViewportSize({ width: 1366, height: 820 });
  });

  await step('no script errors', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
  await billPrinter.close();
  await barPrinter.close();
}

process.exit(finish('settings'));
