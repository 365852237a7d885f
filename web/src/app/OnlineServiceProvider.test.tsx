// @vitest-environment jsdom
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { useSettings } from '../shared/settings';
import { domRoot, hookProbe, jsonResponse, settle } from '../shared/testing';
import { OnlineServiceProvider } from './OnlineServiceProvider';

const dom = domRoot();
const store = hookProbe(useSettings);
let settings: Record<string, string>;
let uploads: number;
let stallUploads: boolean;

beforeEach(() => {
  settings = { setup_done: '1', service_url: 'https://svc.example.in' };
  uploads = 0;
  stallUploads = false;
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      if (url === '/ipc/get_settings') return jsonResponse(settings);
      if (url === '/ipc/cloud_backup_file') return new Response(new Uint8Array([7]), { headers: { 'content-type': 'application/octet-stream' } });
      if (url === '/ipc/cloud_backup_done') return jsonResponse('2026-12-15 10:00:00');
      if (url === 'https://svc.example.in/api/backup/upload') {
        uploads++;
        if (stallUploads) return new Promise(() => {});
        return jsonResponse({ ok: true });
      }
      return jsonResponse(null);
    }),
  );
});

async function start() {
  await dom.render(
    <OnlineServiceProvider>
      <store.Probe />
    </OnlineServiceProvider>,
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
});
