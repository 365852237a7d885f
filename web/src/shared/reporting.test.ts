import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from './api';
import { flushAfterBursts, flushReports, kFlushDelayMs, recordError, reportingCycle, reportProblem } from './reporting';

type Queued = {
  id: number;
  report: Record<string, unknown>;
};

/** The program's report queue as the page sees it through the bridge. */
function fakeQueue(count: number) {
  const rows: Queued[] = [];
  let next = 1;
  const push = (report: Record<string, unknown>) => rows.push({ id: next++, report });
  for (let i = 0; i < count; i++) push({ kind: 'error', message: `boom ${i}` });
  vi.spyOn(api, 'telemetryTake').mockImplementation(async (limit) => rows.slice(0, limit));
  vi.spyOn(api, 'telemetryAck').mockImplementation(async (ids) => {
    for (const id of ids) rows.splice(rows.findIndex((row) => row.id === id), 1);
    return null;
  });
  vi.spyOn(api, 'telemetryRecord').mockImplementation(async (kind, message, stack, context) => {
    push({ kind, message, stack, context: context });
    return null;
  });
  vi.spyOn(api, 'usageReport').mockResolvedValue({ days: 7, snapshot: { bills: 12 } });
  vi.spyOn(api, 'supportDetails').mockResolvedValue('Restaurant: Green Leaf\nPrinter: network');
  return rows;
}

type Post = {
  path: string;
  body: Record<string, unknown>;
};

/** A service that records each post and refuses the posts whose number is in `refuse` (1-based). */
function fakeService(refuse: number[] = []) {
  const posts: Post[] = [];
  vi.stubGlobal(
    'fetch',
    vi.fn(async (url: string, init: RequestInit) => {
      posts.push({ path: new URL(url).pathname, body: JSON.parse(String(init.body)) });
      return refuse.includes(posts.length) ? new Response('{"error":"busy"}', { status: 503 }) : new Response('{}');
    }),
  );
  return posts;
}

const settings = { account_key: 'k-77', service_url: 'https://svc.example.in', restaurant_name: 'Green Leaf' };
const online = (value: boolean) => vi.stubGlobal('navigator', { onLine: value, userAgent: 'Chrome on Windows' });

beforeEach(() => online(true));
let stopFlushing = () => {};
afterEach(() => {
  stopFlushing();
  stopFlushing = () => {};
  vi.useRealTimers();
  vi.restoreAllMocks();
  vi.unstubAllGlobals();
});

