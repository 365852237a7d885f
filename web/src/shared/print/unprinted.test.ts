import { describe, expect, it, vi } from 'vitest';
import { makeKot, makeOrder } from '../fixtures';
import { fillPlaceholders } from '../i18n/translate';
import type { KotOutcome } from '../printing';
import type { Order, StoredUnprintedEntry, UnwantedKot } from '../records';
import {
  claimedFrom,
  emptyHeld,
  heldOffText,
  heldReducer,
  kMaxUnprinted,
  kotJob,
  listFrom,
  printAgain,
  restOf,
  shownList,
  unwantedFrom,
  unwantedText,
  type HeldEvent,
  type PrintAgainCalls,
} from './unprinted';

const kot = (id: number, kotNo = id) => kotJob(makeKot({ id, kotNo }));
const bill = (over: Partial<Order> = {}) => ({ kind: 'bill', order: makeOrder({ id: 12, billNo: 'LM0042', status: 'paid', ...over }) }) as const;
const dal = { name: 'Dal Fry', qty: 1, note: '', printerId: 1 };
const naan = { name: 'Naan', qty: 2, note: '', printerId: null };
const water = { name: 'Water', qty: 1, note: '', printerId: null };

describe('what is left of a KOT', () => {
  const sent = makeKot({ id: 3, items: [dal, naan, water] });

  it('keeps each line’s place on the KOT as sent, through one failed press after another', () => {
    const first = restOf(kotJob(sent), { ...sent, items: [naan, water] });
    expect(first).toEqual({ kind: 'kot', kot: { ...sent, items: [naan, water] }, lines: [1, 2] });
    expect(restOf(first, { ...sent, items: [water] }).lines).toEqual([2]);
  });

  it('keeps which of its lines left say they may stop dishes that never printed', () => {
    const cancel = { name: 'Dal Fry', qty: -1, note: '', printerId: 1 };
    const taking = makeKot({ id: 3, items: [cancel, naan] });
    const job = { kind: 'kot' as const, kot: taking, lines: [0, 2], mayStopUnprinted: [0] };
    expect(restOf(job, { ...taking, items: [cancel] })).toEqual({ ...job, kot: { ...taking, items: [cancel] }, lines: [0] });
    expect(restOf(job, { ...taking, items: [naan] })).toEqual({ kind: 'kot', kot: { ...taking, items: [naan] }, lines: [2] });
  });

  it('prints the whole job again rather than lose a line it cannot place', () => {
    const job = kotJob(sent);
    expect(restOf(job, { ...sent, items: [{ ...water }] })).toBe(job);
  });
});

describe('the list as the program answers it', () => {
  it('reads each entry and why it waits, and takes any other answer for an empty list', () => {
    const lines = [1];
    const list = listFrom({
      entries: [
        { key: 'kot:3', kind: 'kot', kot: makeKot({ id: 3, items: [naan] }), lines, reason: 'still', said: '', printing: true },
        {
          key: 'kot:4',
          kind: 'kot',
          kot: makeKot({ id: 4, items: [naan] }),
          lines,
          reason: 'said',
          said: 'Part.',
          printing: false,
          mayBeOnPaper: true,
          mayStopUnprinted: [1],
        },
        { key: 'bill:12', kind: 'bill', order: bill().order, reason: 'said', said: 'Order 12 was not found.', printing: false },
      ],
      overflow: 2,
    });
    expect(list).toEqual({
      entries: [
        {
          key: 'kot:3',
          job: { kind: 'kot', kot: makeKot({ id: 3, items: [naan] }), lines },
          reason: { kind: 'still' },
          printing: true,
          mayBeOnPaper: false,
        },
        {
          key: 'kot:4',
          job: { kind: 'kot', kot: makeKot({ id: 4, items: [naan] }), lines, mayStopUnprinted: [1] },
          reason: { kind: 'said', text: 'Part.' },
          printing: false,
          mayBeOnPaper: true,
        },
        { key: 'bill:12', job: bill(), reason: { kind: 'said', text: 'Order 12 was not found.' }, printing: false, mayBeOnPaper: false },
      ],
      overflow: 2,
    });
    expect(listFrom(null)).toEqual({ entries: [], overflow: 0 });
  });
});

