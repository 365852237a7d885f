// @vitest-environment jsdom
import { act } from 'react';
import { afterAll, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { domRoot, jsonResponse, settle, stubCommands, type CommandArgs } from '../../shared/testing';
import { button, maybeButton } from '../../shared/testQueries';
import { FeedbackReport } from './FeedbackReport';

const dom = domRoot();
let settings: Record<string, string>;
let commands: Array<[string, CommandArgs]>;
let answer: () => Response;
let asked: number;

const zone = process.env.TZ;
beforeAll(() => {
  process.env.TZ = 'Asia/Kolkata';
});
afterAll(() => {
  process.env.TZ = zone;
});

const ratings = [
  // 01:30 on the 15th in India: the 15th's rating, though UTC still says the 14th.
  { id: 1, rated_at: '2026-12-14 20:00:00', bill_no: 'LM-0041', rating: 2, comment: '<img src=x onerror=alert(1)>', phone: '98765 43210', amount: 1235 },
  { id: 2, rated_at: '2026-12-15 06:00:00', bill_no: 'LM-0042', rating: 5, comment: '', phone: '98765 43211', amount: 300 },
  { id: 3, rated_at: '2026-12-15 07:00:00', bill_no: 'LM-0043', rating: 1, comment: 'Late', phone: '12345', amount: 80 },
  { id: 4, rated_at: '2026-12-14 12:00:00', bill_no: 'LM-0040', rating: 4, comment: '', phone: '', amount: 90 },
];

beforeEach(() => {
  settings = { account_key: 'acct-1', service_url: 'https://svc.example.in', restaurant_name: 'Hotel Sai' };
  commands = [];
  asked = 0;
  answer = () => jsonResponse(ratings);
  const program = stubCommands((command, args) => {
    commands.push([command, args]);
    if (command === 'get_settings') return settings;
    if (command === 'save_export') return '/home/c/Documents/Lumvaro Exports/feedback.csv';
    return null;
  });
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      if (url.startsWith('/ipc/')) return program(url, init);
      asked++;
      return answer();
    }),
  );
});

async function show(from = '2026-12-15', to = '2026-12-15') {
  await dom.render(<FeedbackReport from={from} to={to} />);
  await settle();
  await settle();
}

const doc = () => dom.container.ownerDocument;
const text = () => dom.container.textContent ?? '';
const rows = () => [...dom.container.querySelectorAll('tbody tr')].map((row) => [...row.querySelectorAll('td')].map((cell) => cell.textContent));
const cards = () => [...dom.container.querySelectorAll('.stat')].map((card) => card.textContent);

describe('FeedbackReport', () => {
  it("shows the range's ratings by local date, with the cards and a reply for the unhappy ones", async () => {
    await show();
    expect(rows()).toEqual([
      ['15 Dec, 1:30 am', 'LM-0041', '★★☆☆☆', '<img src=x onerror=alert(1)>', 'Reply'],
      ['15 Dec, 11:30 am', 'LM-0042', '★★★★★', '—', ''],
      // A phone WhatsApp cannot address gets no reply button.
      ['15 Dec, 12:30 pm', 'LM-0043', '★☆☆☆☆', 'Late', ''],
    ]);
    expect(dom.container.querySelector('img')).toBeNull();
    expect(cards()).toEqual([
      'Average rating2.7 ★',
      'Ratings3',
      'Happy (4–5 ★)1sent on to Google reviews',
      'Unhappy (1–3 ★)2only you see these',
    ]);

    await act(async () => button('Reply').click());
    await settle();
    const opened = commands.find(([c]) => c === 'plugin:opener|open_url')![1].url as string;
    expect(new URL(opened).searchParams.get('text')).toBe(
      "Hi, this is Hotel Sai. Thank you for your feedback on bill LM-0041. We're sorry it wasn't great — we'd like to make it right. What went wrong?",
    );

    await act(async () => button('Export CSV').click());
    await settle();
    const saved = commands.find(([c]) => c === 'save_export')![1];
    expect(saved.fileName).toBe('feedback-2026-12-15-to-2026-12-15.csv');
    expect(String(saved.content).split('\n')).toHaveLength(4);
    expect([...doc().querySelectorAll('.toast')].map((t) => t.textContent)).toContain('Saved to /home/c/Documents/Lumvaro Exports/feedback.csv');
  });

  it('an empty range says so and offers no export', async () => {
    await show('2026-12-10', '2026-12-12');
    expect(text()).toContain('No ratings in these dates yet.');
    expect(cards()[0]).toBe('Average rating—');
    expect(maybeButton('Export CSV')).toBeNull();
  });

  it('a failed load shows its text above an empty list; Refresh asks again', async () => {
    answer = () => jsonResponse({ error: 'Account suspended.' }, 403);
    await show();
    expect(dom.container.querySelector('[role="alert"]')?.textContent).toBe('Account suspended.');
    expect(text()).toContain('No ratings in these dates yet.');
    answer = () => jsonResponse(ratings);
    await act(async () => button('Refresh').click());
    await settle();
    expect(asked).toBe(2);
    expect(dom.container.querySelector('[role="alert"]')).toBeNull();
    expect(rows()).toHaveLength(3);
  });

  it('without the account key shows only the note and asks nothing', async () => {
    settings = { ...settings, account_key: '' };
    await show();
    expect(text()).toContain('Ratings come from the link in WhatsApp bills.');
    expect(asked).toBe(0);
    expect(cards()).toEqual([]);
  });
});