describe('the reporting step of the online cycle', () => {
  it('sends the queue in batches of 50, at most five, and the week of usage, when telemetry is on', async () => {
    const queue = fakeQueue(300);
    const posts = fakeService();
    await reportingCycle(settings);
    const reports = posts.filter((post) => post.path === '/api/report');
    expect(reports.map((post) => (post.body.reports as unknown[]).length)).toEqual([50, 50, 50, 50, 50]);
    expect(reports[0].body).toMatchObject({ key: 'k-77', outlet: 'Green Leaf' });
    expect((reports[0].body.reports as Queued['report'][])[0]).toEqual({ kind: 'error', message: 'boom 0' });
    expect(queue.map((row) => row.report.message)).toEqual(Array.from({ length: 50 }, (_, i) => `boom ${250 + i}`));
    expect(posts.filter((post) => post.path === '/api/usage').map((post) => post.body)).toEqual([
      expect.objectContaining({ key: 'k-77', days: 7, snapshot: { bills: 12 } }),
    ]);
  });

  it.each([
    ['telemetry off', { ...settings, telemetry_enabled: '0' }, true],
    ['offline', settings, false],
  ])('%s: nothing is sent and the queue stays whole', async (_, given, isOnline) => {
    online(isOnline);
    const queue = fakeQueue(3);
    const posts = fakeService();
    await reportingCycle(given);
    expect(posts).toEqual([]);
    expect(queue).toHaveLength(3);
  });

  it('acknowledges only the batches the service took; a refusal leaves the rest queued', async () => {
    const queue = fakeQueue(120);
    const posts = fakeService([2]);
    await expect(flushReports(settings)).rejects.toThrow('HTTP 503');
    expect(posts).toHaveLength(2);
    expect(queue).toHaveLength(70);
    expect(queue[0].report.message).toBe('boom 50');
  });

  it('keeps a batch that was posted but not acknowledged, to send it again', async () => {
    const queue = fakeQueue(10);
    fakeService();
    vi.mocked(api.telemetryAck).mockRejectedValueOnce(new Error('database is locked'));
    await expect(flushReports(settings)).rejects.toThrow('database is locked');
    expect(queue).toHaveLength(10);
    await flushReports(settings);
    expect(queue).toHaveLength(0);
  });

  it('acknowledges a batch the service took with an empty answer, so it is not sent again', async () => {
    const queue = fakeQueue(3);
    const posts = fakeService();
    vi.mocked(fetch).mockImplementation(async (url, init) => {
      posts.push({ path: new URL(String(url)).pathname, body: JSON.parse(String(init?.body)) });
      return new Response('', { status: 200 });
    });
    await flushReports(settings);
    expect(queue).toEqual([]);
    await flushReports(settings);
    expect(posts).toHaveLength(1);
  });

  it('still sends the usage report when the service refuses the queued reports', async () => {
    fakeQueue(1);
    const posts = fakeService([1]);
    await reportingCycle(settings);
    expect(posts.map((post) => post.path)).toEqual(['/api/report', '/api/usage']);
  });
});

describe('recorded errors', () => {
  it('go out once, twenty seconds after the last of a burst', async () => {
    vi.useFakeTimers();
    const queue = fakeQueue(0);
    const posts = fakeService();
    stopFlushing = flushAfterBursts(() => settings);
    recordError(new Error('first of a burst'));
    await vi.advanceTimersByTimeAsync(kFlushDelayMs - 1000);
    recordError(new Error('second of a burst'));
    await vi.advanceTimersByTimeAsync(kFlushDelayMs - 1);
    expect(posts).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(posts).toHaveLength(1);
    expect((posts[0].body.reports as Queued['report'][]).map((report) => report.message)).toEqual([
      'first of a burst',
      'second of a burst',
    ]);
    expect(queue).toEqual([]);
  });

  // Each case has its own words: the repeat memory lives as long as the page.
  it.each([
    ['the same error a hundred times within a minute', 1, Array.from({ length: 100 }, (_, i) => [i * 500, 'error', 'R1 boom'] as const)],
    ['one message as an error and as a crash', 2, [[0, 'error', 'R2 boom'], [0, 'crash', 'R2 boom']] as const],
    ['two messages alike in their first 200 units', 1, [[0, 'error', 'R3'.padEnd(200, '.') + 'a'], [1, 'error', 'R3'.padEnd(200, '.') + 'b']] as const],
    ['the same error 59,999 ms later', 1, [[0, 'error', 'R4 boom'], [59_999, 'error', 'R4 boom']] as const],
    ['the same error exactly a minute later', 2, [[0, 'error', 'R5 boom'], [60_000, 'error', 'R5 boom']] as const],
  ])('%s: %i report(s) recorded', async (_, recorded, sequence) => {
    vi.useFakeTimers();
    const start = Date.now();
    const queue = fakeQueue(0);
    fakeService();
    stopFlushing = flushAfterBursts(() => ({ ...settings, telemetry_enabled: '0' }));
    for (const [at, kind, message] of sequence) {
      vi.setSystemTime(start + at);
      recordError(new Error(message), {}, kind);
    }
    await vi.advanceTimersByTimeAsync(0);
    expect(queue).toHaveLength(recorded);
  });

  it('wait in the queue with telemetry off', async () => {
    vi.useFakeTimers();
    const queue = fakeQueue(0);
    const posts = fakeService();
    stopFlushing = flushAfterBursts(() => ({ ...settings, telemetry_enabled: '0' }));
    recordError(new Error('kept at home'));
    await vi.advanceTimersByTimeAsync(kFlushDelayMs * 2);
    expect(posts).toEqual([]);
    expect(queue).toHaveLength(1);
  });
});

