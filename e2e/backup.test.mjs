// Backups in Debian's Chromium against the real program and the stand-in
// online service: a backup by hand, the cloud copies going up on their own and
// by hand, and both kinds of restore, each of which brings the page back at
// the PIN screen with the restored data. A service that never answers must
// not hold up the counter.
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { accessibilityProblems } from './accessibility.mjs';
import { assert, counterPage, launchBrowser, orderInput, ownerPin, pageAddress, screenSmallTapTargets, shots, startProgram, stepRunner, until } from './harness.mjs';
import { startStandIn } from './service/stand-in.mjs';

const kAccountKey = 'green-leaf-7731-secret';
const kServiceUrl = 'http://localhost:8788/';
const service = await startStandIn({ port: 8788 });
const backupDir = mkdtempSync(join(tmpdir(), 'lumvaro-backups-'));

const program = await startProgram();
const { call } = program;
await call('save_settings', {
  settings: { restaurant_name: 'Green Leaf', service_url: kServiceUrl, backup_dir: backupDir, setup_done: '1', whatsapp_bill: 'off' },
});
const { url, server } = await pageAddress(program.port, program.token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('backup');

const itemsByName = new Map((await call('list_items')).map((item) => [item.name, item]));
const tableIds = new Map((await call('table_status')).map((row) => [row.name, row.id]));
const tableRow = async (name) => (await call('table_status')).find((row) => row.name === name);
/** A running order on a table, made straight through the bridge: the change a restore must undo. */
function runningOrder(tableName, dish) {
  return call('save_order', { input: orderInput({ tableId: tableIds.get(tableName) }, [[itemsByName.get(dish), 1]]) });
}
/** A copy of a backup by hand holding a bill line whose order is not in it, as no till writes one; and its line's row. */
async function backupWithALostLine() {
  const file = join(backupDir, 'line-without-order.db');
  copyFileSync(await call('backup_database'), file);
  const row = execFileSync(
    'sqlite3',
    [file, "INSERT INTO order_items (order_id, name, price, tax_rate, qty) VALUES (424242, 'Chai', 2000, 5, 1); SELECT last_insert_rowid();"],
    { encoding: 'utf8' },
  ).trim();
  return { file, row };
}

let page;
try {
  const opened = await counterPage(browser);
  ({ page } = opened);
  const { pageErrors, typePin } = opened;
  setPage(page);
  const header = page.getByRole('banner');
  const pinScreen = () => page.getByText('enter your PIN').waitFor();
  const logIn = async () => {
    await pinScreen();
    await typePin(ownerPin);
    await header.waitFor();
  };
  const openBackupTab = async (more = 'More', settings = 'Settings', backup = 'Backup') => {
    await header.getByRole('button', { name: more }).click();
    await page.getByRole('menuitem', { name: settings }).click();
    await page.getByRole('tab', { name: backup, exact: true }).click();
  };
  const card = (title) => page.locator('.settings-card').filter({ has: page.getByRole('heading', { name: title, exact: true }) });
  const escape = (text) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const tableTile = (name, state) => page.getByRole('button', { name: new RegExp(`^${escape(name)}(?!\\d).*${state}$`) });
  // The screen's own controls; the header's and the tab bar's are the shell's and the settings screen's.
  const ownSmallTargets = async () =>
    (await screenSmallTapTargets(page)).filter((line) => !/^(Save settings|Setup wizard|Restaurant|Billing & offers|Printers|Waiter app & KDS|Backup):/.test(line));
  /** A picture of the screen at the counter's width and one at a phone's; the screen's small targets at the phone's. */
  const shootBothWidths = async (name, language) => {
    await page.screenshot({ path: join(shots, `${name}-${language}.png`), fullPage: true });
    await page.setViewportSize({ width: 360, height: 740 });
    await page.waitForTimeout(150);
    await page.screenshot({ path: join(shots, `${name}-phone-${language}.png`), fullPage: true });
    const small = await ownSmallTargets();
    await page.setViewportSize({ width: 1366, height: 820 });
    return small;
  };
  const cloudRows = page.getByRole('list', { name: 'Cloud backups' }).getByRole('listitem');
  /** The page reloads after a restore: everything of the old page is gone, the PIN is asked again. */
  const reloadedToPin = async () => {
    await page.waitForEvent('load', { timeout: 20_000 });
    await pinScreen();
    assert(!(await header.isVisible()), 'nobody is logged in after the restore');
  };

  await step('the Backup tab shows the automatic, by-hand and cloud backup cards', async () => {
    await page.goto(url);
    await logIn();
    await openBackupTab();
    await card('Automatic backup').getByRole('combobox', { name: 'Daily backup when Lumvaro starts' }).waitFor();
    // The stored time (or "never") until a backup by hand.
    const stored = (await call('get_settings')).last_backup;
    await card('Backup now').getByText(stored || 'never', { exact: true }).waitFor();
    await card('Cloud backup').getByRole('textbox', { name: 'Account key' }).waitFor();
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    const small = await shootBothWidths('backup-tab', 'en');
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
  });

  await step('"Backup now" writes a file, says where, and the restore view lists it', async () => {
    const said = page.waitForEvent('dialog').then(async (box) => {
      const text = box.message();
      await box.accept();
      return text;
    });
    await card('Backup now').getByRole('button', { name: 'Backup now' }).click();
    const message = await said;
    const [newest] = await call('list_backups');
    assert(newest && newest.path.startsWith(backupDir), `a backup in the chosen folder: ${JSON.stringify(newest)}`);
    assert(message === `Backup saved to:\n${newest.path}`, `the message names the file: ${message}`);
    await card('Backup now').getByText(/^\d{1,2}\/\d{1,2}\/\d{4}, \d{1,2}:\d{2}:\d{2} [ap]m$/).waitFor();
    await page.getByRole('button', { name: 'Restore from a backup…' }).click();
    await page.getByRole('heading', { name: 'Restore from a backup' }).waitFor();
    await page.getByRole('button', { name: new RegExp(escape(newest.path)) }).waitFor();
    assert((await page.getByRole('textbox', { name: 'Backup file path' }).inputValue()) === newest.path, 'the newest backup is chosen');
    await page.getByText('This replaces all current data.', { exact: false }).waitFor();
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    await page.screenshot({ path: join(shots, 'backup-restore-view-en.png'), fullPage: true });
    const small = await ownSmallTargets();
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
    await page.getByRole('button', { name: 'Back', exact: true }).click();
    await card('Backup now').waitFor();
  });

  await step('restoring the local backup undoes a later order and asks for the PIN again', async () => {
    await runningOrder('T1', 'Butter Naan');
    assert((await tableRow('T1')).orderId != null, 'T1 runs an order');
    await page.getByRole('button', { name: 'Restore from a backup…' }).click();
    const restore = page.getByRole('button', { name: 'Restore this backup' });
    await restore.waitFor();
    await until(async () => (await page.getByRole('textbox', { name: 'Backup file path' }).inputValue()) !== '', 'the chosen backup');
    const reloaded = reloadedToPin();
    await restore.click();
    await reloaded;
    assert((await tableRow('T1')).orderId == null, 'T1 is free again in the program');
    await logIn();
    await tableTile('T1', 'Available').waitFor();
  });

  await step('a wrong path is refused in the view, which stays open', async () => {
    await openBackupTab();
    await page.getByRole('button', { name: 'Restore from a backup…' }).click();
    const path = page.getByRole('textbox', { name: 'Backup file path' });
    await path.fill('   ');
    assert(await page.getByRole('button', { name: 'Restore this backup' }).isDisabled(), 'blanks leave the button disabled');
    await path.fill(join(backupDir, 'missing.db'));
    await page.getByRole('button', { name: 'Restore this backup' }).click();
    await page.getByRole('alert').waitFor();
    await page.getByRole('heading', { name: 'Restore from a backup' }).waitFor();
    await page.getByRole('button', { name: 'Back', exact: true }).click();
  });

  // A backup as the release before the column rules left it, holding what
  // that release let through: two customers whose phone texts share their
  // first 50 characters and a note longer than the rule. Made once with
  // SQLite's own tool; the restore never writes the file it reads.
  const beforeRules = join(backupDir, 'before-the-rules.db');

  await step('a backup of the release before the limits says how many values it changed, then asks for the PIN', async () => {
    const [newest] = await call('list_backups');
    copyFileSync(newest.path, beforeRules);
    const sqlite = (sql) => execFileSync('sqlite3', [beforeRules, sql], { encoding: 'utf8' });
    const triggers = sqlite("SELECT name FROM sqlite_master WHERE type = 'trigger' ORDER BY name").split('\n').filter(Boolean);
    sqlite(
      triggers.map((name) => `DROP TRIGGER "${name}";`).join('') +
        'PRAGMA user_version = 5;' +
        "INSERT INTO customers (phone, name) VALUES ('98200 11111 (home), 98200 22222 (shop), call after 8 pm - Mr A', 'Mr A')," +
        "('98200 11111 (home), 98200 22222 (shop), call after 8 pm - Mrs A', 'Mrs A');" +
        "INSERT INTO orders (order_type, note) VALUES ('delivery', printf('%.*c', 820, 'n'));",
    );
    await page.getByRole('button', { name: 'Restore from a backup…' }).click();
    await page.getByRole('textbox', { name: 'Backup file path' }).fill(beforeRules);
    await page.getByRole('button', { name: 'Restore this backup' }).click();
    await page
      .getByRole('status')
      .getByText("Green Leaf is restored. To fit Lumvaro's limits, 3 values from the backup were changed; the audit log lists each one.", { exact: true })
      .waitFor();
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    const small = await shootBothWidths('backup-restored-changes', 'en');
    assert(small.length === 0, `small tap targets: ${small.join(', ')}`);
    const reloaded = reloadedToPin();
    await page.getByRole('button', { name: 'Continue', exact: true }).click();
    await reloaded;
    const customers = JSON.stringify(await call('list_customers', { query: '98200' }));
    for (const phone of ['98200 11111 (home), 98200 22222 (shop), call after"', '98200 11111 (home), 98200 22222 (shop), call a (2)"']) {
      assert(customers.includes(phone), `the two customers stay two: ${customers}`);
    }
    await logIn();
    await openBackupTab();
  });

  await step('a backup whose bill line names no order is refused, naming the row, and nothing changes', async () => {
    await runningOrder('T5', 'Butter Naan');
    const { file, row } = await backupWithALostLine();
    await page.getByRole('button', { name: 'Restore from a backup…' }).click();
    await page.getByRole('textbox', { name: 'Backup file path' }).fill(file);
    await page.getByRole('button', { name: 'Restore this backup' }).click();
    await page
      .getByRole('alert')
      .getByText(
        "This backup's tables differ from Lumvaro's, so it was not restored. " +
          `In order_items row ${row}, column order_id names a row of orders that the backup does not hold.`,
      )
      .waitFor();
    await page.screenshot({ path: join(shots, 'backup-restore-refused-en.png'), fullPage: true });
    assert((await tableRow('T5')).orderId != null, 'T5 still runs its order');
    await page.getByRole('button', { name: 'Back', exact: true }).click();
    rmSync(file);
  });

  await step('a saved account key starts the online cycle at once, which uploads a cloud backup', async () => {
    const cloud = card('Cloud backup');
    await cloud.getByRole('textbox', { name: 'Account key' }).fill(`  ${kAccountKey} `);
    await cloud.getByRole('button', { name: 'Save key' }).click();
    await until(() => service.requestsTo('/api/backup/upload').length >= 1, 'the automatic upload');
    const [upload] = service.requestsTo('/api/backup/upload');
    assert(upload.headers['x-lumvaro-key'] === kAccountKey, 'the trimmed key goes in its header');
    assert(upload.headers['x-app-version'] === '1.3.6', 'the version goes along');
    assert(upload.headers['content-type'] === 'application/octet-stream', 'the file goes as bytes');
    assert(upload.body.length > 0, 'a file was sent');
    await until(async () => (await call('get_settings')).cloud_backup_last, 'the upload recorded');
    assert(!(await page.content()).includes(kAccountKey), 'the key is not on the page');
  });

  await step('"Back up to cloud now" uploads again; the service keeps one backup for the day, listed', async () => {
    const before = service.requestsTo('/api/backup/upload').length;
    const cloud = card('Cloud backup');
    await cloud.getByRole('button', { name: 'Back up to cloud now' }).click();
    await until(() => service.requestsTo('/api/backup/upload').length === before + 1, 'the upload by hand');
    await cloud.getByRole('button', { name: 'Back up to cloud now' }).waitFor();
    assert(service.backupsOf(kAccountKey).length === 1, 'one backup per date');
    await until(async () => (await cloudRows.count()) === 1, 'one listed backup');
    await cloudRows.first().getByText(/^Saved .* KB$|^Saved .* MB$/).waitFor();
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    await page.screenshot({ path: join(shots, 'backup-cloud-en.png'), fullPage: true });
  });

  await step('restoring the cloud backup undoes a later order and asks for the PIN again', async () => {
    await runningOrder('T2', 'Butter Naan');
    const row = cloudRows.first();
    await row.getByRole('button', { name: /^Restore the backup from / }).click();
    await row.getByText(/^Replace ALL data on this PC with the cloud backup from /).waitFor();
    await page.screenshot({ path: join(shots, 'backup-cloud-confirm-en.png'), fullPage: true });
    const reloaded = reloadedToPin();
    await row.getByRole('button', { name: 'Yes, restore' }).click();
    await reloaded;
    assert(service.requestsTo('/api/backup/download').length === 1, 'the backup came down');
    assert((await tableRow('T2')).orderId == null, 'T2 is free again in the program');
    assert((await call('get_settings')).account_key === kAccountKey, "this PC's key stays");
    await logIn();
    await tableTile('T2', 'Available').waitFor();
  });

  await step('a refused list shows the service\'s own text', async () => {
    service.fail('/api/backup/list', 503, 'Backups are resting for maintenance.');
    await openBackupTab();
    await card('Cloud backup').getByText('Backups are resting for maintenance.').waitFor();
    service.heal('/api/backup/list');
  });

  await step('a service that never answers does not hold up the billing screen', async () => {
    service.stall('/api/backup/upload');
    await call('save_settings', { settings: { cloud_backup_last: '' } });
    const before = service.requestsTo('/api/backup/upload').length;
    await page.reload();
    await logIn();
    await until(() => service.requestsTo('/api/backup/upload').length > before, 'the stalled upload');
    await tableTile('T3', 'Available').click();
    await page.getByText('Table T3', { exact: true }).waitFor();
    const search = page.getByRole('textbox', { name: 'Search the menu' });
    await search.fill('butter naan');
    await search.press('Enter');
    await page.getByRole('textbox', { name: /Quantity of Butter Naan/ }).waitFor();
    await openBackupTab();
    const uploadNow = card('Cloud backup').getByRole('button', { name: /Back up to cloud now|Uploading…/ });
    await uploadNow.waitFor();
    service.heal('/api/backup/upload');
  });

  await step('in Marathi, the Backup tab and the restore view read in Marathi', async () => {
    await call('save_settings', { settings: { language: 'mr' } });
    await page.reload();
    await pinScreen().catch(() => {});
    await typePin(ownerPin);
    await header.waitFor();
    await openBackupTab('अधिक', 'सेटिंग्ज', 'बॅकअप');
    await page.getByRole('heading', { name: 'आपोआप बॅकअप' }).waitFor();
    await page.getByRole('list', { name: 'क्लाउड बॅकअप' }).waitFor();
    await page.screenshot({ path: join(shots, 'backup-tab-mr.png'), fullPage: true });
    await page.getByRole('list', { name: 'क्लाउड बॅकअप' }).getByRole('button', { name: /बॅकअप परत आणा$/ }).first().click();
    await page.screenshot({ path: join(shots, 'backup-cloud-confirm-mr.png'), fullPage: true });
    await page.getByRole('button', { name: 'रद्द करा' }).click();
    await page.getByRole('button', { name: 'बॅकअपमधून डेटा परत आणा…' }).click();
    await page.getByRole('heading', { name: 'बॅकअपमधून डेटा परत आणा' }).waitFor();
    await page.screenshot({ path: join(shots, 'backup-restore-view-mr.png'), fullPage: true });
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    const { file, row } = await backupWithALostLine();
    await page.getByRole('textbox', { name: 'बॅकअप फाइलचा पत्ता' }).fill(file);
    await page.getByRole('button', { name: 'हा बॅकअप परत आणा' }).click();
    await page
      .getByRole('alert')
      .getByText(`order_items टेबलच्या ${row} क्रमांकाच्या ओळीतील order_id कॉलम orders टेबलमधील`, { exact: false })
      .waitFor();
    await page.screenshot({ path: join(shots, 'backup-restore-refused-mr.png'), fullPage: true });
    rmSync(file);
  });

  await step('in Marathi, a restore that changed values says how many before the PIN is asked', async () => {
    await page.getByRole('textbox', { name: 'बॅकअप फाइलचा पत्ता' }).fill(beforeRules);
    const reloaded = reloadedToPin();
    await page.getByRole('button', { name: 'हा बॅकअप परत आणा' }).click();
    await page
      .getByRole('status')
      .getByText('Green Leaf चा डेटा परत आला. Lumvaro च्या मर्यादेत बसवण्यासाठी बॅकअपमधील 3 नोंदींमध्ये बदल केले; प्रत्येक बदल ऑडिट लॉगमध्ये दिसेल.', {
        exact: true,
      })
      .waitFor();
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
    await shootBothWidths('backup-restored-changes', 'mr');
    await page.getByRole('button', { name: 'पुढे चला', exact: true }).click();
    await reloaded;
  });

  await step('no script errors', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
  await service.close();
  rmSync(backupDir, { recursive: true, force: true });
}

process.exit(finish('backup'));
