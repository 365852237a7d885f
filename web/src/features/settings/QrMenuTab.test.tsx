// @vitest-environment jsdom
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { EventHubProvider } from '../../shared/eventHub';
import { GuardContext, guardHolder } from '../../shared/navigation';
import { SessionContext } from '../../shared/session';
import { domRoot, settle, stubCommands, testSession } from '../../shared/testing';
import { switchNamed, tab } from '../../shared/testQueries';
import { SettingsScreen } from './SettingsScreen';

const owner = { id: 1, name: 'Asha', role: 'owner' as const, active: 1, permissions: '' };
const kMenuUrl = 'https://menu.example/m/green-leaf';
let stored: Record<string, string>;
/** What happened, in order: program saves and service requests. */
let steps: string[];
let publishAnswer: () => Response;
const dom = domRoot();

beforeEach(() => {
  stored = { restaurant_name: 'Green Leaf', account_key: 'key-7731', service_url: 'https://svc.example.in' };
  steps = [];
  publishAnswer = () => new Response(JSON.stringify({ url: kMenuUrl }), { status: 200 });
  const commands = stubCommands((command, args) => {
    if (command === 'get_settings') return { ...stored };
    if (command === 'save_settings') {
      const saved = args.settings as Record<string, string>;
      steps.push(`save ${Object.keys(saved).sort().join(',')}`);
      Object.assign(stored, saved);
      return null;
    }
    if (command === 'list_categories') return [{ id: 1, name: 'Starters', sort: 0, active: true, printerId: null }];
    return [];
  });
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    if (!url.startsWith('https://svc.example.in/')) return commands(url, init);
    steps.push(url.slice('https://svc.example.in'.length));
    return url.endsWith('/publish') ? publishAnswer() : new Response('{}', { status: 200 });
  });
});

async function openTab() {
  await dom.render(
    <GuardContext.Provider value={guardHolder()}>
      <SessionContext.Provider value={testSession(owner)}>
        <EventHubProvider>
          <SettingsScreen />
        </EventHubProvider>
      </SessionContext.Provider>
    </GuardContext.Provider>,
  );
  await settle();
  await act(async () => tab('QR menu').click());
  await settle();
}

const page = () => dom.container.ownerDocument.body;
const menuSwitch = () => switchNamed('QR menu');
const flip = async () => {
  await act(async () => menuSwitch().click());
  await settle();
  await settle();
};

describe('the QR menu tab', () => {
  it('without an account key, offers no switch and says what is missing', async () => {
    stored.account_key = '  ';
    await openTab();
    expect(menuSwitch().disabled).toBe(true);
    expect(page().textContent).toContain('needs your Lumvaro account key');
  });

  it('switching on stores the switch, publishes at once and shows the address; off withdraws it and keeps the address', async () => {
    await openTab();
    await flip();
    expect(steps).toEqual(['save menu_enabled', '/api/menu/publish', 'save menu_error,menu_hash,menu_published_at,menu_url']);
    expect(menuSwitch().getAttribute('aria-checked')).toBe('true');
    expect(page().querySelector('.settings-address')?.textContent).toBe(kMenuUrl);
    expect(page().textContent).toContain('QR menu is online');

    steps = [];
    await flip();
    expect(steps).toEqual(['/api/menu/unpublish', 'save menu_enabled']);
    expect(stored).toMatchObject({ menu_enabled: '0', menu_url: kMenuUrl });
    expect(page().textContent).toContain('QR menu is offline');
  });

  it('a refused publication shows its text and leaves the switch on and usable', async () => {
    publishAnswer = () => new Response(JSON.stringify({ error: 'Account suspended.' }), { status: 403 });
    await openTab();
    await flip();
    expect(page().textContent).toContain('Account suspended.');
    expect(stored.menu_enabled).toBe('1');
    expect(stored.menu_url).toBeUndefined();
    expect(menuSwitch().getAttribute('aria-checked')).toBe('true');
    expect(menuSwitch().disabled).toBe(false);
  });
});
