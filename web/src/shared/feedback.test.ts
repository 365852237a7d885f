import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from 'vitest';
import {
  alertStart,
  createBillLink,
  feedbackCsvHeader,
  feedbackCsvRows,
  feedbackEntry,
  feedbackSummary,
  kLinkNotSecure,
  listFeedback,
  maskedBillLines,
  maskNumbers,
  nextAlerts,
  nextStart,
  ratingsBetween,
  sendBillOnWhatsApp,
  type FeedbackEntry,
} from './feedback';
import { makeOrder, makeOrderLine } from './fixtures';
import { csvText } from './csv';

const kKey = 'acct-7731-secret';
const base = { account_key: kKey, service_url: 'https://svc.example.in/', restaurant_name: 'Hotel Sai' };

const order = makeOrder({
  id: 41,
  billNo: 'LM-0041',
  status: 'paid',
  customerName: 'Asha',
  customerPhone: '9876543210',
  total: 123450,
  items: [makeOrderLine({ qty: 2 })],
});

interface Sent {
  url: string;
  body: string;
}

/** The program behind /ipc and the online service, both seen through fetch. */
function fakeNetwork(service: (path: string, body: Record<string, unknown>) => Response | 'offline') {
  const sent: Sent[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      sent.push({ url, body: typeof init.body === 'string' ? init.body : new TextDecoder().decode(init.body as Uint8Array) });
      if (url.startsWith('/ipc/')) return new Response('null', { status: 200 });
      const answer = service(new URL(url).pathname, JSON.parse(String(init.body)));
      if (answer === 'offline') throw new TypeError('Failed to fetch');
      return answer;
    }),
  );
  return {
    serviceCalls: () => sent.filter((s) => !s.url.startsWith('/ipc/')),
    /** The chat addresses handed to the link opener. */
    chats: () =>
      sent
        .filter((s) => s.url === '/ipc/' + encodeURIComponent('plugin:opener|open_url'))
        .map((s) => new URL(JSON.parse(s.body).url as string)),
  };
}
const json = (value: unknown, status = 200) => new Response(JSON.stringify(value), { status });
const setOnline = (value: boolean) => vi.stubGlobal('navigator', { onLine: value, userAgent: 'Chrome on Windows' });

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

describe('long numbers leave the PC masked', () => {
  it.each([
    ['Customer: Asha 9876543210', 'Customer: Asha 98xxxx3210'],
    ['Ph: 987654321', 'Ph: 987654321'],
    ['Card 919876543210 ok', 'Card 91xxxx3210 ok'],
    ['+919876543210', '+91xxxx3210'],
    ['INV9876543210 and 9876543210X', 'INV9876543210 and 9876543210X'],
    ['12345678901234567890', '12xxxx7890'],
  ])('%s', (text, masked) => {
    expect(maskNumbers(text)).toBe(masked);
  });

  it("the customer's phone on the bill's lines is masked and nothing else changes", () => {
    const lines = maskedBillLines(order, base);
    expect(lines.map((line) => line.text)).toContain('Customer: Asha 98xxxx3210');
    expect(JSON.stringify(lines)).not.toContain('9876543210');
    expect(lines.find((line) => line.text.startsWith('Bill: LM-0041'))).toBeTruthy();
  });
});

