// @vitest-environment jsdom
import { act } from 'react';
import { beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../shared/api';
import { listenerCount } from '../shared/bridge';
import { makeKot } from '../shared/fixtures';
import { printKotParts } from '../shared/printing';
import { useUnprinted } from '../shared/print/UnprintedProvider';
import { domRoot, hookProbe } from '../shared/testing';
import { KotPrintListener } from './KotPrintListener';

vi.mock('../shared/api', () => ({
  api: { getSettings: vi.fn(), crudList: vi.fn(), listUnprinted: vi.fn(), keepUnprinted: vi.fn(), telemetryRecord: vi.fn() },
}));
vi.mock('../shared/printing', async (original) => ({
  ...(await original<typeof import('../shared/printing')>()),
  printKotParts: vi.fn(),
}));

const kitchen = { id: 1, name: 'Kitchen', host: '10.0.0.9', port: 9100, paperWidth: 48 };
const kot = makeKot({ id: 3, kotNo: 14, orderId: 9, tableName: '4', items: [{ name: 'Dal Fry', qty: 1, note: '', printerId: 1 }] });
const dom = domRoot();

beforeEach(() => {
  vi.mocked(api.crudList).mockReset().mockResolvedValue([kitchen]);
  vi.mocked(api.listUnprinted).mockReset().mockResolvedValue({ entries: [], overflow: 0 });
  vi.mocked(api.keepUnprinted).mockReset().mockResolvedValue(null);
  vi.mocked(api.telemetryRecord).mockReset().mockResolvedValue(null);
  vi.mocked(printKotParts).mockReset().mockResolvedValue({ failed: [], unprinted: null });
});

const kept = hookProbe(useUnprinted);

async function mount(settings: Record<string, string>) {
  vi.mocked(api.getSettings).mockResolvedValue(settings);
  await dom.render(
    <>
      <KotPrintListener />
      <kept.Probe />
    </>,
  );
}

async function send(payload: unknown = kot) {
  await act(async () => {
    window.__lumvaroEvent!('lan-kot', payload);
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
}

const toasts = () => [...dom.container.querySelectorAll('.toast-error')].map((el) => el.textContent);
const usb = { printer_type: 'usb', printer_name: 'EPSON' };

describe('KOTs from waiter phones', () => {
  it('prints with the stations read afresh and the newest settings', async () => {
    await mount(usb);
    await send();
    vi.mocked(api.crudList).mockResolvedValue([]);
    await send();
    expect(api.crudList).toHaveBeenCalledWith('printers');
    expect(vi.mocked(printKotParts).mock.calls).toEqual([
      [kot, usb, [kitchen]],
      [kot, usb, []],
    ]);
    expect(toasts()).toEqual([]);
  });

  it.each([
    ['automatic KOT printing is off', { ...usb, print_kot: '0' }, [kitchen]],
    ['the print dialog is the bill printer and there are no stations', { printer_type: 'dialog' }, []],
    ['the first-run set-up is still open', { ...usb, setup_done: '0' }, [kitchen]],
  ])('prints nothing when %s', async (_why, settings, stations) => {
    vi.mocked(api.crudList).mockResolvedValue(stations);
    await mount(settings);
    await send();
    expect(printKotParts).not.toHaveBeenCalled();
  });

  it('still prints on the stations when the bill printer is the print dialog', async () => {
    await mount({ printer_type: 'dialog' });
    await send();
    expect(printKotParts).toHaveBeenCalledWith(kot, { printer_type: 'dialog' }, [kitchen]);
  });

  it('prints on the bill printer when the station list cannot be read', async () => {
    vi.mocked(api.crudList).mockRejectedValue('database is locked');
    await mount(usb);
    await send();
    expect(printKotParts).toHaveBeenCalledWith(kot, usb, []);
  });

  it('tells the cashier which stations were not reachable', async () => {
    vi.mocked(printKotParts).mockResolvedValue({ failed: ['Kitchen', 'Bar'], unprinted: null });
    await mount(usb);
    await send();
    expect(toasts()).toEqual(['Kitchen, Bar printer not reachable — KOT printed on the bill printer']);
  });

  it('tells the cashier when the KOT could not be printed at all, in Marathi too', async () => {
    vi.mocked(printKotParts).mockResolvedValue({ failed: [], unprinted: { rest: kot, error: 'Printer "EPSON" has its cover open.' } });
    await mount({ ...usb, language: 'mr' });
    await send();
    expect(toasts()).toEqual(['KOT छापता आला नाही: Printer "EPSON" has its cover open.']);
  });

  it('has the program keep what the bill printer did not take until it is printed', async () => {
    const water = { name: 'Water', qty: 2, note: '', printerId: null };
    const both = { ...kot, items: [...kot.items, water] };
    // The kitchen took the dal; the bill printer refused the water.
    vi.mocked(printKotParts).mockResolvedValue({ failed: [], unprinted: { rest: { ...both, items: [water] }, error: 'Printer "EPSON" has its cover open.' } });
    await mount(usb);
    await send(both);
    expect(vi.mocked(api.keepUnprinted).mock.calls).toEqual([['kot:3', [1]]]);
  });

  it('holds the KOT in this window when the program cannot keep it', async () => {
    vi.mocked(api.keepUnprinted).mockRejectedValue(new Error('database or disk is full'));
    vi.mocked(printKotParts).mockResolvedValue({ failed: [], unprinted: { rest: kot, error: 'Printer "EPSON" has its cover open.' } });
    await mount(usb);
    await send();
    expect(kept.value()?.list.entries.map((entry) => entry.job)).toEqual([{ kind: 'kot', kot, lines: [0] }]);
  });

  it('listens once and lets go when it ends', async () => {
    await mount(usb);
    expect(listenerCount('lan-kot')).toBe(1);
    await dom.unmount();
    expect(listenerCount('lan-kot')).toBe(0);
  });
});
