import { describe, expect, it, vi } from 'vitest';
import { makeKot, makeOrder } from '../fixtures';
import type { KotOutcome } from '../printing';
import type { Order } from '../records';
import {
  emptyUnprinted,
  kMaxUnprinted,
  printAgain,
  unprintedReducer,
  type PrintAgainCalls,
  type UnprintedEvent,
  type UnprintedJob,
  type UnprintedList,
} from './unprinted';

const kot = (id: number, kotNo = id) => ({ kind: 'kot', kot: makeKot({ id, kotNo }) }) as const satisfies UnprintedJob;
const bill = (over: Partial<Order> = {}) => ({ kind: 'bill', order: makeOrder({ id: 12, billNo: 'LM0042', status: 'paid', ...over }) }) as const;
const run = (events: UnprintedEvent[], from: UnprintedList = emptyUnprinted) => events.reduce(unprintedReducer, from);
const keys = (list: UnprintedList) => list.entries.map((entry) => entry.key);

describe('the list of prints that failed', () => {
  it.each<[string, UnprintedEvent[], string[]]>([
    ['keeps each failure, oldest first', [{ type: 'kept', job: kot(3) }, { type: 'kept', job: bill() }], ['kot:3', 'bill:12']],
    ['keeps a bill once: a new failure of the same order takes its place', [{ type: 'kept', job: bill() }, { type: 'kept', job: kot(3) }, { type: 'kept', job: bill({ total: 9 }) }], ['bill:12', 'kot:3']],
    ['lets an entry go once printed or dismissed', [{ type: 'kept', job: kot(3) }, { type: 'kept', job: kot(4) }, { type: 'left', key: 'kot:3' }], ['kot:4']],
    ['does not bring back an entry printed another way while its press was failing', [{ type: 'kept', job: kot(3) }, { type: 'printing', key: 'kot:3' }, { type: 'left', key: 'kot:3' }, { type: 'failed', key: 'kot:3', job: kot(3), reason: { kind: 'still' } }], []],
  ])('%s', (_, events, want) => {
    expect(keys(run(events))).toEqual(want);
  });

  it('keeps what is left to print and why after a failed press', () => {
    const rest = { kind: 'kot', kot: makeKot({ id: 3, items: [] }) } as const;
    const list = run([{ type: 'kept', job: kot(3) }, { type: 'printing', key: 'kot:3' }, { type: 'failed', key: 'kot:3', job: rest, reason: { kind: 'still' } }]);
    expect(list.entries).toEqual([{ key: 'kot:3', job: rest, reason: { kind: 'still' }, printing: false }]);
    // A new failure of the same bill or KOT says the printer failed, not that it was pressed again.
    expect(run([{ type: 'kept', job: kot(3) }], list).entries[0].reason).toEqual({ kind: 'printer' });
  });

  it('keeps the newest when full, counts the ones that gave way, and never the one being printed', () => {
    const full = run(Array.from({ length: kMaxUnprinted }, (_, i) => ({ type: 'kept', job: kot(i + 1) }) as const));
    const next = run([{ type: 'printing', key: 'kot:1' }, { type: 'kept', job: kot(500) }, { type: 'kept', job: kot(501) }], full);
    expect(next.entries).toHaveLength(kMaxUnprinted);
    expect(keys(next).slice(0, 2)).toEqual(['kot:1', 'kot:4']);
    expect(keys(next).slice(-2)).toEqual(['kot:500', 'kot:501']);
    expect(next.overflow).toBe(2);
    expect(run([{ type: 'overflowSeen' }], next).overflow).toBe(0);
  });
});

describe('printing an entry again', () => {
  const settings = { printer_type: 'lan', printer_host: '10.0.0.5' };
  const kitchen = { id: 1, name: 'Kitchen', host: '10.0.0.9', port: 9100, paperWidth: 48 };
  function calls(over: Partial<PrintAgainCalls> = {}) {
    return {
      settings,
      stations: vi.fn(async () => [kitchen]),
      getOrder: vi.fn(async (id: number) => makeOrder({ id, billNo: 'LM0042', status: 'paid' })),
      printKot: vi.fn(async (): Promise<KotOutcome> => ({ failed: [], unprinted: null })),
      printBill: vi.fn(async () => {}),
      ...over,
    };
  }

  it('prints a KOT with the newest settings and stations, and tells of stations that failed', async () => {
    const c = calls({ printKot: vi.fn(async () => ({ failed: ['Kitchen'], unprinted: null })) });
    expect(await printAgain(kot(3), c)).toEqual({ printed: true, failedStations: ['Kitchen'] });
    expect(c.printKot).toHaveBeenCalledWith(kot(3).kot, settings, [kitchen]);
  });

  it('keeps only the part of a KOT the printer did not take', async () => {
    const rest = makeKot({ id: 3, items: [] });
    const c = calls({ printKot: vi.fn(async () => ({ failed: [], unprinted: { rest, error: 'off' } })) });
    expect(await printAgain(kot(3), c)).toEqual({ printed: false, job: { kind: 'kot', kot: rest }, reason: { kind: 'still' } });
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
    const outcome = await printAgain(bill({ status: 'printed', total: 100 }), c);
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
    const outcome = await printAgain(bill({ total: 100 }), c);
    expect(outcome).toEqual({ printed: false, job: { kind: 'bill', order: now }, reason: { kind: 'still' } });
  });
});
