// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../shared/api';
import { listenerCount } from '../shared/bridge';
import { LanguageProvider } from '../shared/i18n/language';
import type { Kot } from '../shared/orders';
import { printKot } from '../shared/printing';
import { SettingsProvider } from '../shared/settings';
import { ToastProvider } from '../shared/ui/toast';
import { KotPrintListener } from './KotPrintListener';

vi.mock('../shared/api', () => ({ api: { getSettings: vi.fn(), crudList: vi.fn() } }));
vi.mock('../shared/printing', async (original) => ({
  ...(await original<typeof import('../shared/printing')>()),
  printKot: vi.fn(),
}));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const kitchen = { id: 1, name: 'Kitchen', host: '10.0.0.9', port: 9100, paperWidth: 48 };
const kot: Kot = {
  id: 3,
  kotNo: 14,
  orderId: 9,
  orderType: 'dine_in',
  tableName: '4',
  waiterName: 'Ravi',
  status: 'new',
  createdAt: '2025-03-05 19:31:00',
  items: [{ name: 'Dal Fry', qty: 1, note: '', printerId: 1 }],
};

let root: Root;
let container: HTMLElement;

beforeEach(() => {
  vi.mocked(api.crudList).mockReset().mockResolvedValue([kitchen]);
  vi.mocked(printKot).mockReset().mockResolvedValue([]);
  container = document.createElement('div');
  document.body.append(container);
  root = createRoot(container);
});

afterEach(async () => {
  await act(async () => root.unmount());
  container.remove();
});

async function mount(settings: Record<string, string>) {
  vi.mocked(api.getSettings).mockResolvedValue(settings);
  await act(async () => {
    root.render(
      <ToastProvider>
        <SettingsProvider>
          <LanguageProvider>
            <KotPrintListener />
          </LanguageProvider>
        </SettingsProvider>
      </ToastProvider>,
    );
  });
}

async function send(payload: unknown = kot) {
  await act(async () => {
    window.__lumvaroEvent!('lan-kot', payload);
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const toasts = () => [...container.querySelectorAll('.toast-error')].map((el) => el.textContent);
const usb = { printer_type: 'usb', printer_name: 'EPSON' };

describe('KOTs from waiter phones', () => {
  it('prints with the stations read afresh and the newest settings', async () => {
    await mount(usb);
    await send();
    vi.mocked(api.crudList).mockResolvedValue([]);
    await send();
    expect(api.crudList).toHaveBeenCalledWith('printers');
    expect(vi.mocked(printKot).mock.calls).toEqual([
      [kot, usb, [kitchen]],
      [kot, usb, []],
    ]);
    expect(toasts()).toEqual([]);
  });

  it.each([
    ['automatic KOT printing is off', { ...usb, print_kot: '0' }, [kitchen]],
    ['the print dialog is the bill printer and there are no stations', { printer_type: 'dialog' }, []],
  ])('prints nothing when %s', async (_why, settings, stations) => {
    vi.mocked(api.crudList).mockResolvedValue(stations);
    await mount(settings);
    await send();
    expect(printKot).not.toHaveBeenCalled();
  });

  it('still prints on the stations when the bill printer is the print dialog', async () => {
    await mount({ printer_type: 'dialog' });
    await send();
    expect(printKot).toHaveBeenCalledWith(kot, { printer_type: 'dialog' }, [kitchen]);
  });

  it('prints on the bill printer when the station list cannot be read', async () => {
    vi.mocked(api.crudList).mockRejectedValue('database is locked');
    await mount(usb);
    await send();
    expect(printKot).toHaveBeenCalledWith(kot, usb, []);
  });

  it('tells the cashier which stations were not reachable', async () => {
    vi.mocked(printKot).mockResolvedValue(['Kitchen', 'Bar']);
    await mount(usb);
    await send();
    expect(toasts()).toEqual(['Kitchen, Bar printer not reachable — KOT printed on the bill printer']);
  });

  it('tells the cashier when the KOT could not be printed at all, in Marathi too', async () => {
    vi.mocked(printKot).mockRejectedValue('Printer "EPSON" has its cover open.');
    await mount({ ...usb, language: 'mr' });
    await send();
    expect(toasts()).toEqual(['KOT छापता आला नाही: Printer "EPSON" has its cover open.']);
  });

  it('listens once and lets go when it ends', async () => {
    await mount(usb);
    expect(listenerCount('lan-kot')).toBe(1);
    await act(async () => root.unmount());
    expect(listenerCount('lan-kot')).toBe(0);
    root = createRoot(container);
  });
});
