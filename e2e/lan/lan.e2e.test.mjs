// One waiter's evening in the real program: sign in on the captain app, take
// an order at a table, send the KOT, see it on the kitchen display and mark it
// ready, while the cashier's page hears of each step. Everything runs on
// 127.0.0.1 against `lumvaro --headless` in a fresh data directory.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import http from 'node:http';
import net from 'node:net';
import { chromium } from 'playwright-core';

const BINARY = process.env.LUMVARO_BINARY;
const OWNER_PIN = process.env.LUMVARO_DEFAULT_OWNER_PIN || '1234';
const CHROMIUM_FLAGS = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run'];

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

// Starts the program and waits for its bridge address line.
function startProgram(dataDir, home) {
  return new Promise((resolve, reject) => {
    const child = spawn(BINARY, ['--headless'], {
      env: { ...process.env, LUMVARO_DATA_DIR: dataDir, HOME: home },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    let out = '';
    let err = '';
    const timer = setTimeout(() => reject(new Error('no address line in 15 s: ' + err)), 15000);
    child.stderr.on('data', (d) => { err += d; });
    child.stdout.on('data', (d) => {
      out += d;
      const m = /http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve({ child, bridgePort: Number(m[1]), token: m[2], stderr: () => err });
      }
    });
    child.once('exit', (code) => { clearTimeout(timer); reject(new Error('program ended with ' + code + ': ' + err)); });
  });
}

function stopProgram(program) {
  return new Promise((resolve) => {
    if (program.child.exitCode !== null) return resolve();
    program.child.once('exit', () => resolve());
    program.child.kill('SIGTERM');
  });
}

async function command(program, name, args) {
  const res = await fetch(`http://127.0.0.1:${program.bridgePort}/ipc/${name}`, {
    method: 'POST',
    headers: { 'x-lumvaro-token': program.token, 'content-type': 'application/json' },
    body: JSON.stringify(args || {}),
  });
  const text = await res.text();
  assert.equal(res.status, 200, `${name}: ${text}`);
  return JSON.parse(text);
}

// The cashier's page: the bridge's event stream, collected in order.
function listenToEvents(program) {
  const events = [];
  const req = http.get({ host: '127.0.0.1', port: program.bridgePort, path: `/events?token=${program.token}` }, (res) => {
    let buffer = '';
    res.setEncoding('utf8');
    res.on('data', (chunk) => {
      buffer += chunk;
      let end;
      while ((end = buffer.indexOf('\n\n')) >= 0) {
        const block = buffer.slice(0, end);
        buffer = buffer.slice(end + 2);
        const name = /^event: (.*)$/m.exec(block);
        const data = /^data: (.*)$/m.exec(block);
        if (name) events.push({ name: name[1], data: data ? data[1] : '' });
      }
    });
  });
  req.on('error', () => {});
  return { events, close: () => req.destroy() };
}

async function waitFor(check, what, ms = 10000) {
  const until = Date.now() + ms;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > until) throw new Error('timed out waiting for ' + what);
    await new Promise((r) => setTimeout(r, 100));
  }
}

