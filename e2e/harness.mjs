// What the browser runs share: the real program in headless mode with a data
// directory of its own, the page's address, Chromium, a step runner, and a
// fake network printer that records what it is sent.
//
// Every page the runs open asks for reduced motion, and every picture and
// every accessibility check waits until the page is still (`untilStill`):
// `page.screenshot` of a page made by `launchBrowser` waits by itself, so a
// run calls it as Playwright documents it. A toast caught while it fades in
// has neither its place nor its colours, and a newer Chromium that paints
// sooner would fail a check that an older one passed.
//
//   LUMVARO_BINARY        the program (default: build/lumvaro)
//   LUMVARO_OWNER_PIN     the first owner's PIN of that build (default: 1234)
//   LUMVARO_SCREENSHOTS   where the screenshots go (default: build/page-screenshots)
//
// When the program serves the page itself, the runs use it; otherwise web/dist
// is served here and the bridge forwarded to the program.
import { spawn } from 'node:child_process';
import { createReadStream, existsSync, mkdirSync, mkdtempSync, rmSync, statSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, extname, join, normalize, resolve, sep } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '..');
export const binary = process.env.LUMVARO_BINARY || join(repo, 'build', 'lumvaro');
export const ownerPin = process.env.LUMVARO_OWNER_PIN || '1234';
export const shots = process.env.LUMVARO_SCREENSHOTS || join(repo, 'build', 'page-screenshots');
const dist = join(repo, 'web', 'dist');
mkdirSync(shots, { recursive: true });

export function assert(condition, message) {
  if (!condition) throw new Error(message);
}

/** Polls `check` until it holds; fails naming `what` once `ms` have passed. */
export async function until(check, what, ms = 10_000, everyMs = 100) {
  const end = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((done) => setTimeout(done, everyMs));
  }
}

/**
 * Waits until `dialog` (a locator) holds the focus. A dialog gives its first focus on the frame
 * after it opens, and may give it to another field than the first: what is typed before then can
 * land in the field that takes the focus, as no cashier, who sees the dialog only after that
 * frame, would ever find it.
 */
export async function focusSettled(dialog) {
  await until(() => dialog.evaluate((box) => box.contains(document.activeElement)), 'the dialog to take the focus');
}

/**
 * The window's link opener is not there in headless mode: its calls are caught
 * where the page hands them over and answered as the window would. Answers the
 * addresses opened so far, in order, and a wait for the one opened after the
 * first `since` of them, which also checks that no second one went with it.
 */
export async function catchLinkOpener(page) {
  const openings = [];
  await page.route(
    (address) => address.pathname === '/ipc/' + encodeURIComponent('plugin:opener|open_url'),
    async (route) => {
      openings.push(JSON.parse(route.request().postData() ?? '{}').url);
      await route.fulfill({ status: 200, contentType: 'application/json', body: 'null' });
    },
  );
  const openedAfter = async (since) => {
    await until(() => openings.length > since, 'a link opened', 8000, 50);
    assert(openings.length === since + 1, `one link opened, got ${openings.length - since}`);
    return new URL(openings[since]);
  };
  return { openings, openedAfter };
}

export function freePort() {
  return new Promise((done, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => done(port));
    });
  });
}

/**
 * Starts the program in a fresh data directory; `env` adds to the environment.
 * The installation counts as set up, so the page opens on the PIN screen,
 * unless `firstRun` asks for the set-up wizard of a new installation.
 */
export async function startProgram(env = {}, { firstRun = false } = {}) {
  const program = await launchProgram(mkdtempSync(join(tmpdir(), 'lumvaro-e2e-')), env);
  if (!firstRun) await program.call('save_settings', { settings: { setup_done: '1' } });
  return program;
}