describe('what a press gets from the program', () => {
  // As the dictionary would, so that the test sees which sentence was chosen.
  const t = (text: string, values?: Readonly<Record<string, string | number>>) => fillPlaceholders(text, values);

  it('prints the KOT as the kitchen shows it now, with its lines’ places', () => {
    const now = makeKot({ id: 3, kotNo: 25, tableName: 'N3', items: [naan] });
    const answer: StoredUnprintedEntry = { key: 'kot:3', kind: 'kot', kot: now, lines: [1], reason: 'printer', said: '', printing: true };
    expect(claimedFrom({ ...answer, claim: 7 })).toEqual({
      entry: { key: 'kot:3', job: { kind: 'kot', kot: now, lines: [1] }, reason: { kind: 'printer' }, printing: true, mayBeOnPaper: false },
      claim: 7,
    });
    // Without the claim its report must name, the press could end nobody's hold: it prints nothing.
    expect(claimedFrom(answer)).toBeNull();
    expect(claimedFrom(null)).toBeNull();
  });

  // A sentence about a ticket still waiting says it still waits; one printed with the change says so.
  const never = "KOT #25 was not printed: what it took back was never on the kitchen's paper";
  it.each([
    ['cancelled', [], [], 'KOT #25 was not printed: its order was cancelled.'],
    ['served', [], [], 'KOT #25 was not printed: the kitchen has served it.'],
    ['cleared', [], [], 'KOT #25 was not printed: the kitchen has already seen and cleared it.'],
    ['old', [], [], 'KOT #25 was not printed: it was sent more than 12 hours ago.'],
    ['taken_back', [], [], 'KOT #25 was not printed: no bill wants its dishes any more.'],
    ['not_on_paper', [], [], `${never}.`],
    ['not_on_paper', [], [22], `${never}, and KOT #22 still waits to print, without those dishes.`],
    ['not_on_paper', [], [3, 22], `${never}, and KOT #3, #22 still waits to print, without those dishes.`],
    ['printed_with_change', [22], [], `${never}, and KOT #22 is printed with the change.`],
    ['printed_with_change', [3, 22], [], `${never}, and KOT #3, #22 is printed with the change.`],
    ['printed_with_change', [3], [22, 24], `${never}; KOT #3 is printed with the change, and KOT #22, #24 still waits to print, without those dishes.`],
  ] as const)('prints nothing of a KOT %s %j, waiting %j, and says why', (why, changed, waiting, said) => {
    const claimed = claimedFrom({ key: 'kot:3', kind: 'kot', kotNo: 25, unwanted: why, changed: [...changed], waiting: [...waiting] });
    expect(claimed).toEqual({ unwanted: { kotNo: 25, why, changed, waiting } });
    const text = claimed && 'unwanted' in claimed ? unwantedText(claimed.unwanted, t) : null;
    expect(text).toBe(said);
  });

  // A KOT that may be on the kitchen's paper prints after the ticket whose unsettled slip takes dishes back from it.
  it('prints nothing of a KOT held off until another prints first, and says which', () => {
    const claimed = claimedFrom({ key: 'kot:3', kind: 'kot', kotNo: 25, printFirst: 27 });
    expect(claimed).toEqual({ heldOff: { kotNo: 25, printFirst: 27 } });
    const text = claimed && 'heldOff' in claimed ? heldOffText(claimed.heldOff, t) : null;
    expect(text).toBe('Print KOT #27 first: it takes back dishes of KOT #25, and whether its own slip reached the kitchen is not known yet.');
  });

  it('reads an answer without its lists as none, and passes over a reason it does not know', () => {
    expect(unwantedFrom({ kotNo: 25, unwanted: 'not_on_paper' })).toEqual({ kotNo: 25, why: 'not_on_paper', changed: [], waiting: [] });
    expect(claimedFrom({ key: 'kot:3', kind: 'kot', kotNo: 25, unwanted: 'lost' as UnwantedKot })).toBeNull();
  });
});

