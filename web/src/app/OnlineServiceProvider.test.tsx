// @vitest-environment jsdom
import { act, type ReactNode } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettings } from '../shared/settings';
import { domRoot, hookProbe, jsonResponse, settle } from '../shared/testing';
import { OnlineServiceProvider } from './OnlineServiceProvider';

const dom = domRoot();
const store = hookProbe(useSettings);
let settings: Record<string, string>;
let uploads: number;
let stallUploads: boolean;
/** Every address asked, commands and service routes, in order. */
let asked: string[];

beforeEach(() => {
  settings = { setup_done: '1', service_url: 'https://svc.example.in' };
  uploads = 0;
  stallUploads = false;
  asked = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      asked.push(url);
      if (url === '/ipc/get_settings') return jsonResponse(settings);
      if (url === '/ipc/telemetry_take') return jsonResponse([]);
      if (url === '/ipc/usage_report') return jsonResponse({ days: 7, snapshot: {} });
      if (url === '/ipc/cloud_backup_file') return new Response(new Uint8Array([7]), { headers: { 'content-type': 'application/octet-stream' } });
      if (url === '/ipc/cloud_backup_done') return jsonResponse('2026-12-15 10:00:00');
      if (url === 'https://svc.example.in/api/backup/upload') {
        uploads++;
        if (stallUploads) return new Promise(() => {});
        return jsonResponse({ ok: true });
      }
      return jsonResponse({ ok: true });
    }),
  );
});

/** The provider comes in once the settings are, as on the page. */
function WhenLoaded({ children }: { children: ReactNode }) {
  return useSettings().loaded ? <OnlineServiceProvider>{children}</OnlineServiceProvider> : null;
}

async function start() {
  await dom.render(
    <WhenLoaded>
      <store.Probe />
    </WhenLoaded>,
  );
  await settle();
}

async function enterKey(key: string) {
  settings = { ...settings, account_key: key };
  await act(async () => store.value()!.reload());
  await settle();
}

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
      'https://svc.example.in/api/usage',
      '/ipc/cloud_backup_file',
      'https://svc.example.in/api/backup/upload',
      '/ipc/cloud_backup_done',
    ];
    expect(asked.filter((url) => steps.includes(url))).toEqual(steps);
  });
});
