// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { listenerCount } from './bridge';
import { EventHubProvider, useEventHub, type EventHubState } from './eventHub';
import { LanguageProvider } from './i18n/language';
import { SettingsProvider } from './settings';
import { ToastProvider } from './ui/toast';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let hub: EventHubState | null = null;
function Probe() {
  hub = useEventHub();
  return null;
}

let root: Root;
let container: HTMLElement;

beforeEach(() => {
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string) => {
      const answer = url.endsWith('/crud_list') ? [{ id: 1, name: 'Kitchen', host: '10.0.0.9', port: 9100, paperWidth: 80 }] : {};
      return new Response(JSON.stringify(answer), { status: 200, headers: { 'content-type': 'application/json' } });
    }),
  );
  container = document.createElement('div');
  document.body.append(container);
  root = createRoot(container);
});

afterEach(() => {
  act(() => root.unmount());
  container.remove();
  vi.unstubAllGlobals();
});

async function mount() {
  await act(async () => {
    root.render(
      <ToastProvider>
        <SettingsProvider>
          <LanguageProvider>
            <EventHubProvider>
              <Probe />
            </EventHubProvider>
          </LanguageProvider>
        </SettingsProvider>
      </ToastProvider>,
    );
  });
}

const send = (name: string, payload?: unknown) => act(() => window.__lumvaroEvent!(name, payload));

describe('event hub', () => {
  it('raises tick on data-changed, loads printers, and fills the inbox with a toast for a KOT', async () => {
    await mount();
    expect(hub!.tick).toBe(0);
    expect(hub!.printers.map((p) => p.name)).toEqual(['Kitchen']);
    send('data-changed');
    send('data-changed');
    expect(hub!.tick).toBe(2);
    send('lan-kot', { id: 3, kotNo: 14, orderId: 9, orderType: 'dine_in', tableName: '4', waiterName: null, status: 'new', createdAt: '', items: [] });
    expect(hub!.inbox).toMatchObject([{ orderId: 9, kotNo: 14, waiterName: 'Captain', read: false }]);
    expect(container.ownerDocument.querySelector('.toast')?.textContent).toBe('KOT #14 from captain · Table 4');
    act(() => hub!.markInboxRead());
    expect(hub!.inbox[0].read).toBe(true);
  });

  it('removes its listeners when it ends, so a new login starts clean with no duplicates', async () => {
    await mount();
    expect(listenerCount('data-changed')).toBe(1);
    await act(async () => root.unmount());
    await act(async () => {});
    expect(['data-changed', 'lan-order', 'lan-kot'].map(listenerCount)).toEqual([0, 0, 0]);
    root = createRoot(container);
    await mount();
    expect(listenerCount('data-changed')).toBe(1);
    send('data-changed');
    expect(hub!.tick).toBe(1);
  });
});