describe('a problem the user reports', () => {
  it('with telemetry on, is sent at once with the summary the user saw, and the whole queue with it', async () => {
    const queue = fakeQueue(2);
    const posts = fakeService();
    await expect(reportProblem(settings, '  The bill does not print  ')).resolves.toBe(true);
    expect(posts.map((post) => post.path)).toEqual(['/api/report']);
    const sent = posts[0].body.reports as Queued['report'][];
    expect(sent.map((report) => report.kind)).toEqual(['error', 'error', 'problem']);
    expect(sent[2]).toEqual({
      kind: 'problem',
      message: 'The bill does not print',
      stack: '',
      context: { screen: '', details: 'Restaurant: Green Leaf\nPrinter: network' },
    });
    expect(queue).toEqual([]);
  });

  it('with telemetry off, sends only the typed text and the summary, and leaves the queue alone', async () => {
    const queue = fakeQueue(2);
    const posts = fakeService();
    await expect(reportProblem({ ...settings, telemetry_enabled: '0' }, '  The bill does not print  ')).resolves.toBe(true);
    expect(posts).toHaveLength(1);
    expect(posts[0].path).toBe('/api/report');
    expect(posts[0].body.reports).toEqual([
      expect.objectContaining({
        kind: 'problem',
        message: 'The bill does not print',
        stack: '',
        context: { screen: '', details: 'Restaurant: Green Leaf\nPrinter: network' },
      }),
    ]);
    expect(queue.map((row) => row.report.message)).toEqual(['boom 0', 'boom 1']);
  });

  it('with telemetry off and the service refusing, keeps the problem queued and answers false', async () => {
    const queue = fakeQueue(1);
    fakeService([1]);
    await expect(reportProblem({ ...settings, telemetry_enabled: '0' }, 'printer down')).resolves.toBe(false);
    expect(queue.map((row) => row.report.kind)).toEqual(['error', 'problem']);
  });

  it.each([
    ['a long text is cut', 'x'.repeat(700), 'x'.repeat(600)],
    ['blanks become a plain notice', ' \n\t ', 'Problem reported'],
  ])('%s', async (_, typed, message) => {
    const queue = fakeQueue(0);
    fakeService([1]);
    await reportProblem(settings, typed);
    expect(queue[0].report.message).toBe(message);
  });

  it('carries the summary the user was shown, not a newer one', async () => {
    const queue = fakeQueue(0);
    fakeService([1]);
    await reportProblem(settings, 'help', 'Copied: 10:41');
    expect(api.supportDetails).not.toHaveBeenCalled();
    expect(queue[0].report.context).toEqual({ screen: '', details: 'Copied: 10:41' });
  });

  it('is queued with empty details when the summary cannot be read', async () => {
    const queue = fakeQueue(0);
    fakeService([1]);
    vi.mocked(api.supportDetails).mockRejectedValue(new Error('no printer table'));
    await expect(reportProblem(settings, 'help')).resolves.toBe(false);
    expect(queue.map((row) => row.report.context)).toEqual([{ screen: '', details: '' }]);
  });

  it.each([
    ['offline', false, []],
    ['the service refuses', true, [1]],
  ])('%s: stays queued and answers false', async (_, isOnline, refuse) => {
    online(isOnline);
    const queue = fakeQueue(0);
    fakeService(refuse);
    await expect(reportProblem(settings, 'printer down')).resolves.toBe(false);
    expect(queue).toHaveLength(1);
  });
});
