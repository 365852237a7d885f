// @vitest-environment jsdom
import { getAllByRole, getByRole, screen, within } from '@testing-library/dom';
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { EventHubProvider } from '../../shared/eventHub';
import { GuardContext, guardHolder, mayLeave, type GuardHolder } from '../../shared/navigation';
import { SessionContext } from '../../shared/session';
import type { LanInfo } from '../../shared/records';
import { domRoot, settle, stubCommands, testSession, typeInto, type CommandArgs } from '../../shared/testing';
import { button, buttons, click, dialogNamed, field as labelled, isOff, switchNamed, tab } from '../../shared/testQueries';
import { SettingsScreen } from './SettingsScreen';

// jsdom draws no canvas: the QR pictures stand for their addresses.
vi.mock('qrcode', () => ({ default: { toDataURL: async (text: string) => `data:text/plain,${encodeURIComponent(text)}` } }));

const owner = { id: 1, name: 'Asha', role: 'owner' as const, active: 1, permissions: '' };
let stored: Record<string, string>;
let lan: LanInfo;
let saves: CommandArgs[];
let guards: GuardHolder;
const dom = domRoot();

beforeEach(() => {
  // `last_backup` is the program's own: the screen must never write it back.
  stored = { restaurant_name: 'Sai', paper_width: '48', printer_type: 'lan', printer_host: '10.0.0.5', last_backup: '2026-01-01 09:00' };
  saves = [];
  lan = { running: false, ip: null, port: null, error: null, firewall: null };
  guards = guardHolder();
  stubCommands((command, args) => {
    if (command === 'get_settings') return { ...stored };
    if (command === 'save_settings') {
      saves.push(args.settings as CommandArgs);
      Object.assign(stored, args.settings);
      return null;
    }
    if (command === 'lan_info') return lan;
    if (command === 'backup_database') {
      stored.last_backup = '2026-12-15 10:00:00';
      return '/backups/lumvaro-20261215-100000.db';
    }
    return [];
  });
});

async function mount(canDo: (key: string) => boolean = () => true) {
  await dom.render(
    <GuardContext.Provider value={guards}>
      <SessionContext.Provider value={testSession(owner, { canDo })}>
        <EventHubProvider>
          <SettingsScreen />
        </EventHubProvider>
      </SessionContext.Provider>
    </GuardContext.Provider>,
  );
  await settle();
}

// The page's own Save carries the count of unsaved changes after its name.
const saveAll = () => button(/^Save settings/);
// A field's hint is read out after its label, so the name starts with the label.
const field = (label: string) =>
  labelled<HTMLInputElement & HTMLSelectElement>(new RegExp(`^${label.replace(/[()&]/g, '\\$&')}`), dom.container);
async function choose(select: HTMLSelectElement, value: string) {
  await act(async () => {
    select.value = value;
    select.dispatchEvent(new Event('change', { bubbles: true }));
  });
}

