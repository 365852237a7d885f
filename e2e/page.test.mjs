// End-to-end test of the page in Debian's Chromium against the real program in
// headless mode, with a data directory of its own.
//
//   LUMVARO_BINARY        the program (default: build/lumvaro)
//   LUMVARO_OWNER_PIN     the first owner's PIN of that build (default: 1234)
//   LUMVARO_SCREENSHOTS   where the screenshots go (default: build/page-screenshots)
//
// When the program serves the page itself, the test uses it; otherwise it
// serves web/dist and forwards the bridge to the program.
import { spawn } from 'node:child_process';
import { createReadStream, existsSync, mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import http from 'node:http';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..');
const binary = process.env.LUMVARO_BINARY || join(repo, 'build', 'lumvaro');
const ownerPin = process.env.LUMVARO_OWNER_PIN || '1234';
const dist = join(repo, 'web', 'dist');
const dataDir = mkdtempSync(join(tmpdir(), 'lumvaro-e2e-'));
const shots = process.env.LUMVARO_SCREENSHOTS || join(repo, 'build', 'page-screenshots');
mkdirSync(shots, { recursive: true });

const kCashierName = 'Asha <b>Rao</b>';
const kCashierPin = '2468';

function startProgram() {
  const child = spawn(binary, ['--headless'], {
    env: { ...process.env, LUMVARO_DATA_DIR: join(dataDir, 'data') },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolveStart, reject) => {
    const timer = setTimeout(() => reject(new Error('the program printed no address in 30 s')), 30_000);
    child.on('exit', (code) => reject(new Error(`the program ended early (${code})`)));
    createInterface({ input: child.stdout }).on('line', (line) => {
      const match = /^http:\/\/127\.0\.0\.1:(\d+)\/\?token=(\w+)/.exec(line);
      if (!match) return;
      clearTimeout(timer);
      resolveStart({ child, port: Number(match[1]), token: match[2] });
    });
  });
}

const kTypes = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.woff2': 'font/woff2',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
};

// The program's policy for its pages, so that the page is tried under it here too.
const kPolicy = [
  "default-src 'self'",
  "script-src 'self'",
  "style-src 'self' 'unsafe-inline'",
  "img-src 'self' data: blob:",
  "font-src 'self' data:",
  "connect-src 'self'",
  "object-src 'none'",
  "base-uri 'none'",
  "form-action 'none'",
  "frame-src 'none'",
  "frame-ancestors 'none'",
].join('; ');

/** Serves web/dist and forwards /ipc and /events to the program, as its own origin would. */
function servePage(programPort) {
  const server = http.createServer((req, res) => {
    const path = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    if (path.startsWith('/ipc/') || path === '/events') {
      const headers = { ...req.headers, host: `127.0.0.1:${programPort}` };
      const forward = http.request({ host: '127.0.0.1', port: programPort, path: req.url, method: req.method, headers }, (answer) => {
        res.writeHead(answer.statusCode, answer.headers);
        answer.pipe(res);
      });
      forward.on('error', () => res.destroy());
      req.pipe(forward);
      return;
    }
    const file = normalize(join(dist, path === '/' ? 'index.html' : path));
    if (!file.startsWith(dist + sep) || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end();
      return;
    }
    const headers = { 'content-type': kTypes[extname(file)] ?? 'application/octet-stream', 'x-content-type-options': 'nosniff' };
    if (extname(file) === '.html') headers['content-security-policy'] = kPolicy;
    res.writeHead(200, headers);
    createReadStream(file).pipe(res);
  });
  return new Promise((done) => server.listen(0, '127.0.0.1', () => done(server)));
}

async function pageAddress(port, token) {
  const own = await fetch(`http://127.0.0.1:${port}/`).catch(() => null);
  if (own?.ok && (own.headers.get('content-type') ?? '').startsWith('text/html')) {
    return { url: `http://127.0.0.1:${port}/?token=${token}`, server: null };
  }
  if (!existsSync(join(dist, 'index.html'))) throw new Error('web/dist is missing: run npm run build in web/');
  const server = await servePage(port);
  return { url: `http://127.0.0.1:${server.address().port}/?token=${token}`, server };
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

const results = [];
let page;

async function step(name, body) {
  try {
    await body();
    results.push(true);
    console.log(`ok - ${name}`);
  } catch (error) {
    results.push(false);
    console.log(`not ok - ${name}\n  ${String(error?.stack ?? error).split('\n').join('\n  ')}`);
    await page?.screenshot({ path: join(shots, `failed-${results.length}.png`) }).catch(() => {});
  }
}

const { child, port, token } = await startProgram();
const call = async (command, args = {}) => {
  const res = await fetch(`http://127.0.0.1:${port}/ipc/${command}`, {
    method: 'POST',
    headers: { 'content-type': 'application/json', 'x-lumvaro-token': token },
    body: JSON.stringify(args),
  });
  const body = await res.json();
  if (!res.ok) throw new Error(`${command}: ${body}`);
  return body;
};
const { url, server } = await pageAddress(port, token);
const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: [
    '--headless',
    '--no-sandbox',
    '--disable-gpu',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
  ],
});

try {
  page = await browser.newPage({ viewport: { width: 1366, height: 820 } });
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  // Refused commands show up as failed requests (400) in the console; policy refusals must not.
  page.on('console', (message) => {
    if (message.type() === 'error' && /Content Security Policy/i.test(message.text())) pageErrors.push(message.text());
  });

  const typePin = async (pin) => {
    await page.keyboard.type(pin);
    await page.keyboard.press('Enter');
  };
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
  child.kill('SIGTERM');
  await new Promise((done) => child.once('exit', done));
  rmSync(dataDir, { recursive: true, force: true });
  console.log(`screenshots: ${shots}`);
}

const passed = results.filter(Boolean).length;
const failed = results.length - passed;
console.log(`e2e: ${passed} passed, ${failed} failed`);
process.exit(failed ? 1 : 0);