describe('the list as a window holds it', () => {
  const run = (events: HeldEvent[]) => events.reduce(heldReducer, emptyHeld);
  const stored = listFrom({
    entries: [{ key: 'bill:12', kind: 'bill', order: bill().order, reason: 'printer', said: '', printing: false }],
    overflow: 1,
  });

  it('shows the program’s entries, then the failures it could not keep, each printing while this window presses it', () => {
    const held = run([
      { type: 'loaded', list: stored },
      { type: 'unsaved', job: kot(3), reason: { kind: 'printer' } },
      { type: 'unsaved', job: bill(), reason: { kind: 'printer' } },
      { type: 'pressed', key: 'kot:3' },
    ]);
    expect(shownList(held).entries.map((entry) => [entry.key, entry.printing])).toEqual([
      ['bill:12', false],
      ['kot:3', true],
    ]);
    expect(shownList(held).overflow).toBe(1);
    const after = run([{ type: 'loaded', list: stored }, { type: 'unsaved', job: kot(3), reason: { kind: 'printer' } }, { type: 'unsavedLeft', key: 'kot:3' }]);
    expect(shownList(after).entries.map((entry) => entry.key)).toEqual(['bill:12']);
  });

  it('holds at most as many failures of its own as the program would', () => {
    const held = run(Array.from({ length: kMaxUnprinted + 1 }, (_, i) => ({ type: 'unsaved', job: kot(i + 1), reason: { kind: 'printer' } }) as const));
    expect(held.unsaved).toHaveLength(kMaxUnprinted);
    expect(held.unsaved[0].key).toBe('kot:2');
  });
});

