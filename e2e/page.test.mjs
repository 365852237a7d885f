// End-to-end test of the page frame in Debian's Chromium against the real
// program in headless mode, with a data directory of its own.
import { join } from 'node:path';
import { assert, counterPage, launchBrowser, ownerPin, pageAddress, shots, startProgram, stepRunner } from './harness.mjs';

const kCashierName = 'Asha <b>Rao</b>';
const kCashierPin = '2468';

const program = await startProgram();
const { port, token, call } = program;
const { url, server } = await pageAddress(port, token);
const browser = await launchBrowser();
const { step, setPage, finish } = stepRunner('page');
let page;

try {
  const opened = await counterPage(browser);
  ({ page } = opened);
  const { pageErrors, typePin } = opened;
  setPage(page);

  const pinError = (text) => page.locator('.pin-error', { hasText: text }).waitFor();
  const dots = () => page.locator('.pin-dots').first().getAttribute('data-count');
  const tick = (n) => page.locator(`.shell[data-tick="${n}"]`).waitFor({ timeout: 5000 });
  const send = (name) => page.evaluate((event) => window.__lumvaroEvent(event, null), name);
  const openUserMenu = async () => {
    await page.locator('.user-chip').click();
    await page.locator('.user-panel').waitFor();
  };

  await step('the PIN screen comes first, with the first-login hint', async () => {
    await page.goto(url);
    await page.locator('.pin-card').waitFor();
    await page.getByText('enter your PIN').waitFor();
    assert((await page.locator('.pin-hint b').textContent()) === 'Staff', 'Staff is bold in the hint');
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, 'pin-en.png') });
  });

  await step('a wrong PIN twice shows the sentence and clears the PIN each time', async () => {
    await typePin('9999');
    await pinError('Wrong PIN.');
    assert((await dots()) === '0', 'PIN cleared after the first refusal');
    for (const digit of ['9', '8', '7', '6']) await page.locator('.pin-key', { hasText: digit }).click();
    assert((await dots()) === '4', 'four digits typed on the pad');
    await page.locator('.pin-key-ok').click();
    await page.waitForFunction(() => document.querySelector('.pin-dots')?.getAttribute('data-count') === '0');
    await pinError('Wrong PIN.');
  });

  await step('switch to मराठी and back on the PIN screen', async () => {
    await page.getByRole('button', { name: 'मराठी' }).click();
    await page.getByText('तुमचा PIN टाका').waitFor();
    assert((await page.evaluate(() => document.documentElement.lang)) === 'mr', 'document language is mr');
    assert((await call('get_settings')).language === 'mr', 'language saved as a setting');
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, 'pin-mr.png') });
    await page.getByRole('button', { name: 'English' }).click();
    await page.getByText('enter your PIN').waitFor();
    assert((await call('get_settings')).language === 'en', 'English saved');
  });

  await step('log in with the default owner PIN', async () => {
    await typePin(ownerPin);
    await page.locator('.header').waitFor();
    assert((await page.locator('.user-chip').getAttribute('title')) === 'Owner (Owner)', 'owner chip');
    await page.screenshot({ path: join(shots, 'shell-en.png') });
    await openUserMenu();
    await page.screenshot({ path: join(shots, 'shell-menu-en.png') });
  });

  await step('switch to मराठी in the user menu and back', async () => {
    // A new language rebuilds the shell (its menu closed): wait for that before opening it again.
    await page.locator('.user-panel').getByRole('button', { name: 'मराठी' }).click();
    await page.locator('.user-role', { hasText: 'मालक' }).waitFor();
    await page.locator('.user-panel').waitFor({ state: 'detached' });
    await openUserMenu();
    await page.locator('.user-panel').getByText('स्क्रीन लॉक करा').waitFor();
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, 'shell-menu-mr.png') });
    await page.locator('.user-panel').getByRole('button', { name: 'English' }).click();
    await page.locator('.user-role', { hasText: 'Owner' }).waitFor();
    await page.locator('.user-panel').waitFor({ state: 'detached' });
    await openUserMenu();
    await page.locator('.user-panel').getByText('Lock screen').waitFor();
    await page.keyboard.press('Escape');
  });

  await step('a data-changed event raises tick', async () => {
    await tick(0);
    await send('data-changed');
    await tick(1);
    await send('data-changed');
    await tick(2);
  });

  await step('lock and log in again: tick starts at 0 and one event counts once', async () => {
    await page.keyboard.press('Control+L');
    await page.locator('.pin-card').waitFor();
    await typePin(ownerPin);
    await tick(0);
    await send('data-changed');
    await tick(1);
    await page.waitForTimeout(200);
    await tick(1);
  });

  await step('? opens the shortcut list and Escape closes it', async () => {
    await page.keyboard.press('?');
    await page.getByRole('heading', { name: 'Keyboard shortcuts' }).waitFor();
    await page.screenshot({ path: join(shots, 'shortcuts-en.png') });
    await page.keyboard.press('Escape');
    await page.locator('[data-modal]').waitFor({ state: 'detached' });
  });

  await step('closing the window asks first', async () => {
    await send('close-requested');
    await page.getByRole('heading', { name: 'Close Lumvaro?' }).waitFor();
    await page.getByText('Waiter phones and the kitchen display also stop working.', { exact: false }).waitFor();
    await page.keyboard.press('Escape');
    await page.locator('[data-modal]').waitFor({ state: 'detached' });
    await send('close-requested');
    // Headless mode has no window to destroy: the refusal leaves the button usable.
    const close = page.getByRole('button', { name: 'Close Lumvaro' });
    await close.click();
    await page.waitForFunction(() => {
      const button = [...document.querySelectorAll('[data-modal] button')].find((b) => b.textContent === 'Close Lumvaro');
      return button && !button.disabled;
    });
    await page.getByRole('button', { name: 'Keep open' }).click();
    await page.locator('[data-modal]').waitFor({ state: 'detached' });
  });

  await step('a cashier opening the cash drawer gets the approval box; the approval is audited', async () => {
    const owner = await call('login', { pin: ownerPin });
    await call('save_user', {
      user: { name: kCashierName, role: 'cashier', active: true, permissions: '' },
      pin: kCashierPin,
      editorId: owner.id,
    });
    // A network printer nobody listens on: the drawer pulse then fails after approval.
    await call('save_settings', { settings: { printer_type: 'lan', printer_host: '127.0.0.1', printer_port: '1' } });
    await page.reload();
    await page.locator('.pin-card').waitFor();
    await typePin(kCashierPin);
    await page.locator('.header').waitFor();
    // Names are shown as text, never read as markup.
    assert((await page.locator('.user-name').textContent()) === kCashierName, 'name shown as typed');
    assert((await page.locator('.user-chip b').count()) === 0, 'no markup from a name');

    await openUserMenu();
    await page.getByRole('button', { name: 'Open cash drawer' }).click();
    await page.getByRole('heading', { name: 'Manager approval' }).waitFor();
    await page.locator('.approval-band', { hasText: 'Open cash drawer (no sale)' }).waitFor();
    await typePin('0000');
    await pinError('Wrong PIN.');
    await typePin(kCashierPin);
    await pinError('This PIN cannot approve. Ask a manager.');
    await page.screenshot({ path: join(shots, 'approval-en.png') });
    await page.keyboard.press('Escape');
    await page.locator('[data-modal]').waitFor({ state: 'detached' });

    await openUserMenu();
    await page.getByRole('button', { name: 'Open cash drawer' }).click();
    await page.getByRole('heading', { name: 'Manager approval' }).waitFor();
    await typePin(ownerPin);
    await page.locator('[data-modal]').waitFor({ state: 'detached' });
    await page.locator('.toast-error').waitFor();

    const today = new Date();
    const day = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
    const audit = await call('list_audit', { from: day, to: day });
    const entries = audit.filter((row) => row.action === 'open_drawer');
    assert(entries.length === 1, `one audit entry, got ${entries.length}`);
    assert(entries[0].userName === kCashierName && entries[0].approvedByName === 'Owner', 'cashier approved by owner');
    assert(entries[0].detail === 'No sale', 'detail No sale');
  });

  await step('the page had no script errors and nothing was refused by the policy', async () => {
    assert(pageErrors.length === 0, pageErrors.join('\n'));
  });
} finally {
  await browser.close();
  server?.close();
  await program.stop();
}

process.exit(finish('e2e'));