describe('the settings screen', () => {
  it("a card's Save sends only its own changed keys; the rest stay pending and the leave guard lists them", async () => {
    await mount();
    await typeInto(field('Restaurant name'), 'Sai Dhaba');
    await click(tab('Printers'));
    await choose(field('Paper width'), '32');
    await click(tab('Restaurant'));
    expect(saveAll().textContent).toBe('Save settings2');

    // Only the card with changes offers its Save; the others say Saved.
    await click(button('Save'));
    await settle();
    expect(saves).toEqual([{ restaurant_name: 'Sai Dhaba' }]);
    expect(field('Restaurant name').value).toBe('Sai Dhaba');

    let left: boolean | undefined;
    await act(async () => {
      void mayLeave(guards).then((answer) => (left = answer));
    });
    const leave = getByRole(document.body, 'dialog');
    expect(getAllByRole(leave, 'listitem').map((li) => li.textContent)).toEqual(['Paper width80 mm (48 chars) → 58 mm (32 chars)']);

    await click(button('Save', leave));
    await settle();
    expect(left).toBe(true);
    expect(saves[1]).toEqual({ paper_width: '32' });
    expect(saves.some((sent) => 'last_backup' in sent)).toBe(false);
  });

  it('refuses to save a GSTIN whose check character is wrong and names the right one', async () => {
    await mount();
    await typeInto(field('GSTIN'), '27AAPFU0939F1ZW');
    await click(button('Save'));
    await settle();
    expect(saves).toEqual([]);
    const toasts = [...dom.container.ownerDocument.querySelectorAll('.toast')].map((el) => el.textContent);
    expect(toasts).toContain('The last character should be V; check the GSTIN for a typo.');
    expect(field('GSTIN').value).toBe('27AAPFU0939F1ZW');

    await typeInto(field('GSTIN'), '27AAPFU0939F1ZV');
    await click(button('Save'));
    await settle();
    expect(saves).toEqual([{ gstin: '27AAPFU0939F1ZV' }]);
  });

  it('a feature switch saves at once and keeps the pending edits', async () => {
    await mount();
    await typeInto(field('Restaurant name'), 'Sai Dhaba');
    await click(switchNamed('KOT system (kitchen tickets)'));
    await settle();
    expect(saves).toEqual([{ kot_enabled: '0' }]);
    expect(field('Restaurant name').value).toBe('Sai Dhaba');
    expect(await mayLeave(guards, 'lock')).toBe(true);
  });

  it('a setting shown at its default is no change, and leaving then needs no question', async () => {
    await mount();
    await click(tab('Billing & offers'));
    await choose(field('Print UPI QR on'), '1');
    expect(saveAll().textContent).toBe('Save settings');
    expect(await mayLeave(guards)).toBe(true);
  });

  it('"Backup now" shows this computer\'s time, and the stored time once the tab is opened again', async () => {
    const alert = vi.fn();
    vi.stubGlobal('alert', alert);
    await mount();
    await click(tab('Backup'));
    const lastBackup = () => [...dom.container.querySelectorAll('p')].find((p) => p.textContent?.startsWith('Last backup:'))?.querySelector('b')?.textContent;
    expect(lastBackup()).toBe('2026-01-01 09:00');
    await click(button('Backup now'));
    await settle();
    expect(alert).toHaveBeenCalledWith('Backup saved to:\n/backups/lumvaro-20261215-100000.db');
    expect(lastBackup()).not.toBe('2026-01-01 09:00');
    await click(tab('Restaurant'));
    await click(tab('Backup'));
    expect(lastBackup()).toBe('2026-12-15 10:00:00');
  });

  it('a manager kept for day-to-day running reaches the offers and the add-ons, not the charges', async () => {
    const allowed = new Set(['settings.offers', 'settings.addons']);
    await mount((key) => allowed.has(key));
    expect(getAllByRole(document.body, 'tab')).toHaveLength(3);
    await click(tab('Billing & offers'));
    const titles = getAllByRole(getByRole(document.body, 'tabpanel'), 'heading', { level: 2 }).map((h) => h.textContent);
    expect(titles).toEqual(['Coupons & happy hours']);
    await click(tab('Add-ons'));
    expect(buttons('Add group')).toHaveLength(1);
  });

  // The program moves the service as it saves the port, and says so through
  // its next answer; a port that another program holds is told in words.
  it.each([
    ['en', 'Waiter app & KDS', 'Another program is using port 8787. Choose another port below and save.', 'Port', 'Save'],
    ['mr', 'वेटर ॲप आणि KDS', 'पोर्ट 8787 दुसरा प्रोग्राम वापरत आहे. खाली दुसरा पोर्ट निवडा आणि सेव्ह करा.', 'पोर्ट', 'सेव्ह करा'],
  ])('the waiter-app tab (%s) names a port held by another program, and a new port saved is served at once', async (language, tab, held, port, save) => {
    stored.language = language;
    const taken = 'Port 8787 is used by another program. Choose another port in Settings → Waiter app.';
    lan = { running: false, ip: '192.168.1.7', port: null, error: taken, firewall: null, portInUse: 8787 };
    await mount();
    await click(screen.getByRole('tab', { name: tab }));
    await settle();
    expect(screen.getByText(held)).toBeTruthy();

    const local = screen.getByRole('spinbutton', { name: port }).closest<HTMLElement>('.settings-card')!;
    await typeInto(within(local).getByRole('spinbutton', { name: port }), '8790');
    lan = { running: true, ip: '192.168.1.7', port: 8790, error: null, firewall: null, portInUse: null };
    await click(within(local).getByRole('button', { name: save }));
    await settle();
    expect(saves).toEqual([{ lan_port: '8790' }]);
    expect(screen.getByText('http://192.168.1.7:8790/')).toBeTruthy();
    expect(screen.queryByText(held)).toBeNull();
  });

  it.each([
    ['', '', 'A station needs a name.'],
    ['Bar', '', "Type the printer's IP address."],
    ['Bar', '192.168.1.101', null],
  ])('a kitchen station named %j at %j: Save says %j', async (name, host, problem) => {
    await mount();
    await click(tab('Printers'));
    await click(buttons('Add')[0]);
    const dialog = dialogNamed('New kitchen station');
    await typeInto(labelled('Station name', dialog), name);
    await typeInto(labelled('Printer IP', dialog), host);
    expect(isOff(button('Save', dialog, { description: problem ?? '' }))).toBe(problem !== null);
  });
});