test('a waiter sends a KOT from the captain app and the kitchen marks it ready', { timeout: 180000 }, async (t) => {
  assert.ok(BINARY, 'LUMVARO_BINARY names the program');
  const dataDir = mkdtempSync(join(tmpdir(), 'lumvaro-e2e-data-'));
  const home = mkdtempSync(join(tmpdir(), 'lumvaro-e2e-home-'));
  const lanPort = await freePort();
  let program = await startProgram(dataDir, home);
  let browser;
  let listener;
  t.after(async () => {
    if (listener) listener.close();
    if (browser) await browser.close();
    await stopProgram(program);
    rmSync(dataDir, { recursive: true, force: true });
    rmSync(home, { recursive: true, force: true });
  });

  // The service starts with the program: switch it on and start again.
  await command(program, 'save_settings', { settings: { lan_enabled: '1', lan_port: String(lanPort) } });
  await stopProgram(program);
  program = await startProgram(dataDir, home);
  const base = `http://127.0.0.1:${lanPort}`;
  await waitFor(async () => {
    try { return (await fetch(base + '/manifest.webmanifest')).status === 200; } catch (e) { return false; }
  }, 'the restaurant-network service on port ' + lanPort);
  listener = listenToEvents(program);

  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', args: CHROMIUM_FLAGS });
  const phone = await browser.newPage({ viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true });

  // Sign in on the keypad.
  await phone.goto(base + '/');
  await phone.waitForSelector('#keypad button[data-key="1"]');
  for (const digit of OWNER_PIN) await phone.click(`#keypad button[data-key="${digit}"]`);
  await phone.waitForSelector('#main:not(.hidden) .tile[data-table]');

  // Take an order at T1: Paneer Tikka with an extra.
  await phone.click('.tile:has(.name:text-is("T1"))');
  await phone.waitForSelector('#order.open .dish');
  await phone.fill('#search', 'Paneer Tikka');
  await phone.click('.dish:has(.nm:text-is("Paneer Tikka")) [data-plus]');
  await phone.waitForSelector('.sheet [data-addon]');
  await phone.click('.sheet [data-addon] >> nth=0');
  await phone.click('.sheet [data-confirm]');
  await phone.waitForSelector('#cartbar:not(.hidden)');
  assert.match(await phone.textContent('#cartbar'), /1 new item · 1 total/);
  await phone.screenshot({ path: 'captain-order.png' });

  // Send the KOT.
  await phone.click('#cartbar');
  await phone.waitForSelector('.sheet [data-send]:not([disabled])');
  await phone.screenshot({ path: 'captain-cart.png' });
  await phone.click('.sheet [data-send]');
  const toast = await phone.waitForSelector('.toast:has-text("sent to kitchen")');
  assert.equal(await toast.textContent(), 'KOT #1 sent to kitchen ✓');
  await phone.waitForSelector('#order', { state: 'hidden' });
  await phone.waitForSelector('.tile:has(.name:text-is("T1")).running');

  // The cashier's page heard of the order and the KOT.
  await waitFor(() => listener.events.some((e) => e.name === 'lan-kot'), 'the lan-kot event');
  const names = listener.events.map((e) => e.name);
  assert.deepEqual(names.slice(0, 4), ['lan-order', 'data-changed', 'lan-kot', 'data-changed']);
  const order = JSON.parse(listener.events[0].data);
  assert.equal(order.tableName, 'T1');
  assert.equal(order.waiterName, 'Owner');
  const kot = JSON.parse(listener.events[2].data);
  assert.equal(kot.kotNo, 1);
  assert.equal(kot.items[0].name, 'Paneer Tikka');

  // The kitchen display shows it and marks it ready.
  const kitchen = await browser.newPage({ viewport: { width: 1024, height: 700 } });
  await kitchen.goto(base + '/kds');
  await kitchen.fill('#pin-input', OWNER_PIN);
  await kitchen.click('#open');
  const card = await kitchen.waitForSelector('.card:has(h3:text-is("Table T1"))');
  assert.match(await card.textContent(), /1× Paneer Tikka/);
  await kitchen.screenshot({ path: 'kitchen-new.png' });
  await kitchen.click('.card:has(h3:text-is("Table T1")) button[data-to="ready"]');
  await kitchen.waitForSelector('.card.ready:has(h3:text-is("Table T1")) button[data-to="served"]');
  await kitchen.screenshot({ path: 'kitchen-ready.png' });
  await waitFor(async () => {
    const list = await (await fetch(base + '/api/kds', { headers: { 'x-pin': OWNER_PIN } })).json();
    return list.length === 1 && list[0].status === 'ready';
  }, 'the KOT to be ready on the counter');
});