describe('the bill link', () => {
  it('sends the bill with the amount in whole rupees and answers the https link', async () => {
    const net = fakeNetwork(() => json({ url: 'https://svc.example.in/b/abc' }));
    await expect(createBillLink(base, order, '98765 43210')).resolves.toEqual({ link: 'https://svc.example.in/b/abc' });
    const [call] = net.serviceCalls();
    expect(call.url).toBe('https://svc.example.in/api/feedback/link');
    const body = JSON.parse(call.body);
    expect(Object.keys(body)).toEqual(['key', 'billNo', 'amount', 'phone', 'reviewUrl', 'outlet', 'bill', 'rate']);
    expect(body).toMatchObject({ key: kKey, billNo: 'LM-0041', amount: 1235, phone: '98765 43210', reviewUrl: '', outlet: 'Hotel Sai', rate: true });
    expect(body.bill.length).toBeGreaterThan(5);
    expect(call.body).not.toContain('9876543210');
  });

  it.each([
    [{ total: 123450, tip: 0 }, 1235],
    [{ total: 123449, tip: 0 }, 1234],
    [{ total: 100000, tip: 5050 }, 1051],
    [{ total: 0, tip: 0 }, 0],
  ])('rounds %j to %d rupees, halves upward', async (money, rupees) => {
    const net = fakeNetwork(() => json({ url: 'https://svc.example.in/b/1' }));
    await createBillLink(base, makeOrder({ ...money, billNo: null, id: 9 }), '');
    const body = JSON.parse(net.serviceCalls()[0].body);
    expect(body.amount).toBe(rupees);
    expect(body.billNo).toBe('9');
  });

  it('without the online bill the rating link is asked with no bill lines', async () => {
    const net = fakeNetwork(() => json({ url: 'https://svc.example.in/r/1' }));
    await createBillLink({ ...base, whatsapp_link: '0', review_url: '  https://g.page/r/x  ' }, order, '');
    const body = JSON.parse(net.serviceCalls()[0].body);
    expect(body).toMatchObject({ bill: [], rate: true, reviewUrl: 'https://g.page/r/x' });
  });

  it.each([
    ['no account key', { ...base, account_key: '   ' }],
    ['both switches off', { ...base, whatsapp_link: '0', feedback_enabled: '0' }],
  ])('with %s nothing is requested', async (_, settings) => {
    const net = fakeNetwork(() => json({ url: 'https://svc.example.in/b/1' }));
    await expect(createBillLink(settings, order, '')).resolves.toEqual({ link: '' });
    expect(net.serviceCalls()).toEqual([]);
  });

  it.each([
    ['plain http', json({ url: 'http://svc.example.in/b/1' }), kLinkNotSecure],
    ['a script address', json({ url: 'javascript:alert(1)' }), kLinkNotSecure],
    ['no url', json({}), kLinkNotSecure],
    ['a refusal', json({ error: 'Account suspended.' }, 403), 'Account suspended.'],
  ])('an answer with %s makes no link and tells the reason', async (_, answer, reason) => {
    fakeNetwork(() => answer);
    await expect(createBillLink(base, order, '')).resolves.toEqual({ error: reason });
  });
});

describe('sending the bill on WhatsApp', () => {
  it('puts the https link and the rating request into the chat', async () => {
    const net = fakeNetwork(() => json({ url: 'https://svc.example.in/b/abc' }));
    await expect(sendBillOnWhatsApp(base, order, '98765 43210', null)).resolves.toEqual({ path: null, linkError: '' });
    const [chat] = net.chats();
    expect(chat.searchParams.get('phone')).toBe('919876543210');
    const text = chat.searchParams.get('text')!;
    expect(text).toContain('View your bill (online for 10 days): https://svc.example.in/b/abc');
    expect(text).toContain('Tap the link to see your bill and rate your meal.');
  });

  it('offline, the bill goes as text and the link error is "offline"', async () => {
    setOnline(false);
    const net = fakeNetwork(() => json({ url: 'https://svc.example.in/b/abc' }));
    await expect(sendBillOnWhatsApp(base, order, '9876543210', null)).resolves.toEqual({ path: null, linkError: 'offline' });
    expect(net.serviceCalls()).toEqual([]);
    expect(net.chats()[0].searchParams.get('text')).toContain('*Total: ₹1,234.50*');
  });

  it('a refused or unsafe link is reported, and the bill still goes', async () => {
    const net = fakeNetwork(() => json({ url: 'http://svc.example.in/b/abc' }));
    await expect(sendBillOnWhatsApp(base, order, '9876543210', null)).resolves.toEqual({ path: null, linkError: kLinkNotSecure });
    expect(net.chats()[0].searchParams.get('text')).not.toContain('svc.example.in');
  });

  it('a link that was never wanted is no error', async () => {
    fakeNetwork(() => json({ url: 'https://svc.example.in/r/1' }));
    const result = await sendBillOnWhatsApp({ ...base, whatsapp_link: '0' }, order, '9876543210', null);
    expect(result.linkError).toBe('');
  });
});

const rating = (over: Partial<FeedbackEntry>): FeedbackEntry => ({
  id: 'r1',
  rated_at: '2026-12-15 10:00:00',
  bill_no: 'LM-0041',
  rating: 5,
  comment: '',
  phone: '9876543210',
  amount: 1235,
  ...over,
});

