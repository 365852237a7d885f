// @vitest-environment jsdom
import { getByRole, queryByRole } from '@testing-library/dom';
import { act, type ReactNode } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SupportBanner } from '../features/support/SupportBanner';
import { useSupport } from '../features/support/SupportContext';
import { kContactKey } from '../features/support/support';
import { useSettings } from '../shared/settings';
import { domRoot, hookProbe, jsonResponse, settle } from '../shared/testing';
import { button, dialogNamed } from '../shared/testQueries';
import { kSupportRefreshMs, OnlineServiceProvider } from './OnlineServiceProvider';

const kService = 'https://svc.example.in';
const dom = domRoot();
const store = hookProbe(useSettings);
const support = hookProbe(useSupport);
let settings: Record<string, string>;
let uploads: number;
let stallUploads: boolean;
/** Every address asked, commands and service routes, in order. */
let asked: string[];
/** What `/api/support` answers next: a body, a refusal, or a promise the test settles. */
let supportReply: () => Response | Promise<Response>;

const meeting = (link: string, note?: string) => jsonResponse({ session: { kind: 'link', link, note }, contact: { whatsapp: '+91 98200 12345' } });

beforeEach(() => {
  settings = { setup_done: '1', service_url: kService };
  uploads = 0;
  stallUploads = false;
  asked = [];
  supportReply = () => jsonResponse({ session: null, contact: { whatsapp: '' } });
  localStorage.clear();
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      asked.push(url);
      if (url === '/ipc/get_settings') return jsonResponse(settings);
      if (url === '/ipc/telemetry_take') return jsonResponse([]);
      if (url === '/ipc/usage_report') return jsonResponse({ days: 7, snapshot: {} });
      if (url === '/ipc/support_details') return jsonResponse('Restaurant: Green Leaf');
      if (url === '/ipc/cloud_backup_file') return new Response(new Uint8Array([7]), { headers: { 'content-type': 'application/octet-stream' } });
      if (url === '/ipc/cloud_backup_done') return jsonResponse('2026-12-15 10:00:00');
      if (url === `${kService}/api/support`) return supportReply();
      if (url === `${kService}/api/backup/upload`) {
        uploads++;
        if (stallUploads) return new Promise(() => {});
        return jsonResponse({ ok: true });
      }
      return jsonResponse({ ok: true });
    }),
  );
});

afterEach(() => {
  vi.useRealTimers();
});

/** The provider comes in once the settings are, as on the page. */
function WhenLoaded({ children }: { children: ReactNode }) {
  return useSettings().loaded ? <OnlineServiceProvider>{children}</OnlineServiceProvider> : null;
}

/** The provider with probes of the settings and of what it gives the screens. */
const renderProvider = (extra: ReactNode) =>
  dom.render(
    <WhenLoaded>
      <store.Probe />
      <support.Probe />
      {extra}
    </WhenLoaded>,
  );

async function start(extra: ReactNode = null) {
  await renderProvider(extra);
  await settle();
}

async function enterKey(key: string) {
  settings = { ...settings, account_key: key };
  await act(async () => store.value()!.reload());
  await settle();
}

const supportAsks = () => asked.filter((url) => url === `${kService}/api/support`).length;
const sessionLink = () => support.value()?.session?.link ?? null;

describe('the online-service provider', () => {
  it('uploads nothing without a key, and at once when a key is entered', async () => {
    await start();
    expect(uploads).toBe(0);
    await enterKey('k-1');
    expect(uploads).toBe(1);
  });

  it('runs no second cycle beside one the service holds up', async () => {
    stallUploads = true;
    settings.account_key = 'k-1';
    await start();
    expect(uploads).toBe(1);
    await enterKey('k-2');
    await act(async () => window.dispatchEvent(new Event('online')));
    await settle();
    expect(uploads).toBe(1);
  });

  it('sends what went wrong before it uploads a backup', async () => {
    settings.account_key = 'k-1';
    await start();
    const steps = [
      '/ipc/telemetry_take',
      `${kService}/api/usage`,
      '/ipc/cloud_backup_file',
      `${kService}/api/backup/upload`,
      '/ipc/cloud_backup_done',
    ];
    expect(asked.filter((url) => steps.includes(url))).toEqual(steps);
  });
});