describe('printing an entry again', () => {
  const settings = { printer_type: 'lan', printer_host: '10.0.0.5' };
  const kitchen = { id: 1, name: 'Kitchen', host: '10.0.0.9', port: 9100, paperWidth: 48 };
  function calls(over: Partial<PrintAgainCalls> = {}) {
    return {
      settings: vi.fn(async () => settings),
      stations: vi.fn(async () => [kitchen]),
      getOrder: vi.fn(async (id: number) => makeOrder({ id, billNo: 'LM0042', status: 'paid' })),
      printKot: vi.fn(async (): Promise<KotOutcome> => ({ failed: [], unprinted: null })),
      printBill: vi.fn(async () => {}),
      ...over,
    };
  }

  it('prints a KOT with the settings and stations as they are when it prints, and tells of stations that failed', async () => {
    const c = calls({ printKot: vi.fn(async () => ({ failed: ['Kitchen'], unprinted: null })) });
    expect(await printAgain({ job: kot(3), mayBeOnPaper: false }, c)).toEqual({ printed: true, failedStations: ['Kitchen'] });
    // Its first paper, printed late from the alerts: the paper says so, and the kitchen makes it.
    expect(c.printKot).toHaveBeenCalledWith(kot(3).kot, settings, [kitchen], { mark: 'late' });
    expect(c.settings).toHaveBeenCalledTimes(1);
  });

  it('keeps only the part of a KOT the printer did not take', async () => {
    const job = kotJob(makeKot({ id: 3, items: [dal, naan] }));
    const rest = makeKot({ id: 3, items: [naan] });
    const c = calls({ printKot: vi.fn(async () => ({ failed: [], unprinted: { rest, error: 'off', unsure: [], end: null } })) });
    expect(await printAgain({ job, mayBeOnPaper: false }, c)).toEqual({
      printed: false,
      job: { kind: 'kot', kot: rest, lines: [1] },
      reason: { kind: 'still' },
      doubt: null,
    });
  });

  // A printer took part of it before, or took it and dropped the connection: the kitchen may have part of it on paper,
  // and "PRINTED LATE" would tell it this is its first copy.
  it.each([
    ['never on paper', false, 'late'],
    ['part of it may be on paper', true, 'part'],
  ] as const)('marks a KOT %s as such', async (_, mayBeOnPaper, mark) => {
    const c = calls();
    await printAgain({ job: kot(3), mayBeOnPaper }, c);
    expect(c.printKot).toHaveBeenCalledWith(kot(3).kot, settings, [kitchen], { mark });
  });

  it('says on a KOT which of its CANCEL lines may stop dishes that never printed', async () => {
    const cancel = { name: 'Dal Fry', qty: -1, note: '', printerId: 1 };
    const taking = makeKot({ id: 3, items: [naan, cancel] });
    const c = calls();
    await printAgain({ job: { kind: 'kot', kot: taking, lines: [1, 2], mayStopUnprinted: [2] }, mayBeOnPaper: false }, c);
    expect(c.printKot).toHaveBeenCalledWith(taking, settings, [kitchen], { mark: 'late', mayStopUnprinted: [cancel] });
  });

  it('keeps, beside what is left of a KOT, the lines a printer may have printed part of this time', async () => {
    const job = kotJob(makeKot({ id: 3, items: [dal, naan] }));
    const rest = makeKot({ id: 3, items: [naan] });
    // The kitchen took the dal; the bill printer took part of the naan before it stopped.
    const c = calls({
      printKot: vi.fn(async () => ({ failed: [], unprinted: { rest, error: 'stopped', unsure: rest.items, end: 'printer_took_part' as const } })),
    });
    expect(await printAgain({ job, mayBeOnPaper: true }, c)).toEqual({
      printed: false,
      job: { kind: 'kot', kot: rest, lines: [1] },
      reason: { kind: 'still' },
      doubt: { unsure: [1], end: 'printer_took_part' },
    });
  });

  // The paper is the bill the program holds now: a copy the order has outgrown is never printed.
  it.each<[string, Partial<Order> | Error, 'printed' | Record<string, string>]>([
    ['a settled bill', { status: 'paid', total: 31000 }, 'printed'],
    ['a printed, open bill', { status: 'printed' }, 'printed'],
    ['a bill whose order was changed since', { status: 'running' }, { kind: 'changed' }],
    ['a bill whose order was cancelled', { status: 'cancelled' }, { kind: 'closed' }],
    ['a bill whose order was merged', { status: 'merged' }, { kind: 'closed' }],
    ['a bill whose order cannot be read', new Error('Order 12 was not found.'), { kind: 'said', text: 'Order 12 was not found.' }],
  ])('reads %s again before printing it', async (_, stored, want) => {
    const fresh = stored instanceof Error ? null : makeOrder({ id: 12, billNo: 'LM0042', ...stored });
    const c = calls({ getOrder: vi.fn(async () => fresh ?? Promise.reject(stored)) });
    const outcome = await printAgain({ job: bill({ status: 'printed', total: 100 }), mayBeOnPaper: false }, c);
    expect(c.getOrder).toHaveBeenCalledWith(12);
    if (want === 'printed') {
      expect(outcome).toEqual({ printed: true, failedStations: [] });
      expect(c.printBill).toHaveBeenCalledWith(fresh, settings);
    } else {
      expect(outcome).toEqual({ printed: false, job: bill({ status: 'printed', total: 100 }), reason: want });
      expect(c.printBill).not.toHaveBeenCalled();
    }
  });

  it('keeps a bill the printer still does not take, as read now', async () => {
    const now = makeOrder({ id: 12, billNo: 'LM0042', status: 'paid', total: 31000 });
    const c = calls({ getOrder: vi.fn(async () => now), printBill: vi.fn(async () => Promise.reject('Bill printer (10.0.0.5:9100) did not answer.')) });
    const outcome = await printAgain({ job: bill({ total: 100 }), mayBeOnPaper: false }, c);
    expect(outcome).toEqual({ printed: false, job: { kind: 'bill', order: now }, reason: { kind: 'still' } });
  });
});
