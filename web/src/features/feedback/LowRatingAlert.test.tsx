// @vitest-environment jsdom
import { act } from 'react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SessionContext } from '../../shared/session';
import { domRoot, jsonResponse, settle, stubCommands, testSession, type CommandArgs } from '../../shared/testing';
import { button, maybeButton } from '../../shared/testQueries';
import { LowRatingAlert } from './LowRatingAlert';
import type { Role } from '../../shared/records';

const dom = domRoot();
const kSeen = '2026-12-15 01:00:00';
let settings: Record<string, string>;
let commands: Array<[string, CommandArgs]>;
let asked: Array<Record<string, unknown>>;
let answers: Array<() => Response>;

const rating = (id: string, stars: number, ratedAt: string, more: Record<string, unknown> = {}) => ({
  id,
  rated_at: ratedAt,
  bill_no: `B-${id}`,
  rating: stars,
  comment: '',
  phone: '98765 43210',
  amount: 500,
  ...more,
});

beforeEach(() => {
  settings = { account_key: 'acct-1', service_url: 'https://svc.example.in', feedback_seen: kSeen, restaurant_name: 'Hotel Sai' };
  commands = [];
  asked = [];
  answers = [];
  const program = stubCommands((command, args) => {
    commands.push([command, args]);
    return command === 'get_settings' ? settings : null;
  });
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      if (url.startsWith('/ipc/')) return program(url, init);
      asked.push(JSON.parse(String(init.body)));
      return (answers.shift() ?? (() => jsonResponse([])))();
    }),
  );
});

afterEach(() => {
  vi.useRealTimers();
});

async function show(role: Role) {
  await dom.render(
    <SessionContext.Provider value={testSession({ id: 1, name: 'Anita', role, active: true, permissions: '' })}>
      <LowRatingAlert />
    </SessionContext.Provider>,
  );
  await settle();
  await settle();
}

const doc = () => dom.container.ownerDocument;
const card = () => doc().querySelector('.lowrating');
const saved = () => commands.filter(([c]) => c === 'save_settings').map(([, args]) => args.settings);

describe('LowRatingAlert', () => {
  it('shows the low one of a poll to the owner and moves feedback_seen forward', async () => {
    vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] });
    answers.push(() => jsonResponse([rating('2', 5, '2026-12-15 04:00:00'), rating('1', 2, '2026-12-15 03:00:00', { comment: 'Cold dal' })]));
    await show('owner');
    expect(asked).toEqual([{ key: 'acct-1', since: kSeen }]);
    expect(card()?.textContent).toContain('2-star rating for bill B-1');
    expect(card()?.textContent).toContain('Cold dal');
    expect(maybeButton('Reply on WhatsApp')).not.toBeNull();
    expect(card()?.textContent).not.toContain('more');
    expect(saved()).toEqual([{ feedback_seen: '2026-12-15 04:00:00' }]);

    // Ten minutes on, the next poll starts where the last one ended; six low ratings leave five.
    answers.push(() => jsonResponse([1, 2, 3, 1, 2, 3].map((stars, i) => rating(`n${i}`, stars, `2026-12-15 05:0${i}:00`))));
    await act(async () => vi.advanceTimersByTime(600_000));
    await settle();
    expect(asked[1]).toEqual({ key: 'acct-1', since: '2026-12-15 04:00:00' });
    expect(card()?.textContent).toContain('1-star rating for bill B-n0');
    expect(card()?.textContent).toContain('4 more');

    await act(async () => button('Close').click());
    expect(card()?.textContent).toContain('2-star rating for bill B-n1');
    expect(card()?.textContent).toContain('3 more');
  });

  it('polls for a cashier too, but shows the cashier nothing', async () => {
    answers.push(() => jsonResponse([rating('1', 1, '2026-12-15 03:00:00')]));
    await show('cashier');
    expect(asked).toHaveLength(1);
    expect(saved()).toEqual([{ feedback_seen: '2026-12-15 03:00:00' }]);
    expect(card()).toBeNull();
  });

  it('a failed poll is silent and keeps feedback_seen', async () => {
    answers.push(() => jsonResponse({ error: 'Service unavailable.' }, 503));
    await show('owner');
    expect(asked).toHaveLength(1);
    expect(saved()).toEqual([]);
    expect(card()).toBeNull();
    expect(doc().querySelector('.toast')).toBeNull();
  });

  it.each([
    ['without the account key', { account_key: ' ' }],
    ['with ratings switched off', { feedback_enabled: '0' }],
  ])('asks nothing %s', async (_, over) => {
    settings = { ...settings, ...over };
    await show('owner');
    expect(asked).toEqual([]);
  });

  it('without a seen rating, starts 24 hours back', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(Date.UTC(2026, 11, 15, 6, 0, 0));
    settings = { ...settings, feedback_seen: '' };
    await show('manager');
    expect(asked).toEqual([{ key: 'acct-1', since: '2026-12-14 06:00:00' }]);
  });
});