describe('the support refresh', () => {
  /** Lets timers up to `ms` from now run, with the answers they bring. */
  const pass = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval'] });
  });

  async function startFaked(extra: ReactNode = null) {
    await renderProvider(extra);
    await pass(0);
  }

  it('asks at start, every half hour and when the network comes back, and keeps the contact', async () => {
    supportReply = () => meeting('https://meet.example.in/lv-42');
    await startFaked();
    expect(supportAsks()).toBe(1);
    expect(sessionLink()).toBe('https://meet.example.in/lv-42');
    expect(localStorage.getItem(kContactKey)).toBe('+91 98200 12345');

    supportReply = () => jsonResponse({ session: null, contact: { whatsapp: '+91 90000 00001' } });
    await pass(kSupportRefreshMs - 1);
    expect(supportAsks()).toBe(1);
    await pass(1);
    expect(supportAsks()).toBe(2);
    expect(sessionLink()).toBeNull();
    expect(localStorage.getItem(kContactKey)).toBe('+91 90000 00001');

    supportReply = () => meeting('https://meet.example.in/lv-43');
    await act(async () => window.dispatchEvent(new Event('online')));
    await pass(0);
    expect(supportAsks()).toBe(3);
    expect(sessionLink()).toBe('https://meet.example.in/lv-43');
  });

  it.each([
    ['a refusal', () => jsonResponse({ error: 'down' }, 503)],
    ['no network', () => Promise.reject(new TypeError('Failed to fetch'))],
    ['an unreadable answer', () => new Response('<html>', { status: 200 })],
    ['an answer that is no object', () => jsonResponse([])],
  ])('keeps the session and the contact after %s', async (_, failure) => {
    supportReply = () => meeting('https://meet.example.in/lv-42');
    await startFaked();
    supportReply = failure;
    await pass(kSupportRefreshMs);
    expect(supportAsks()).toBe(2);
    expect(sessionLink()).toBe('https://meet.example.in/lv-42');
    expect(localStorage.getItem(kContactKey)).toBe('+91 98200 12345');
  });

  it('offers only a meeting over https', async () => {
    supportReply = () => meeting('http://meet.example.in/lv-42');
    await startFaked(<SupportBanner />);
    expect(supportAsks()).toBe(1);
    expect(sessionLink()).toBeNull();
    expect(dom.container.querySelector('.support-banner')).toBeNull();
  });

  it('asks again at once for a new key, and an answer for the old key changes nothing', async () => {
    settings.account_key = 'k-1';
    let answerOld: (response: Response) => void = () => {};
    supportReply = () => new Promise((done) => (answerOld = done));
    await startFaked();
    expect(supportAsks()).toBe(1);

    supportReply = () => jsonResponse({ session: null, contact: { whatsapp: '' } });
    settings = { ...settings, account_key: 'k-2' };
    await act(async () => store.value()!.reload());
    await pass(0);
    expect(supportAsks()).toBe(2);
    await act(async () => answerOld(meeting('https://meet.example.in/old')));
    await pass(0);
    expect(sessionLink()).toBeNull();

    // The half hour counts from the new key.
    await pass(kSupportRefreshMs - 1);
    expect(supportAsks()).toBe(2);
    await pass(1);
    expect(supportAsks()).toBe(3);
  });

  it('asks nothing in the background while reports are switched off; Help & support still asks', async () => {
    settings.telemetry_enabled = '0';
    supportReply = () => meeting('https://meet.example.in/lv-42');
    await startFaked();
    await pass(kSupportRefreshMs);
    await act(async () => window.dispatchEvent(new Event('online')));
    await pass(0);
    expect(supportAsks()).toBe(0);
    await act(async () => support.value()!.openHelp());
    await pass(0);
    expect(supportAsks()).toBe(1);
    expect(sessionLink()).toBe('https://meet.example.in/lv-42');
  });

  it("drops the old key's meeting when the key changes, even when the new key's ask fails", async () => {
    settings.account_key = 'k-1';
    supportReply = () => meeting('https://meet.example.in/old');
    await startFaked();
    expect(sessionLink()).toBe('https://meet.example.in/old');
    supportReply = () => jsonResponse({ error: 'down' }, 503);
    settings = { ...settings, account_key: 'k-2' };
    await act(async () => store.value()!.reload());
    await pass(0);
    expect(supportAsks()).toBe(2);
    expect(sessionLink()).toBeNull();
    expect(localStorage.getItem(kContactKey)).toBe('+91 98200 12345');
  });

  it('shows the banner while a meeting waits; its note as text; Join opens Help & support', async () => {
    supportReply = () => meeting('https://meet.example.in/lv-42', '<b>Ask for Ravi</b>');
    await startFaked(<SupportBanner />);
    const banner = dom.container.querySelector('.support-banner');
    expect(banner?.textContent).toBe('Lumvaro support is ready to help you. <b>Ask for Ravi</b>Join');
    expect(banner?.querySelector('b')).toBeNull();

    await act(async () => button('Join', banner as HTMLElement).click());
    await pass(0);
    expect(button(/Join support meeting/, dialogNamed(/Help & support/))).toBeTruthy();

    supportReply = () => jsonResponse({ session: null, contact: { whatsapp: '' } });
    await pass(kSupportRefreshMs);
    expect(dom.container.querySelector('.support-banner')).toBeNull();
  });

  it('Help & support offers the stored contact while the service cannot be reached', async () => {
    localStorage.setItem(kContactKey, '+91 98200 12345');
    supportReply = () => jsonResponse({ error: 'down' }, 503);
    await startFaked();
    await act(async () => support.value()!.openHelp());
    await pass(0);
    const dialog = getByRole(document.body, 'dialog');
    // Opening asked once more, and that failure too kept the contact.
    expect(supportAsks()).toBe(2);
    expect(button(/WhatsApp Lumvaro/, dialog)).toBeTruthy();
    await act(async () => support.value()!.closeHelp());
    expect(queryByRole(document.body, 'dialog')).toBeNull();
  });
});