describe('the ratings list', () => {
  it('reads the ratings as plain data and drops what is not a rating', async () => {
    fakeNetwork(() =>
      json([
        { id: 7, rated_at: '2026-12-15 10:00:00', bill_no: 'A1', rating: 2, comment: '<b>cold</b>', phone: 98765, amount: 120 },
        { id: 8, rated_at: '2026-12-15 09:00:00', bill_no: 'A2', rating: 9 },
        { id: 9, rated_at: 'yesterday', bill_no: 'A3', rating: 4 },
        null,
      ]),
    );
    await expect(listFeedback(base, '2026-12-14 10:00:00')).resolves.toEqual([
      { id: '7', rated_at: '2026-12-15 10:00:00', bill_no: 'A1', rating: 2, comment: '<b>cold</b>', phone: '98765', amount: 120 },
    ]);
    expect(feedbackEntry({ rated_at: '2026-12-15 10:00:00', rating: 2.5 })).toBeNull();
  });
});

describe('the alert list', () => {
  it('keeps the low ratings of a poll in front, five at most', () => {
    const two = rating({ id: 'a', rating: 2 });
    const five = rating({ id: 'b', rating: 5 });
    expect(nextAlerts([], [two, five])).toEqual([two]);
    const lows = [1, 2, 3, 1, 2, 3].map((stars, i) => rating({ id: `l${i}`, rating: stars }));
    expect(nextAlerts([], lows).map((entry) => entry.id)).toEqual(['l0', 'l1', 'l2', 'l3', 'l4']);
    expect(nextAlerts([two], [rating({ id: 'c', rating: 1 })]).map((entry) => entry.id)).toEqual(['c', 'a']);
  });

  it('starts from the last seen rating, else 24 hours ago, and only moves forward', () => {
    const now = Date.UTC(2026, 11, 15, 6, 30, 5);
    expect(alertStart('', now)).toBe('2026-12-14 06:30:05');
    expect(alertStart(undefined, now)).toBe('2026-12-14 06:30:05');
    expect(alertStart('2026-12-15 01:00:00', now)).toBe('2026-12-15 01:00:00');
    expect(nextStart('2026-12-15 01:00:00', [rating({ rated_at: '2026-12-15 02:00:00' }), rating({ rated_at: '2026-12-15 01:30:00' })])).toBe(
      '2026-12-15 02:00:00',
    );
    expect(nextStart('2026-12-15 01:00:00', [rating({ rated_at: '2026-12-14 23:00:00' })])).toBe('2026-12-15 01:00:00');
  });
});

describe('the Feedback tab', () => {
  const zone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = 'Asia/Kolkata';
  });
  afterAll(() => {
    process.env.TZ = zone;
  });

  it('files a rating under its local date, across the UTC date line', () => {
    const late = rating({ id: 'late', rated_at: '2026-12-14 20:00:00' }); // 01:30 on the 15th in India
    const evening = rating({ id: 'evening', rated_at: '2026-12-14 18:29:59' }); // 23:59:59 on the 14th
    const entries = [late, evening];
    expect(ratingsBetween(entries, '2026-12-15', '2026-12-15').map((e) => e.id)).toEqual(['late']);
    expect(ratingsBetween(entries, '2026-12-14', '2026-12-14').map((e) => e.id)).toEqual(['evening']);
    expect(ratingsBetween(entries, '2026-12-14', '2026-12-15').map((e) => e.id)).toEqual(['late', 'evening']);
  });

  it('sums up the ratings and writes one CSV row each', () => {
    const entries = [
      rating({ id: 'a', rating: 2, comment: '=cold, "late"', rated_at: '2026-12-14 20:00:00', amount: 1235 }),
      rating({ id: 'b', rating: 5, bill_no: 'LM-0042', phone: '', amount: 300 }),
    ];
    expect(feedbackSummary(entries)).toEqual({ count: 2, average: '3.5', happy: 1, unhappy: 1 });
    expect(feedbackSummary([])).toEqual({ count: 0, average: null, happy: 0, unhappy: 0 });
    expect(csvText(feedbackCsvHeader, feedbackCsvRows(entries)).split('\n')).toEqual([
      'When,Bill,Rating,Comment,Phone,Amount',
      `"15 Dec, 1:30 am",LM-0041,2,"'=cold, ""late""",9876543210,1235`,
      `"15 Dec, 3:30 pm",LM-0042,5,,,300`,
    ]);
  });
});
