// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../shared/api';
import { listenerCount } from '../shared/bridge';
import { makeKot } from '../shared/fixtures';
import { printKotParts } from '../shared/printing';
import { useUnprinted } from '../shared/print/UnprintedProvider';
import type { ClaimedKot, Kot } from '../shared/records';
import { domRoot, hookProbe, settle } from '../shared/testing';
import { KotPrintListener, kLookAgainMs } from './KotPrintListener';

vi.mock('../shared/api', () => ({
  api: {
    getSettings: vi.fn(),
    crudList: vi.fn(),
    listUnprinted: vi.fn(),
    keepUnprinted: vi.fn(),
    telemetryRecord: vi.fn(),
    claimPhoneKot: vi.fn(),
    releasePhoneKot: vi.fn(),
  },
}));
vi.mock('../shared/printing', async (original) => ({
  ...(await original<typeof import('../shared/printing')>()),
  printKotParts: vi.fn(),
}));

const kitchen = { id: 1, name: 'Kitchen', host: '10.0.0.9', port: 9100, paperWidth: 48 };
const kot = makeKot({ id: 3, kotNo: 14, orderId: 9, tableName: '4', items: [{ name: 'Dal Fry', qty: 1, note: '', printerId: 1 }] });
const other = makeKot({ id: 4, kotNo: 21, orderId: 11, tableName: '6', items: [{ name: 'Jeera Rice', qty: 2, note: '', printerId: null }] });
const dom = domRoot();

/** The claim the program hands with a KOT, which the window's report names. */
const claimOf = (kotId: number) => kotId * 10;

/** The program's answers to this window's claims, in turn, each a whole ticket as sent; null once they are used up. */
function waiting(...kots: Kot[]) {
  answering(...kots.map((sent) => ({ kot: sent, lines: sent.items.map((_, place) => place), claim: claimOf(sent.id) })));
}

function answering(...claims: ClaimedKot[]) {
  const queue = [...claims];
  vi.mocked(api.claimPhoneKot).mockImplementation(async () => queue.shift() ?? null);
}

beforeEach(() => {
  vi.mocked(api.crudList).mockReset().mockResolvedValue([kitchen]);
  vi.mocked(api.listUnprinted).mockReset().mockResolvedValue({ entries: [], overflow: 0 });
  vi.mocked(api.keepUnprinted).mockReset().mockResolvedValue(null);
  vi.mocked(api.telemetryRecord).mockReset().mockResolvedValue(null);
  vi.mocked(api.claimPhoneKot).mockReset();
  vi.mocked(api.releasePhoneKot).mockReset().mockResolvedValue(null);
  vi.mocked(printKotParts).mockReset().mockResolvedValue({ failed: [], unprinted: null });
  waiting();
});