function launchProgram(dataDir, env) {
  const child = spawn(binary, ['--headless'], {
    env: { ...process.env, LUMVARO_DATA_DIR: join(dataDir, 'data'), ...env },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  return new Promise((resolveStart, reject) => {
    const timer = setTimeout(() => reject(new Error('the program printed no address in 30 s')), 30_000);
    child.on('exit', (code) => reject(new Error(`the program ended early (${code})`)));
    createInterface({ input: child.stdout }).on('line', (line) => {
      const match = /^http:\/\/127\.0\.0\.1:(\d+)\/\?token=(\w+)/.exec(line);
      if (!match) return;
      clearTimeout(timer);
      const port = Number(match[1]);
      const token = match[2];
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
      const halt = async () => {
        if (child.exitCode === null && child.signalCode === null) {
          const ended = new Promise((done) => child.once('exit', done));
          child.kill('SIGTERM');
          await ended;
        }
      };
      const stop = async () => {
        await halt();
        rmSync(dataDir, { recursive: true, force: true });
      };
      // Some settings (the restaurant-network service) are read only at start.
      const restart = async () => {
        await halt();
        return launchProgram(dataDir, env);
      };
      // `data`: its data folder, where a run may read or age what the program keeps.
      resolveStart({ child, port, token, call, stop, restart, data: join(dataDir, 'data') });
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

/** The page's address for a running program, and the local server to close afterwards (or null). */
export async function pageAddress(port, token) {
  const own = await fetch(`http://127.0.0.1:${port}/`).catch(() => null);
  if (own?.ok && (own.headers.get('content-type') ?? '').startsWith('text/html')) {
    return { url: `http://127.0.0.1:${port}/?token=${token}`, server: null };
  }
  if (!existsSync(join(dist, 'index.html'))) throw new Error('web/dist is missing: run npm run build in web/');
  const server = await servePage(port);
  return { url: `http://127.0.0.1:${server.address().port}/?token=${token}`, server };
}

/**
 * Waits until the page is still: its fonts loaded and no animation or
 * transition running, for two animation frames in a row. Fails after `ms`
 * naming what still moves: a page that never stops (a spinner turning under
 * reduced motion) cannot be judged by a picture either.
 */
export async function untilStill(page, ms = 5000) {
  const moving = await page.evaluate(async (limit) => {
    const end = performance.now() + limit;
    // A page the browser does not paint gets no frames: a short wait stands in for one.
    const frame = () => new Promise((done) => (requestAnimationFrame(done), setTimeout(done, 100)));
    const running = () =>
      document
        .getAnimations()
        .filter((animation) => animation.pending || animation.playState === 'running')
        .map((animation) => {
          const what = animation.animationName ?? animation.transitionProperty ?? 'an animation';
          const target = animation.effect?.target;
          const classes = (target?.getAttribute('class') ?? '').trim().split(/\s+/).filter(Boolean);
          const where = target ? [target.tagName.toLowerCase(), ...classes].join('.') : 'the page';
          return `${what} on ${where}`;
        });
    await Promise.race([document.fonts.ready, new Promise((done) => setTimeout(done, limit))]);
    let calm = 0;
    while (calm < 2) {
      if (performance.now() > end) return document.fonts.status === 'loaded' ? running() : ['the fonts loading', ...running()];
      await frame();
      calm = document.fonts.status === 'loaded' && running().length === 0 ? calm + 1 : 0;
    }
    return [];
  }, ms);
  if (moving.length > 0) throw new Error(`the page is not still after ${ms} ms: ${moving.join(', ')}`);
}

// The screenshot of the page as it is, for the picture a failed step leaves.
const kShootNow = Symbol('screenshot without waiting');

/** Pictures of this page wait until it is still. */
function stillPictures(page) {
  const shoot = page.screenshot.bind(page);
  page[kShootNow] = shoot;
  page.screenshot = async (options) => {
    await untilStill(page);
    return shoot(options);
  };
  return page;
}

/**
 * Debian's Chromium. Every context, and so every page, asks for reduced
 * motion, as a cashier who switched animations off would; its pages take
 * pictures only when still.
 */
export async function launchBrowser() {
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
  // `browser.newPage` makes its page through these two as well.
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options = {}) => {
    const context = await newContext({ reducedMotion: 'reduce', ...options });
    const newPage = context.newPage.bind(context);
    context.newPage = async (...args) => stillPictures(await newPage(...args));
    return context;
  };
  return browser;
}

/**
 * Named steps that go on after a failure (each failure leaves a screenshot);
 * `finish` prints the count and gives the exit code.
 */
export function stepRunner(prefix) {
  const results = [];
  let page = null;
  return {
    setPage(value) {
      page = value;
    },
    async step(name, body) {
      try {
        await body();
        results.push(true);
        console.log(`ok - ${name}`);
      } catch (error) {
        results.push(false);
        console.log(`not ok - ${name}\n  ${String(error?.stack ?? error).split('\n').join('\n  ')}`);
        const shoot = page?.[kShootNow] ?? page?.screenshot.bind(page);
        await shoot?.({ path: join(shots, `${prefix}-failed-${results.length}.png`) }).catch(() => {});
      }
    },
    finish(label) {
      const passed = results.filter(Boolean).length;
      const failed = results.length - passed;
      console.log(`screenshots: ${shots}`);
      console.log(`${label}: ${passed} passed, ${failed} failed`);
      return failed ? 1 : 0;
    },
  };
}

/**
 * A network receipt printer on loopback: keeps every connection's bytes as
 * one job. `jobs` lists them in order of arrival. Given a `port`, it answers
 * there: a printer switched on again where it was switched off.
 */
export async function fakePrinter({ port = 0 } = {}) {
  const jobs = [];
  const server = net.createServer((socket) => {
    const chunks = [];
    socket.on('data', (chunk) => chunks.push(chunk));
    socket.on('close', () => jobs.push(Buffer.concat(chunks)));
    socket.on('error', () => {});
  });
  await new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', done);
  });
  return {
    port: server.address().port,
    jobs,
    /** Waits until at least `n` jobs arrived. */
    async waitForJobs(n, ms = 10_000) {
      const until = Date.now() + ms;
      while (jobs.length < n) {
        if (Date.now() > until) throw new Error(`expected ${n} print jobs, got ${jobs.length}`);
        await new Promise((r) => setTimeout(r, 50));
      }
      return jobs;
    },
    close: () => new Promise((done) => server.close(done)),
  };
}

/**
 * A page of the counter's size that collects script errors and refusals by
 * the content policy (refused commands show up as failed requests, which are
 * expected); `typePin` types a PIN and presses Enter.
 */
export async function counterPage(browser) {
  const page = await browser.newPage({ viewport: { width: 1366, height: 820 } });
  const pageErrors = [];
  page.on('pageerror', (error) => pageErrors.push(String(error)));
  page.on('console', (message) => {
    if (message.type() === 'error' && /Content Security Policy/i.test(message.text())) pageErrors.push(message.text());
  });
  const typePin = async (pin) => {
    await page.keyboard.type(pin);
    await page.keyboard.press('Enter');
  };
  return { page, pageErrors, typePin };
}

/**
 * Stands in for the browser's print dialog, which would wait for a person:
 * each call is counted in `window.__printed` instead.
 */
export async function countPrints(page) {
  await page.addInitScript(() => {
    window.__printed = 0;
    window.print = () => {
      window.__printed += 1;
    };
  });
}

/**
 * A waiter phone signed in with `pin`, as the restaurant-network service on
 * `port` sees it: `(method, path, body)` answers the JSON reply, and fails on
 * a refusal.
 */
export function phoneClient(port, pin) {
  return async (method, path, body) => {
    const res = await fetch(`http://127.0.0.1:${port}${path}`, {
      method,
      headers: { 'content-type': 'application/json', 'x-pin': pin },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const answer = await res.text();
    assert(res.ok, `${path}: ${res.status} ${answer}`);
    return JSON.parse(answer);
  };
}

/**
 * An order as the billing screen saves it: no discount, charges or customer unless `fields`
 * say so; `lines` are [menu item, quantity, note?].
 */
export function orderInput(fields, lines = []) {
  return {
    orderType: 'dine_in',
    tableId: null,
    customerName: '',
    customerPhone: '',
    customerAddress: '',
    pax: 0,
    note: '',
    discountType: 'percent',
    discountValue: 0,
    couponCode: '',
    packingCharge: 0,
    deliveryCharge: 0,
    tip: 0,
    waiterId: null,
    userId: null,
    items: lines.map(([item, qty, note = '']) => ({
      itemId: item.id,
      name: item.name,
      variantId: null,
      variantName: '',
      price: item.price,
      addons: [],
      taxRate: item.taxRate,
      qty,
      kotQty: 0,
      note,
    })),
    ...fields,
  };
}

/**
 * Visible controls smaller than `min` × `min` CSS pixels once the page is still (a control
 * pressed or growing in is not its own size), as "name: w × h" lines. `outside` leaves out
 * the controls within that selector (a screen's run checks its own controls, not the shell's
 * header, which gains entries as screens are added).
 */
export async function smallTapTargets(page, min = 44, { outside = null } = {}) {
  await untilStill(page);
  return page.evaluate(([least, skip]) => {
    const controls = document.querySelectorAll('button, a[href], input, textarea, select, [role=button], [tabindex]:not([tabindex="-1"])');
    const small = [];
    for (const node of controls) {
      const box = node.getBoundingClientRect();
      const style = getComputedStyle(node);
      if (!box.width || !box.height || style.visibility === 'hidden' || node.closest('[aria-hidden=true]')) continue;
      if (skip && node.closest(skip)) continue;
      if (box.width < least - 0.5 || box.height < least - 0.5) {
        const name = node.getAttribute('aria-label') || node.textContent.trim() || node.getAttribute('placeholder') || node.tagName;
        small.push(`${name}: ${Math.round(box.width)} × ${Math.round(box.height)}`);
      }
    }
    return small;
  }, [min, outside]);
}

/** The controls of the screen shown, the shell's header left out. */
export function screenSmallTapTargets(page, min = 44) {
  return smallTapTargets(page, min, { outside: 'header.header' });
}
