// @vitest-environment jsdom
import { act } from 'react';
import { beforeEach, describe, expect, it } from 'vitest';
import { listenerCount } from './bridge';
import { EventHubProvider, useEventHub } from './eventHub';
import { domRoot, hookProbe, stubCommands } from './testing';

const probe = hookProbe(useEventHub);
const hub = () => probe.value()!;

const dom = domRoot();

beforeEach(() => {
  stubCommands((command) =>
    command === 'crud_list' ? [{ id: 1, name: 'Kitchen', host: '10.0.0.9', port: 9100, paperWidth: 80 }] : {},
  );
});

async function mount() {
  await dom.render(
    <EventHubProvider>
      <probe.Probe />
    </EventHubProvider>,
  );
}

const send = (name: string, payload?: unknown) => act(() => window.__lumvaroEvent!(name, payload));

describe('event hub', () => {
  it('raises tick on data-changed, loads printers, and fills the inbox with a toast for a KOT', async () => {
    await mount();
    expect(hub().tick).toBe(0);
    expect(hub().printers.map((p) => p.name)).toEqual(['Kitchen']);
    send('data-changed');
    send('data-changed');
    expect(hub().tick).toBe(2);
    send('lan-kot', { id: 3, kotNo: 14, orderId: 9, orderType: 'dine_in', tableName: '4', waiterName: null, status: 'new', createdAt: '', items: [] });
    expect(hub().inbox).toMatchObject([{ orderId: 9, kotNo: 14, waiterName: 'Captain', read: false }]);
    expect(document.querySelector('.toast')?.textContent).toBe('KOT #14 from captain · Table 4');
    act(() => hub().markInboxRead());
    expect(hub().inbox[0].read).toBe(true);
  });

  it('removes its listeners when it ends, so a new login starts clean with no duplicates', async () => {
    await mount();
    expect(listenerCount('data-changed')).toBe(1);
    await dom.unmount();
    await act(async () => {});
    expect((['data-changed', 'lan-order', 'lan-kot'] as const).map((name) => listenerCount(name))).toEqual([0, 0, 0]);
    await mount();
    expect(listenerCount('data-changed')).toBe(1);
    send('data-changed');
    expect(hub().tick).toBe(1);
  });
});