afterEach(() => {
  vi.useRealTimers();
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
  await settle();
}

/** A phone sent a KOT: the event every counter window hears. */
async function phoneSent(payload: unknown = kot) {
  await act(async () => {
    window.__lumvaroEvent!('lan-kot', payload);
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  await settle();
}

const toasts = () => [...dom.container.querySelectorAll('.toast-error')].map((el) => el.textContent);
const usb = { printer_type: 'usb', printer_name: 'EPSON' };

describe('KOTs from waiter phones', () => {
  it('prints what waited while no window was open, when this one opens, each once', async () => {
    waiting(kot, other);
    await mount(usb);
    expect(vi.mocked(printKotParts).mock.calls).toEqual([
      [kot, usb, [kitchen], {}],
      [other, usb, [kitchen], {}],
    ]);
    expect(vi.mocked(api.releasePhoneKot).mock.calls).toEqual([
      [3, 30, null, null],
      [4, 40, null, null],
    ]);
    expect(api.claimPhoneKot).toHaveBeenCalledTimes(3);
    expect(toasts()).toEqual([]);
  });

  it('claims at each phone KOT and prints only what the program hands this window', async () => {
    await mount(usb);
    waiting(kot);
    await phoneSent();
    // Another window claimed this one first: the program answers null, and nothing prints here.
    await phoneSent(other);
    expect(vi.mocked(printKotParts).mock.calls).toEqual([[kot, usb, [kitchen], {}]]);
    expect(vi.mocked(api.releasePhoneKot).mock.calls).toEqual([[3, 30, null, null]]);
  });

  // Another counter window, or the command bridge, changed them meanwhile: this window never reloaded.
  it('prints each ticket by the settings and stations as they are when it prints', async () => {
    const lan = { printer_type: 'lan', printer_host: '10.0.0.5' };
    vi.mocked(api.crudList).mockResolvedValue([]);
    await mount({ printer_type: 'dialog' });
    waiting(kot);
    await phoneSent();
    // No printer that takes a ticket by itself: it waits in the alerts.
    expect(printKotParts).not.toHaveBeenCalled();
    expect(vi.mocked(api.releasePhoneKot).mock.calls).toEqual([[3, 30, [0], null]]);

    vi.mocked(api.getSettings).mockResolvedValue(lan);
    vi.mocked(api.crudList).mockResolvedValue([kitchen]);
    waiting(other);
    await phoneSent(other);
    vi.mocked(api.getSettings).mockResolvedValue(usb);
    vi.mocked(api.crudList).mockResolvedValue([]);
    waiting(kot);
    await phoneSent();
    expect(vi.mocked(printKotParts).mock.calls).toEqual([
      [other, lan, [kitchen], {}],
      [kot, usb, [], {}],
    ]);
  });

  it('claims again once the ticket in hand is printed when a phone sent one meanwhile', async () => {
    let finish = () => {};
    vi.mocked(printKotParts).mockImplementationOnce(
      () => new Promise((resolve) => (finish = () => resolve({ failed: [], unprinted: null }))),
    );
    waiting(kot);
    await mount(usb);
    waiting(other);
    await phoneSent(other);
    // One ticket at a time: the second claim waits for the first print.
    expect(printKotParts).toHaveBeenCalledTimes(1);
    await act(async () => finish());
    await settle();
    expect(vi.mocked(printKotParts).mock.calls.map(([printed]) => printed.kotNo)).toEqual([14, 21]);
  });

  it('looks again after a while for a ticket a closed window held', async () => {
    vi.useFakeTimers({ shouldAdvanceTime: true });
    await mount(usb);
    expect(api.claimPhoneKot).toHaveBeenCalledTimes(1);
    waiting(kot);
    await act(async () => {
      await vi.advanceTimersByTimeAsync(kLookAgainMs);
    });
    await settle();
    expect(vi.mocked(printKotParts).mock.calls).toEqual([[kot, usb, [kitchen], {}]]);
  });

  it('tells the cashier which stations were not reachable', async () => {
    vi.mocked(printKotParts).mockResolvedValue({ failed: ['Kitchen', 'Bar'], unprinted: null });
    waiting(kot);
    await mount(usb);
    expect(toasts()).toEqual(['Kitchen, Bar printer did not print the KOT, or only part of it — KOT printed on the bill printer']);
    expect(vi.mocked(api.releasePhoneKot).mock.calls).toEqual([[3, 30, null, null]]);
  });

  it('sends what the bill printer did not take to the alerts, and says so in Marathi too', async () => {
    const water = { name: 'Water', qty: 2, note: '', printerId: null };
    const both = { ...kot, items: [...kot.items, water] };
    // The kitchen took the dal; the bill printer refused the water.
    vi.mocked(printKotParts).mockResolvedValue({ failed: [], unprinted: { rest: { ...both, items: [water] }, error: 'Printer "EPSON" has its cover open.', unsure: [], end: null } });
    waiting(both);
    await mount({ ...usb, language: 'mr' });
    expect(toasts()).toEqual(['KOT छापता आला नाही: Printer "EPSON" has its cover open.']);
    expect(vi.mocked(api.releasePhoneKot).mock.calls).toEqual([[3, 30, [1], null]]);
    expect(api.keepUnprinted).not.toHaveBeenCalled();
  });

  it('tells the program which lines a printer may have printed part of, and how it ended', async () => {
    const reset =
      'Bill printer (10.0.0.5:9100) took the print, then dropped the connection without finishing it, and may not have printed it: check what came out, and that the printer is switched on, connected and has paper, then print again.';
    vi.mocked(printKotParts).mockResolvedValue({ failed: [], unprinted: { rest: kot, error: reset, unsure: kot.items, end: 'printer_reset' } });
    waiting(kot);
    await mount(usb);
    expect(toasts()).toEqual([`KOT print failed: ${reset}`]);
    expect(vi.mocked(api.releasePhoneKot).mock.calls).toEqual([[3, 30, [0], { unsure: [0], end: 'printer_reset' }]]);
  });

  it('prints what the kitchen still wants of a ticket, and names what did not print by its place on the ticket as sent', async () => {
    // KOT #14 was sent with a paneer and a dal; the paneer was taken back while it waited, and the guests moved to table 7.
    const dal = { name: 'Dal Fry', qty: 1, note: '', printerId: null };
    const wanted = { ...kot, tableName: '7', items: [dal] };
    vi.mocked(printKotParts).mockResolvedValue({ failed: [], unprinted: { rest: wanted, error: 'Printer "EPSON" is out of paper.', unsure: [], end: null } });
    answering({ kot: wanted, lines: [1], claim: claimOf(wanted.id) });
    await mount(usb);
    // Its first print: no reprint option, so no "** REPRINT **" mark.
    expect(vi.mocked(printKotParts).mock.calls).toEqual([[wanted, usb, [kitchen], {}]]);
    expect(vi.mocked(api.releasePhoneKot).mock.calls).toEqual([[3, 30, [1], null]]);
  });

  it('says on a waiter\'s take-back which of its CANCEL lines may stop dishes that never printed', async () => {
    // The paneer came off a ticket a printer may have printed part of; the naan off one on paper.
    const paneer = { name: 'Paneer Tikka', qty: -1, note: '', printerId: 1 };
    const naan = { name: 'Butter Naan', qty: -2, note: '', printerId: 1 };
    const taking = { ...kot, items: [paneer, naan] };
    answering({ kot: taking, lines: [0, 1], claim: claimOf(taking.id), mayStopUnprinted: [0] });
    await mount(usb);
    expect(vi.mocked(printKotParts).mock.calls).toEqual([[taking, usb, [kitchen], { mayStopUnprinted: [paneer] }]]);
  });

  it('holds what did not print in this window when the program cannot be told', async () => {
    vi.mocked(api.releasePhoneKot).mockRejectedValue(new Error('database or disk is full'));
    vi.mocked(api.keepUnprinted).mockRejectedValue(new Error('database or disk is full'));
    vi.mocked(printKotParts).mockResolvedValue({ failed: [], unprinted: { rest: kot, error: 'Printer "EPSON" has its cover open.', unsure: [], end: null } });
    waiting(kot);
    await mount(usb);
    await settle();
    expect(kept.value()?.list.entries.map((entry) => entry.job)).toEqual([{ kind: 'kot', kot, lines: [0] }]);
  });

  it('never opens the print dialog for a ticket when the stations cannot be read: it goes to the alerts', async () => {
    vi.mocked(api.crudList).mockRejectedValue('database is locked');
    waiting(kot);
    await mount({ printer_type: 'dialog' });
    expect(printKotParts).not.toHaveBeenCalled();
    expect(vi.mocked(api.releasePhoneKot).mock.calls).toEqual([[3, 30, [0], null]]);
  });

  it('prints on the bill printer when the station list cannot be read', async () => {
    vi.mocked(api.crudList).mockRejectedValue('database is locked');
    waiting(kot);
    await mount(usb);
    expect(printKotParts).toHaveBeenCalledWith(kot, usb, [], {});
  });

  it('claims nothing while the first-run set-up is open', async () => {
    waiting(kot);
    await mount({ ...usb, setup_done: '0' });
    await phoneSent();
    expect(api.claimPhoneKot).not.toHaveBeenCalled();
    expect(printKotParts).not.toHaveBeenCalled();
  });

  it('listens once and lets go when it ends', async () => {
    await mount(usb);
    expect(listenerCount('lan-kot')).toBe(1);
    await dom.unmount();
    expect(listenerCount('lan-kot')).toBe(0);
  });
});
