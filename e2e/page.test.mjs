// End-to-end test of the page frame in Debian's Chromium against the real
// program in headless mode, with a data directory of its own.
import { join } from 'node:path';
import { accessibilityProblems, focusStaysIn, motionLeft } from './accessibility.mjs';
import { assert, counterPage, launchBrowser, orderInput, ownerPin, pageAddress, shots, startProgram, stepRunner, until } from './harness.mjs';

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

  const pinError = (text) => page.getByRole('alert').filter({ hasText: text }).waitFor();
  const dots = () => page.getByRole('img', { name: 'PIN' }).getAttribute('data-count');
  const header = page.getByRole('banner');
  const userMenu = page.getByRole('menu');
  const dialogs = page.getByRole('dialog');
  const closedDialogs = () => dialogs.first().waitFor({ state: 'detached' });
  const send = (name) => page.evaluate((event) => window.__lumvaroEvent(event, null), name);
  const openUserMenu = async () => {
    await header.getByRole('button', { name: /Owner|Asha/ }).click();
    await userMenu.waitFor();
  };
  // What the event hub's count drives: the floor reads the tables again once per change.
  let floorReads = 0;
  page.on('request', (request) => {
    if (new URL(request.url()).pathname === '/ipc/table_status') floorReads += 1;
  });
  /** Waits until the floor was read `n` times since `since`, then checks that no more reads follow. */
  const floorReadsSince = async (since, n) => {
    const until = Date.now() + 5000;
    while (floorReads - since < n && Date.now() < until) await page.waitForTimeout(25);
    await page.waitForTimeout(300);
    assert(floorReads - since === n, `the floor was read ${floorReads - since} times, expected ${n}`);
  };
  /** The count of floor reads once the floor has settled after a login. */
  const settledFloorReads = async () => {
    await page.getByRole('heading', { name: 'Pick Up & Delivery' }).waitFor();
    let seen = -1;
    while (seen !== floorReads) {
      seen = floorReads;
      await page.waitForTimeout(300);
    }
    return floorReads;
  };

  await step('the PIN screen comes first, with the first-login hint', async () => {
    await page.goto(url);
    await page.getByRole('heading', { name: 'Lumvaro' }).waitFor();
    await page.getByText('enter your PIN').waitFor();
    const staff = page.getByText('Staff', { exact: true });
    assert((await staff.evaluate((element) => element.tagName)) === 'B', 'Staff is bold in the hint');
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, 'pin-en.png') });
  });

  await step('the PIN screen has no serious accessibility problem', async () => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
  });

  await step('a wrong PIN twice shows the sentence and clears the PIN each time', async () => {
    await typePin('9999');
    await pinError('Wrong PIN.');
    assert((await dots()) === '0', 'PIN cleared after the first refusal');
    for (const digit of ['9', '8', '7', '6']) await page.getByRole('button', { name: digit, exact: true }).click();
    assert((await dots()) === '4', 'four digits typed on the pad');
    await page.getByRole('button', { name: 'OK', exact: true }).click();
    await pinError('Wrong PIN.');
    await page.getByRole('img', { name: 'PIN' }).and(page.locator('[data-count="0"]')).waitFor();
  });

  await step('switch to मराठी and back on the PIN screen', async () => {
    await page.getByRole('button', { name: 'मराठी' }).click();
    await page.getByText('तुमचा PIN टाका').waitFor();
    assert((await page.evaluate(() => document.documentElement.lang)) === 'mr', 'document language is mr');
    assert((await call('get_settings')).language === 'mr', 'language saved as a setting');
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, 'pin-mr.png') });
    const problems = await accessibilityProblems(page);
    assert(problems === '', `in मराठी: ${problems}`);
    await page.getByRole('button', { name: 'English' }).click();
    await page.getByText('enter your PIN').waitFor();
    assert((await call('get_settings')).language === 'en', 'English saved');
  });

  await step('log in with the default owner PIN', async () => {
    await typePin(ownerPin);
    await header.waitFor();
    assert((await header.getByRole('button', { name: /Owner/ }).getAttribute('title')) === 'Owner (Owner)', 'owner chip');
    await page.screenshot({ path: join(shots, 'shell-en.png') });
    await openUserMenu();
    await page.screenshot({ path: join(shots, 'shell-menu-en.png') });
  });

  await step('switch to मराठी in the user menu and back', async () => {
    // A new language rebuilds the shell (its menu closed): wait for that before opening it again.
    await userMenu.getByRole('button', { name: 'मराठी' }).click();
    await header.getByText('मालक').waitFor();
    await userMenu.waitFor({ state: 'detached' });
    await openUserMenu();
    await userMenu.getByText('स्क्रीन लॉक करा').waitFor();
    await page.evaluate(() => document.fonts.ready);
    await page.screenshot({ path: join(shots, 'shell-menu-mr.png') });
    await userMenu.getByRole('button', { name: 'English' }).click();
    await header.getByText('Owner', { exact: true }).last().waitFor();
    await userMenu.waitFor({ state: 'detached' });
    await openUserMenu();
    await userMenu.getByText('Lock screen').waitFor();
    await page.keyboard.press('Escape');
  });

  await step("at 1366 × 768 the bar keeps its entries from ₹0 to ₹99,99,999 of today's sales, in English and मराठी", async () => {
    await page.setViewportSize({ width: 1366, height: 768 });
    const nav = header.getByRole('navigation');
    const languages = [
      { language: 'English', main: ['Tables', 'Orders', 'Kitchen', 'Customers', 'Reports'], sales: "Today's sales", owner: 'Owner' },
      { language: 'मराठी', main: ['टेबल्स', 'ऑर्डर्स', 'किचन', 'ग्राहक', 'अहवाल'], sales: 'आजची विक्री', owner: 'मालक' },
    ];
    const speak = async ({ language, owner }) => {
      const speaking = await page.evaluate(() => document.documentElement.lang);
      if ((speaking === 'mr') === (language === 'मराठी')) return;
      await header.getByRole('button', { name: /Owner|मालक/ }).click();
      await userMenu.getByRole('button', { name: language }).click();
      await userMenu.waitFor({ state: 'detached' });
      await header.getByText(owner, { exact: true }).last().waitFor();
      await page.evaluate(() => document.fonts.ready);
    };
    /** The main entries in the bar, found by role and name, and whether any of them runs under the tools beside it. */
    const barAt = async ({ main, sales }, figure, shot) => {
      await header.getByRole('button', { name: `${sales}: ${figure}` }).waitFor();
      // The bar fits itself on the next frame after a change of width.
      await page.waitForTimeout(300);
      const inBar = [];
      for (const name of main) if (await nav.getByRole('button', { name, exact: true }).isVisible()) inBar.push(name);
      const overlap = await page.evaluate(() => {
        const tools = document.querySelector('.header-tools').getBoundingClientRect();
        const entries = [...document.querySelectorAll('nav > .nav-entry, nav > .nav-more > .nav-entry')];
        return entries.some((entry) => entry.getBoundingClientRect().right > tools.left);
      });
      await page.screenshot({ path: join(shots, shot) });
      return { inBar, overlap };
    };
    const kitchenOn = (await call('get_settings')).kot_enabled !== '0';
    const expected = (main) => main.filter((_, i) => kitchenOn || i !== 2);

    for (const language of languages) {
      await speak(language);
      const zero = await barAt(language, '0', `header-1366-zero-${language.owner === 'Owner' ? 'en' : 'mr'}.png`);
      assert(!zero.overlap, `${language.language}: an entry runs under the header's tools at ₹0`);
      assert(zero.inBar.join() === expected(language.main).join(), `${language.language} at ₹0: ${zero.inBar.join()}`);
    }

    const items = await call('list_items');
    // One takeaway bill of 100 × ₹99,999.99 untaxed: ₹99,99,999 for the day.
    const dear = { ...items[0], price: 99_999_99, taxRate: 0 };
    await call('save_item', { item: dear });
    const order = await call('save_order', { input: orderInput({ orderType: 'takeaway' }, [[dear, 100]]) });
    await call('settle_order', { orderId: order.id, payments: [{ mode: 'cash', amount: order.total }], kind: 'paid', ncReason: '' });
    assert((await call('header_status')).todaySales === 99_99_999_00, "today's sales are ₹99,99,999");
    await send('data-changed');

    for (const language of [...languages].reverse()) {
      await speak(language);
      const full = await barAt(language, '99,99,999', `header-1366-full-${language.owner === 'Owner' ? 'en' : 'mr'}.png`);
      assert(!full.overlap, `${language.language}: an entry runs under the header's tools at ₹99,99,999`);
      assert(full.inBar.join() === expected(language.main).join(), `${language.language} at ₹99,99,999: ${full.inBar.join()}`);
    }
    await page.setViewportSize({ width: 1366, height: 820 });
  });

  await step('each data-changed event reads the floor again once', async () => {
    const since = await settledFloorReads();
    await send('data-changed');
    await floorReadsSince(since, 1);
    await send('data-changed');
    await floorReadsSince(since, 2);
  });

  await step('lock and log in again: one event still reads the floor once', async () => {
    await page.keyboard.press('Control+L');
    await page.getByText('enter your PIN').waitFor();
    await typePin(ownerPin);
    const since = await settledFloorReads();
    await send('data-changed');
    await floorReadsSince(since, 1);
  });

  await step('? opens the shortcut list and Escape closes it', async () => {
    await page.keyboard.press('?');
    await page.getByRole('heading', { name: 'Keyboard shortcuts' }).waitFor();
    await page.screenshot({ path: join(shots, 'shortcuts-en.png') });
    await page.keyboard.press('Escape');
    await closedDialogs();
  });

  await step('closing the window asks first; Tab stays in the question', async () => {
    await send('close-requested');
    const question = page.getByRole('dialog', { name: 'Close Lumvaro?' });
    await question.waitFor();
    await question.getByText('Waiter phones and the kitchen display also stop working.', { exact: false }).waitFor();
    await focusStaysIn(page, question, ['Close', 'Keep open', 'Close Lumvaro']);
    await page.keyboard.press('Escape');
    await closedDialogs();
    await send('close-requested');
    // Headless mode has no window to destroy: the refusal leaves the button usable.
    const close = question.getByRole('button', { name: 'Close Lumvaro' });
    await close.click();
    const until = Date.now() + 5000;
    while (!(await close.isEnabled()) && Date.now() < until) await page.waitForTimeout(25);
    assert(await close.isEnabled(), 'Close Lumvaro is usable again');
    await question.getByRole('button', { name: 'Keep open' }).click();
    await closedDialogs();
  });

  await step('the floor has no serious accessibility problem', async () => {
    const problems = await accessibilityProblems(page);
    assert(problems === '', problems);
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
    await page.getByText('enter your PIN').waitFor();
    await typePin(kCashierPin);
    await header.waitFor();
    // Names are shown as text, never read as markup.
    const chip = header.getByRole('button', { name: /Asha/ });
    assert((await chip.getByText(kCashierName, { exact: true }).count()) === 1, 'name shown as typed');
    assert((await chip.locator('b').count()) === 0, 'no markup from a name');

    await openUserMenu();
    await page.getByRole('button', { name: 'Open cash drawer' }).click();
    const approval = page.getByRole('dialog', { name: 'Manager approval' });
    await approval.getByText('Open cash drawer (no sale)').waitFor();
    await typePin('0000');
    await pinError('Wrong PIN.');
    await typePin(kCashierPin);
    await pinError('This PIN cannot approve. Ask a manager.');
    await page.screenshot({ path: join(shots, 'approval-en.png') });
    await page.keyboard.press('Escape');
    await closedDialogs();

    await openUserMenu();
    await page.getByRole('button', { name: 'Open cash drawer' }).click();
    await approval.waitFor();
    await typePin(ownerPin);
    await closedDialogs();
    await page.locator('.toast-error').waitFor();

    const today = new Date();
    const day = `${today.getFullYear()}-${String(today.getMonth() + 1).padStart(2, '0')}-${String(today.getDate()).padStart(2, '0')}`;
    const audit = await call('list_audit', { from: day, to: day });
    const entries = audit.filter((row) => row.action === 'open_drawer');
    assert(entries.length === 1, `one audit entry, got ${entries.length}`);
    assert(entries[0].userName === kCashierName && entries[0].approvedByName === 'Owner', 'cashier approved by owner');
    assert(entries[0].detail === 'No sale', 'detail No sale');
  });

  await step('with less motion asked for, a toast and a dialog appear without moving, and nothing else moves', async () => {
    const still = async (what) => {
      const moving = await motionLeft(page);
      assert(moving.length === 0, `${what}: ${moving.join(', ')}`);
    };
    await openUserMenu();
    await page.getByRole('button', { name: 'Open cash drawer' }).click();
    await page.getByRole('dialog', { name: 'Manager approval' }).waitFor();
    await still('the approval dialog');
    await typePin(ownerPin);
    await closedDialogs();
    await page.locator('.toast-error').first().waitFor();
    await still('the toast');
  });

  await step('on a page that moves, an accessibility check and a picture wait until a toast has appeared', async () => {
    // No reduced motion here, and every animation twenty times slower: a toast takes 3.2 s to fade in
    // (and stays 5 s).
    const moving = await browser.newPage({ viewport: { width: 1366, height: 820 }, reducedMotion: 'no-preference' });
    try {
      const devtools = await moving.context().newCDPSession(moving);
      await devtools.send('Animation.enable');
      await devtools.send('Animation.setPlaybackRate', { playbackRate: 0.05 });
      await moving.goto(url);
      await moving.getByText('enter your PIN').waitFor();
      await moving.keyboard.type(ownerPin);
      await moving.keyboard.press('Enter');
      // The first check also brings the checker into the page, so that the next one starts at once.
      const before = await accessibilityProblems(moving);
      assert(before === '', `the floor: ${before}`);
      const drawerFails = async () => {
        await moving.getByRole('banner').getByRole('button', { name: /Owner/ }).click();
        await moving.getByRole('menu').getByRole('button', { name: 'Open cash drawer' }).click();
        await moving.locator('.toast-error').waitFor();
      };
      // The toast's own fade: the mouse left where the menu was, so a hover may start something else afterwards.
      const toastFading = () => moving.locator('.toast-error').evaluate((toast) => toast.getAnimations().some((animation) => animation.playState === 'running'));
      await drawerFails();
      const problems = await accessibilityProblems(moving);
      assert(problems === '', `checked while the toast faded in: ${problems}`);
      // The next toast is then the only one, so that waiting for it does not find this one.
      await until(async () => (await moving.locator('.toast-error').count()) === 0, 'the first toast to go', 10_000);
      await drawerFails();
      await moving.screenshot({ path: join(shots, 'toast-appeared-en.png') });
      assert(!(await toastFading()), 'the picture was taken while the toast faded in');
    } finally {
      await moving.close();
    }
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
