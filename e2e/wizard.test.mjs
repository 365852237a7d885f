// The set-up wizard of a new installation in Debian's Chromium against the real
// program: a fresh data folder opens it; the run goes through every step with a
// CSV menu, a floor of two areas, a test page on a recording network printer
// and UPI; a restart half-way resumes the draft; the PIN screen then takes the
// owner's new PIN and the floor shows both areas. Each step is also shown in
// Marathi, and the owner opens the wizard again from Settings.
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, counterPage, fakePrinter, launchBrowser, ownerPin, pageAddress, shots, smallTapTargets, startProgram, stepRunner, until } from './harness.mjs';

const kNewPin = '4826';
const printer = await fakePrinter();
let program = await startProgram({}, { firstRun: true });
let { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('wizard');

const files = mkdtempSync(join(tmpdir(), 'lumvaro-wizard-'));
const menuFile = join(files, 'menu.csv');
writeFileSync(
  menuFile,
  ['category,item,size,price,veg,gst', 'Starters,Paneer Tikka,,260,veg,5', 'Breads,Butter Naan,,60,veg,5', 'Main Course,Chicken Curry,Half,180,nonveg,5', 'Main Course,Chicken Curry,Full,320,nonveg,5'].join('\n'),
);

let page;
try {
  const opened = await counterPage(browser);
  ({ page } = opened);
  const { pageErrors, typePin } = opened;
  setPage(page);
  const toasts = page.locator('.toasts');
  const main = page.getByRole('button', { name: 'Continue', exact: true });
  const heading = (name) => page.getByRole('heading', { name, exact: true });
  const stepLine = (n, total) => page.getByText(`Step ${n} of ${total}`, { exact: true });
  // The sentence a control is described by (what it says about itself beyond its name), or null.
  const description = async (control) => {
    const id = await control.getAttribute('aria-describedby');
    return id === null ? null : page.locator(`[id="${id}"]`).textContent();
  };
  const shot = (name) => page.screenshot({ path: join(shots, `wizard-${name}.png`), fullPage: true });
  const checkScreen = async (what) => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', `${what}: ${problems}`);
    const small = await smallTapTargets(page);
    assert(small.length === 0, `${what}: small controls ${small.join(', ')}`);
  };
  /** Whether the whole of the element shows, inside the window and the box it scrolls in. */
  const wholeInView = (locator) =>
    locator.evaluate((element) => {
      const shown = element.getBoundingClientRect();
      let box = element.parentElement;
      while (box && !/auto|scroll/.test(getComputedStyle(box).overflowY)) box = box.parentElement;
      const room = box ? box.getBoundingClientRect() : { top: 0, bottom: window.innerHeight };
      return shown.top >= Math.max(room.top, 0) - 0.5 && shown.bottom <= Math.min(room.bottom, window.innerHeight) + 0.5;
    });
  const draft = async () => JSON.parse((await program.call('get_settings')).setup_draft || '{}');
  const waitForDraft = async (check) => {
    const until = Date.now() + 5000;
    while (!check(await draft())) {
      if (Date.now() > until) throw new Error(`draft: ${JSON.stringify(await draft())}`);
      await new Promise((r) => setTimeout(r, 100));
    }
  };

  await step('a fresh data folder opens the wizard, not the PIN screen', async () => {
    await page.goto(url);
    await heading('Welcome to Lumvaro').waitFor();
    assert((await page.getByText('enter your PIN').count()) === 0, 'no PIN screen');
    await stepLine(1, 8).waitFor();
    await page.getByRole('button', { name: /Restore from backup/ }).waitFor();
    await shot('welcome-en');
    await checkScreen('welcome');
  });

  await step('the details step refuses a blank name, then writes the details and the kind', async () => {
    await page.getByRole('button', { name: /Set up a new restaurant/ }).click();
    await heading('Tell us about your restaurant').waitFor();
    const name = page.getByLabel('Restaurant name *');
    assert((await name.inputValue()) === '', 'the sample name is blanked');
    await main.click();
    await page.getByRole('alert').getByText('Enter the restaurant name.').waitFor();
    await name.fill('Sai Dhaba');
    await page.getByLabel('Bill number prefix').fill('sd');
    await page.getByRole('button', { name: 'Restaurant', exact: true }).click();
    await page.getByText(/Bill: SD000001/).waitFor();
    await shot('details-en');
    await checkScreen('details');

    // On a counter's 1366 × 768 screen the reason stands below the fold: pressing Continue brings it into view.
    await page.setViewportSize({ width: 1366, height: 768 });
    const gst = page.getByRole('switch', { name: 'We charge GST on bills' });
    const gstWas = await gst.getAttribute('aria-checked');
    if (gstWas !== 'true') await gst.click();
    await page.getByLabel('GSTIN (optional)').fill('27AAPFU0939F1ZW');
    await main.click();
    const typo = page.getByRole('alert').getByText('The last character should be V; check the GSTIN for a typo.', { exact: true });
    await typo.waitFor();
    await until(() => wholeInView(typo), 'the GSTIN reason brought into view', 3000);
    await page.screenshot({ path: join(shots, 'wizard-details-gstin-en.png') });
    await page.getByLabel('GSTIN (optional)').fill('');
    if (gstWas !== 'true') await gst.click();
    await page.setViewportSize({ width: 1366, height: 820 });

    await main.click();
    await heading('Create your owner login').waitFor();
    const settings = await program.call('get_settings');
    assert(settings.restaurant_name === 'Sai Dhaba' && settings.bill_prefix === 'SD' && settings.business_type === 'restaurant', JSON.stringify(settings));
    assert(settings.kot_enabled === '1' && settings.captain_enabled === '1', 'the kind switches were written');
  });

  await step('the owner step says why Continue is off until the two PINs match', async () => {
    await page.getByLabel('Owner name *').fill('Asha Patil');
    const held = async (why) => {
      await page.getByRole('alert').getByText(why, { exact: true }).waitFor();
      assert(await main.isDisabled(), `no continue: ${why}`);
      assert((await description(main)) === why, `Continue is described by the reason: ${await description(main)}`);
    };
    await held('Choose a 4 to 6 digit PIN.');
    await page.getByLabel('New PIN *').fill('482');
    await page.getByLabel('Repeat PIN').fill('482');
    await held('Choose a 4 to 6 digit PIN.');
    await page.getByLabel('New PIN *').fill(kNewPin);
    await held("The two PINs don't match.");
    await shot('owner-held-en');
    await checkScreen('owner, held');

    // Held, not disabled: Tab reaches Continue, and Enter on it only says why again.
    assert((await main.evaluate((button) => button.disabled)) === false, 'Continue stays in the Tab order');
    await page.getByLabel('Repeat PIN').focus();
    for (let presses = 0; presses < 30 && !(await main.evaluate((button) => button === document.activeElement)); presses++) {
      await page.keyboard.press('Tab');
    }
    assert(await main.evaluate((button) => button === document.activeElement), 'Tab reaches the held Continue');
    const said = await page.getByRole('alert').elementHandle();
    await page.keyboard.press('Enter');
    await page.waitForFunction((note) => !note.isConnected, said);
    await held("The two PINs don't match.");
    await heading('Create your owner login').waitFor();
    await shot('owner-held-pressed-en');
    const users = await program.call('list_users');
    assert(!users.some((user) => user.name === 'Asha Patil'), `nothing saved by the held Continue: ${JSON.stringify(users)}`);
    await page.getByLabel('Repeat PIN').fill(kNewPin);
    assert(await main.isEnabled(), 'the matching PINs let the owner continue');
    assert((await description(main)) === null, 'nothing holds Continue');
  });

  await step('the owner step sets the new PIN without a login and adds a cashier', async () => {
    await page.getByRole('button', { name: 'Add', exact: true }).click();
    await page.getByRole('textbox', { name: 'Name', exact: true }).fill('Ravi');
    await page.getByLabel('PIN', { exact: true }).fill('5151');
    await shot('owner-en');
    await checkScreen('owner');
    await main.click();
    await heading('Add your menu').waitFor();
    const users = await program.call('list_users');
    assert(users.some((u) => u.name === 'Asha Patil' && u.role === 'owner'), JSON.stringify(users));
    assert(users.some((u) => u.name === 'Ravi' && u.role === 'cashier'), 'the cashier was saved');
    assert((await program.call('get_settings')).pin_hint === '0', 'the default-PIN hint is gone');
  });

  await step('a CSV menu replaces the sample menu when its import commits, without asking about the sample dishes', async () => {
    const sample = await program.call('list_items');
    assert(sample.some((item) => item.name === 'Paneer Tikka'), 'the sample menu has a dish the file has too');
    await page.getByRole('button', { name: /Import from CSV/ }).click();
    await page.getByLabel('Menu CSV file').setInputFiles(menuFile);
    const box = page.getByRole('dialog', { name: 'Import menu · menu.csv' });
    await box.waitFor();
    assert((await program.call('list_items')).length === sample.length, 'choosing the file cleared nothing');
    await box.getByRole('button', { name: 'Cancel' }).click();
    assert((await program.call('list_items')).length === sample.length, 'a cancelled import keeps the menu');
    await page.getByLabel('Menu CSV file').setInputFiles(menuFile);
    // The sample dishes are not the owner's: none counts as already in the menu, and nothing is asked.
    await box.getByText('3 items (3 new, 0 already in menu)', { exact: true }).waitFor();
    assert((await box.getByRole('radio').count()) === 0, 'no import mode to choose');
    assert((await box.getByRole('textbox', { name: 'Type REPLACE to confirm:' }).count()) === 0, 'no word to type');
    await shot('menu-import-en');
    await checkScreen('menu import');
    await box.getByRole('button', { name: 'Import 4 rows' }).click();
    await box.waitFor({ state: 'detached' });
    await page.getByText('3 items imported').waitFor();
    const names = (await program.call('list_items')).map((item) => item.name).sort();
    assert(JSON.stringify(names) === '["Butter Naan","Chicken Curry","Paneer Tikka"]', JSON.stringify(names));
    await page.getByRole('button', { name: /Keep current menu.*3 items stay as they are/ }).waitFor();
    await shot('menu-en');
    await checkScreen('menu');
    // The imported menu is the owner's: importing over it asks for the word.
    await page.getByRole('button', { name: 'Import another file' }).click();
    await page.getByLabel('Menu CSV file').setInputFiles(menuFile);
    await box.getByText('3 items (0 new, 3 already in menu)', { exact: true }).waitFor();
    await box.getByRole('textbox', { name: 'Type REPLACE to confirm:' }).waitFor();
    await box.getByRole('button', { name: 'Cancel' }).click();
    await box.waitFor({ state: 'detached' });
    // Starting empty now would remove the imported dishes: it asks first, naming them.
    await page.getByRole('button', { name: /Start empty.*Removes all 3 current items/ }).click();
    await main.click();
    const ask = page.getByRole('dialog', { name: 'Remove all 3 items from the menu?' });
    await ask.waitFor();
    await checkScreen('menu question');
    await ask.getByRole('button', { name: 'Keep the menu' }).click();
    await ask.waitFor({ state: 'detached' });
    assert((await program.call('list_items')).length === 3, 'keeping the menu removed nothing');
    await page.getByRole('button', { name: /Keep current menu/ }).click();
    await main.click();
    await heading('Set up your tables').waitFor();
  });

  await step('two areas are kept in the draft, and a restart resumes at the tables step', async () => {
    await page.getByLabel('Area 1', { exact: true }).fill('AC Hall');
    await page.getByLabel('Tables in area 1').fill('3');
    await page.getByRole('button', { name: 'Remove area 2' }).click();
    await page.getByRole('button', { name: 'Add area' }).click();
    await page.getByLabel('Area 2', { exact: true }).fill('Garden');
    await page.getByLabel('Prefix of area 2').fill('g');
    await page.getByLabel('Tables in area 2').fill('2');
    await page.getByText('5 tables in 2 areas.', { exact: false }).waitFor();
    await waitForDraft((d) => d.step === 4 && d.areas?.[1]?.name === 'Garden' && d.areas[1].count === '2');
    await shot('tables-en');
    await checkScreen('tables');
    server?.close();
    program = await program.restart();
    ({ url, server } = await pageAddress(program.port, program.token));
    await page.goto(url);
    await heading('Set up your tables').waitFor();
    await stepLine(5, 8).waitFor();
    assert((await page.getByLabel('Area 2', { exact: true }).inputValue()) === 'Garden', 'the area rows came back');
    assert((await page.getByLabel('Prefix of area 2').inputValue()) === 'G', 'the prefix came back');
    await main.click();
    await toasts.getByText('5 tables created').waitFor();
    await heading('Connect your bill printer').waitFor();
  });

  await step('the test page reaches the network printer before anything is saved', async () => {
    await page.getByRole('button', { name: /Network thermal printer/ }).click();
    await page.getByLabel('Printer IP address').fill('127.0.0.1');
    await page.getByLabel('Port', { exact: true }).fill(String(printer.port));
    await page.getByRole('button', { name: 'Print a test page' }).click();
    await toasts.getByText('Test page sent').waitFor();
    const [job] = await printer.waitForJobs(1);
    const printed = job.toString('latin1');
    for (const want of ['Sai Dhaba', 'Printer is working!', '-'.repeat(48)]) assert(printed.includes(want), `the test page shows ${want}`);
    assert((await program.call('get_settings')).printer_host !== '127.0.0.1', 'the test page saved nothing');
    await shot('printer-en');
    await checkScreen('printer');
    await main.click();
    await heading('Accept UPI payments').waitFor();
    const settings = await program.call('get_settings');
    assert(settings.printer_type === 'lan' && settings.printer_host === '127.0.0.1' && settings.printer_port === String(printer.port), 'printer saved');
  });

  await step('a UPI id that looks right shows the test QR and is written', async () => {
    await page.getByText('QR appears when the UPI ID looks right').waitFor();
    await page.getByLabel('UPI ID (VPA)').fill('saidhaba@okaxis');
    await page.getByRole('img', { name: 'Scan to test with ₹1' }).waitFor();
    await shot('payments-en');
    await checkScreen('payments');
    await main.click();
    await heading("You're all set, Asha!").waitFor();
    assert((await program.call('get_settings')).upi_id === 'saidhaba@okaxis', 'the UPI id was written');
  });

  await step('the summary lists what was set up, and finishing opens the PIN screen', async () => {
    const summary = page.locator('.wizard-summary');
    const backups = await program.call('backup_folder');
    assert(backups.endsWith('/data/backups'), `backups go to the data folder: ${backups}`);
    for (const text of ['Sai Dhaba', '3 items', '5 tables', 'Network 127.0.0.1', 'saidhaba@okaxis', `On (${backups})`]) {
      await summary.getByText(text, { exact: true }).waitFor();
    }
    await shot('done-en');
    await checkScreen('summary');
    await page.getByRole('button', { name: 'Start using Lumvaro' }).click();
    await page.getByText('enter your PIN').waitFor();
    const settings = await program.call('get_settings');
    assert(settings.setup_done === '1' && settings.setup_draft === '', 'finished, draft cleared');
  });

  await step('the owner logs in with the new PIN and the floor shows both areas', async () => {
    await typePin(ownerPin);
    await page.getByText('Wrong PIN.').waitFor();
    await typePin(kNewPin);
    await page.getByRole('banner').waitFor();
    await page.getByRole('heading', { name: 'AC Hall', exact: true }).waitFor();
    await page.getByRole('heading', { name: 'Garden', exact: true }).waitFor();
    await page.getByRole('button', { name: /^G2\b/ }).waitFor();
    assert((await page.getByRole('heading', { name: 'Non AC', exact: true }).count()) === 0, 'the sample floor is gone');
    await page.screenshot({ path: join(shots, 'wizard-floor-en.png') });
  });

  await step('the owner opens the wizard again from Settings and closes it', async () => {
    await page.getByRole('banner').getByRole('button', { name: 'More' }).click();
    await page.getByRole('menuitem', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'Setup wizard' }).click();
    await heading('Setup wizard').waitFor();
    await page.getByRole('button', { name: /Go through setup/ }).click();
    assert((await page.getByLabel('Restaurant name *').inputValue()) === 'Sai Dhaba', 'repeat mode shows the stored name');
    await page.getByRole('button', { name: 'Close setup' }).click();
    await page.getByRole('tab', { name: 'Restaurant', exact: true }).waitFor();
  });

  await step('restoring a backup from the first step brings the data back and the page starts again at the PIN screen', async () => {
    // A home of its own: the backup folder lies under it, so only this run's backup is listed.
    const home = mkdtempSync(join(tmpdir(), 'lumvaro-wizard-home-'));
    const other = await startProgram({ HOME: home }, { firstRun: true });
    const address = await pageAddress(other.port, other.token);
    try {
      await other.call('save_settings', { settings: { restaurant_name: 'Hotel Surya' } });
      const backup = await other.call('backup_database');
      await other.call('save_settings', { settings: { restaurant_name: 'Lumvaro Restaurant' } });
      await page.goto(address.url);
      await page.getByRole('button', { name: /Restore from backup/ }).click();
      await page.getByRole('heading', { name: 'Restore from a backup' }).waitFor();
      await page.screenshot({ path: join(shots, 'wizard-restore-en.png'), fullPage: true });
      await page.getByRole('button', { name: 'Back', exact: true }).click();
      await heading('Welcome to Lumvaro').waitFor();
      await page.getByRole('button', { name: /Restore from backup/ }).click();
      await page.getByLabel('Backup file path').fill(backup);
      await page.getByRole('button', { name: 'Restore this backup' }).click();
      await page.getByText('enter your PIN').waitFor();
      const settings = await other.call('get_settings');
      assert(settings.restaurant_name === 'Hotel Surya' && settings.setup_done === '1', JSON.stringify(settings));
    } finally {
      address.server?.close();
      await other.stop();
      rmSync(home, { recursive: true, force: true });
    }
  });

  await step('every step in Marathi', async () => {
    const fresh = await startProgram({}, { firstRun: true });
    const marathi = await pageAddress(fresh.port, fresh.token);
    try {
      await fresh.call('save_settings', { settings: { language: 'mr' } });
      for (let n = 0; n < 8; n++) {
        await fresh.call('save_settings', { settings: { setup_draft: JSON.stringify({ step: n, biz: 'restaurant', menuChoice: 'import', imported: false, areas: [] }) } });
        await page.goto(marathi.url);
        await page.getByText(`8 पैकी पायरी ${n + 1}`, { exact: true }).waitFor();
        if (n === 3) {
          // The sample menu's dishes are not counted as in the menu, nor is the word asked for, in Marathi too.
          await page.getByLabel('मेनूची CSV फाइल').setInputFiles(menuFile);
          const box = page.getByRole('dialog', { name: 'मेनू आयात · menu.csv' });
          await box.getByText('3 पदार्थ (3 नवे, 0 आधीपासून मेनूमध्ये)', { exact: true }).waitFor();
          assert((await box.getByRole('radio').count()) === 0, 'no import mode to choose');
          assert((await box.getByRole('textbox').count()) === 0, 'no word to type');
          await page.screenshot({ path: join(shots, 'wizard-menu-import-mr.png'), fullPage: true });
          const problems = await accessibilityProblems(page);
          assert(problems === '', `the import in Marathi: ${problems}`);
          await box.getByRole('button', { name: /^4 ओळी आयात करा/ }).waitFor();
          await page.keyboard.press('Escape');
          await box.waitFor({ state: 'detached' });
        }
        if (n === 2) {
          // The owner has no PIN of their own yet: Continue says why it is off, in Marathi.
          const held = page.getByRole('button', { name: 'पुढे चला', exact: true });
          await page.getByRole('alert').getByText('4 ते 6 अंकी PIN निवडा.', { exact: true }).waitFor();
          assert(await held.isDisabled(), 'no continue before a PIN');
          assert((await description(held)) === '4 ते 6 अंकी PIN निवडा.', `Continue is described in Marathi: ${await description(held)}`);
        }
        await page.screenshot({ path: join(shots, `wizard-step${n + 1}-mr.png`), fullPage: true });
      }
    } finally {
      marathi.server?.close();
      await fresh.stop();
    }
  });

  await step('no script error and no content-policy refusal', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
  await printer.close();
  rmSync(files, { recursive: true, force: true });
}

process.exit(finish('wizard'));
